// "Categorías de «…»": hide, rename and reorder the live categories.
import { useCallback, useMemo } from "react";
import { useListRef, type RowComponentProps } from "react-window";
import {
  alternarGrupoOculto,
  moverGrupo,
  ocultarGrupos,
  renombrarGrupo,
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
import { GUARDADO_SOLO, filasCategorias, type FilaCategoria } from "./reglas";

interface DatosFilas {
  filas: FilaCategoria[];
  cambiar(cambio: (c: ConfigLista) => ConfigLista): void;
  mover(i: number, sentido: "arriba" | "abajo"): void;
}

function FilaCategoriaHub({
  index,
  style,
  ariaAttributes,
  filas,
  cambiar,
  mover,
}: RowComponentProps<DatosFilas>) {
  const f = filas[index];
  return (
    <FilaVirtual ariaAttributes={ariaAttributes} style={style} oculta={f.oculta} data-fila={index}>
      <button
        type="button"
        className="boton hub-mini hub-subir"
        title="Subir categoría"
        aria-label={`Subir «${f.nombre}»`}
        disabled={index === 0}
        onClick={() => mover(index, "arriba")}
      >
        ↑
      </button>
      <button
        type="button"
        className="boton hub-mini hub-bajar"
        title="Bajar categoría"
        aria-label={`Bajar «${f.nombre}»`}
        disabled={index === filas.length - 1}
        onClick={() => mover(index, "abajo")}
      >
        ↓
      </button>
      <CampoNombre
        className="hub-fila-nombre"
        valor={f.nombre}
        aria-label={`Nombre de «${f.clave}»`}
        alConfirmar={(t) => cambiar((c) => renombrarGrupo(c, f.clave, t))}
      />
      <span className="hub-fila-cantidad texto-apagado">({f.cantidad})</span>
      <Casilla
        marcada={f.oculta}
        etiqueta="Ocultar"
        textoPrimero
        nombre={`Ocultar «${f.nombre}»`}
        alCambiar={() => cambiar((c) => alternarGrupoOculto(c, f.clave))}
      />
    </FilaVirtual>
  );
}

export function SeccionCategorias({ lista, alVolver }: { lista: Lista; alVolver(): void }) {
  const { listas, cambiarConfig } = useNavegador();
  const config = listas.configActiva;
  const filas = useMemo(() => filasCategorias(lista.canales, config), [lista.canales, config]);
  const listaRef = useListRef(null);

  const clave = useCallback((i: number) => filas[i].clave, [filas]);
  const datos: DatosFilas = useMemo(
    () => ({
      filas,
      cambiar: cambiarConfig,
      mover(i, sentido) {
        const claves = filas.map((f) => f.clave);
        cambiarConfig((c) => moverGrupo(c, claves, claves[i], sentido));
        // The focus follows the moved category.
        const j = sentido === "arriba" ? i - 1 : i + 1;
        listaRef.current?.scrollToRow({ index: j, align: "smart", behavior: "instant" });
        requestAnimationFrame(() => {
          const fila = listaRef.current?.element?.querySelector(`[data-fila="${j}"]`);
          const boton = fila?.querySelector<HTMLButtonElement>(
            sentido === "arriba" ? ".hub-subir" : ".hub-bajar",
          );
          (boton && !boton.disabled
            ? boton
            : fila?.querySelector<HTMLButtonElement>("button:not(:disabled)")
          )?.focus();
        });
      },
    }),
    [filas, cambiarConfig, listaRef],
  );

  return (
    <div className="hub-seccion hub-seccion-lista">
      <CabeceraSeccion
        titulo={`Categorías de «${lista.nombre}»`}
        texto={`Oculta, renombra u ordena las categorías. ${GUARDADO_SOLO}`}
        alVolver={alVolver}
      />
      <CasillaTodas
        derecha
        filas={filas}
        alCambiar={(ocultar) =>
          cambiarConfig((c) =>
            ocultarGrupos(
              c,
              filas.map((f) => f.clave),
              ocultar,
            ),
          )
        }
      />
      {filas.length === 0 ? (
        <p className="texto-apagado">Esta lista no tiene categorías.</p>
      ) : (
        <ListaHub
          filas={filas.length}
          fila={FilaCategoriaHub}
          datos={datos}
          clave={clave}
          listRef={listaRef}
        />
      )}
    </div>
  );
}
