// "Categorías de películas / de series de «…»": hide and rename the catalogue's categories,
// with a catalogue loader of the hub's own.
import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { RowComponentProps } from "react-window";
import { CargadorCatalogo } from "../../datos/catalogo";
import {
  alternarCategoriaOculta,
  ocultarCategorias,
  renombrarCategoria,
  type TipoCatalogo,
} from "../../datos/configuracion";
import type { ConfigLista, Lista } from "../../datos/tipos";
import { useNavegador } from "../raiz/contexto";
import {
  CabeceraSeccion,
  CampoNombre,
  Casilla,
  CasillaTodas,
  FilaVirtual,
  ListaHub,
} from "./comunes";
import { GUARDADO_SOLO, filasCatalogo, type FilaCatalogo } from "./reglas";

const TEXTOS = {
  peliculas: {
    titulo: "Categorías de películas de «",
    texto: "Oculta o renombra categorías de películas.",
  },
  series: { titulo: "Categorías de series de «", texto: "Oculta o renombra categorías de series." },
} as const;

interface DatosFilas {
  filas: FilaCatalogo[];
  tipo: TipoCatalogo;
  cambiar(cambio: (c: ConfigLista) => ConfigLista): void;
}

function FilaCatalogoHub({
  index,
  style,
  ariaAttributes,
  filas,
  tipo,
  cambiar,
}: RowComponentProps<DatosFilas>) {
  const f = filas[index];
  return (
    <FilaVirtual ariaAttributes={ariaAttributes} style={style} oculta={f.oculta}>
      <Casilla
        marcada={f.oculta}
        titulo="Ocultar categoría"
        nombre={`Ocultar «${f.nombre}»`}
        alCambiar={() => cambiar((c) => alternarCategoriaOculta(c, tipo, f.clave))}
      />
      <CampoNombre
        className="hub-fila-nombre"
        valor={f.nombre}
        aria-label={`Nombre de «${f.nombre}»`}
        alConfirmar={(t) => cambiar((c) => renombrarCategoria(c, tipo, f.clave, t))}
      />
      <span className="hub-fila-cantidad texto-apagado">({f.cantidad})</span>
    </FilaVirtual>
  );
}

interface Props {
  tipo: TipoCatalogo;
  lista: Lista;
  alVolver(): void;
}

export function SeccionCatalogo({ tipo, lista, alVolver }: Props) {
  const { listas, cambiarConfig } = useNavegador();
  const config = listas.configActiva;
  const [cargador] = useState(() => new CargadorCatalogo(lista.origen));
  const estado = useSyncExternalStore(cargador.suscribir, cargador.obtenerInstantanea);
  useEffect(() => {
    cargador.fijarOrigen(lista.origen);
    void (tipo === "peliculas" ? cargador.cargarPeliculas() : cargador.cargarSeries());
  }, [cargador, lista.origen, tipo]);

  const catalogo = estado[tipo];
  const filas = useMemo(
    () => filasCatalogo(catalogo.items, catalogo.nombresCategorias, tipo, config),
    [catalogo, tipo, config],
  );
  const clave = useCallback((i: number) => filas[i].clave, [filas]);
  const datos: DatosFilas = useMemo(
    () => ({ filas, tipo, cambiar: cambiarConfig }),
    [filas, tipo, cambiarConfig],
  );
  const t = TEXTOS[tipo];

  return (
    <div className="hub-seccion hub-seccion-lista">
      <CabeceraSeccion
        titulo={`${t.titulo}${lista.nombre}»`}
        texto={`${t.texto} ${GUARDADO_SOLO}`}
        alVolver={alVolver}
      />
      {filas.length === 0 ? (
        <p className="texto-apagado hub-vacio">
          Todavía no se ha cargado el catálogo.
          {catalogo.error && <span className="texto-error hub-error">{catalogo.error}</span>}
        </p>
      ) : (
        <>
          <CasillaTodas
            filas={filas}
            alCambiar={(ocultar) =>
              cambiarConfig((c) =>
                ocultarCategorias(
                  c,
                  tipo,
                  filas.map((f) => f.clave),
                  ocultar,
                ),
              )
            }
          />
          <ListaHub filas={filas.length} fila={FilaCatalogoHub} datos={datos} clave={clave} />
        </>
      )}
    </div>
  );
}
