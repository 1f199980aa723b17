// "Canales de «…»": favourites, names and categories of the channels, by category.
import { useCallback, useMemo, useState } from "react";
import type { RowComponentProps } from "react-window";
import { alternarFavorito, moverCanal, renombrarCanal } from "../../datos/configuracion";
import type { ConfigLista, Lista } from "../../datos/tipos";
import { useNavegador } from "../raiz/contexto";
import { BotonGrupo, CabeceraSeccion, CampoNombre, FilaVirtual, ListaHub } from "./comunes";
import {
  GUARDADO_SOLO,
  clavesCategorias,
  claveFilaDesplegable,
  filasDesplegables,
  gruposCompletos,
  type FilaDesplegable,
} from "./reglas";

const ID_SUGERENCIAS = "hub-sugerencias-categorias";

interface DatosFilas {
  filas: FilaDesplegable[];
  alternarGrupo(clave: string): void;
  cambiar(cambio: (c: ConfigLista) => ConfigLista): void;
}

/**
 * A channel's logo: an empty square when it has none; nothing to see (its place kept, so the
 * names stay aligned) when it fails to load.
 */
export function Logo({ src }: { src: string | null }) {
  const [fallo, setFallo] = useState(false);
  if (!src) return <span className="hub-logo hub-logo-vacio" aria-hidden="true" />;
  if (fallo) return <span className="hub-logo hub-logo-roto" aria-hidden="true" />;
  return (
    <img className="hub-logo" src={src} alt="" loading="lazy" onError={() => setFallo(true)} />
  );
}

function FilaCanalHub({
  index,
  style,
  ariaAttributes,
  filas,
  alternarGrupo,
  cambiar,
}: RowComponentProps<DatosFilas>) {
  const f = filas[index];
  if (f.tipo === "grupo")
    return (
      <FilaVirtual ariaAttributes={ariaAttributes} style={style}>
        <BotonGrupo
          abierto={f.abierto}
          nombre={f.grupo.nombreMostrado}
          alPulsar={() => alternarGrupo(f.grupo.clave)}
        >
          <span className="texto-apagado">({f.grupo.canales.length})</span>
        </BotonGrupo>
      </FilaVirtual>
    );
  const c = f.canal;
  return (
    <FilaVirtual ariaAttributes={ariaAttributes} style={style} clase="hub-fila-canal">
      <Logo key={c.logo ?? ""} src={c.logo} />
      <CampoNombre
        className="hub-fila-nombre"
        valor={c.nombreMostrado}
        aria-label={`Nombre de «${c.nombre}»`}
        alConfirmar={(t) => cambiar((cfg) => renombrarCanal(cfg, c.id, t, c.nombre))}
      />
      <CampoNombre
        className="hub-fila-grupo"
        valor={c.grupoClave}
        list={ID_SUGERENCIAS}
        title="Categoría a la que pertenece este canal"
        aria-label={`Categoría de «${c.nombre}»`}
        alConfirmar={(t) => cambiar((cfg) => moverCanal(cfg, c.id, c.grupo, t))}
      />
      <button
        type="button"
        className={
          c.favorito ? "boton hub-mini hub-estrella activa" : "boton hub-mini hub-estrella"
        }
        title={c.favorito ? "Quitar de favoritos" : "Marcar como favorito"}
        aria-label={`${c.favorito ? "Quitar de favoritos" : "Marcar como favorito"}: «${c.nombreMostrado}»`}
        aria-pressed={c.favorito}
        onClick={() => cambiar((cfg) => alternarFavorito(cfg, c.id))}
      >
        {c.favorito ? "★" : "☆"}
      </button>
    </FilaVirtual>
  );
}

export function SeccionCanales({ lista, alVolver }: { lista: Lista; alVolver(): void }) {
  const { listas, cambiarConfig } = useNavegador();
  const config = listas.configActiva;
  const [abiertos, setAbiertos] = useState<ReadonlySet<string>>(new Set());
  const grupos = useMemo(() => gruposCompletos(lista.canales, config), [lista.canales, config]);
  const filas = useMemo(
    () => filasDesplegables(grupos, (clave) => abiertos.has(clave)),
    [grupos, abiertos],
  );
  const clave = useCallback((i: number) => claveFilaDesplegable(filas[i]), [filas]);
  const datos: DatosFilas = useMemo(
    () => ({
      filas,
      cambiar: cambiarConfig,
      alternarGrupo: (clave) =>
        setAbiertos((a) => {
          const r = new Set(a);
          if (!r.delete(clave)) r.add(clave);
          return r;
        }),
    }),
    [filas, cambiarConfig],
  );

  return (
    <div className="hub-seccion hub-seccion-lista">
      <CabeceraSeccion
        titulo={`Canales de «${lista.nombre}»`}
        texto={`Marca favoritos, renombra o mueve canales a otra categoría — escribe un nombre que no exista y la categoría se crea sola. ${GUARDADO_SOLO}`}
        alVolver={alVolver}
      />
      <datalist id={ID_SUGERENCIAS}>
        {clavesCategorias(grupos).map((k) => (
          <option key={k} value={k} />
        ))}
      </datalist>
      {filas.length === 0 ? (
        <p className="texto-apagado">Esta lista no tiene canales.</p>
      ) : (
        <ListaHub filas={filas.length} fila={FilaCanalHub} datos={datos} clave={clave} />
      )}
    </div>
  );
}
