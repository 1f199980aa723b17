import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { List, useListRef, type RowComponentProps } from "react-window";
import { CLAVE_FAVORITOS, type ElementoCategoria } from "../../datos/tipos";
import { TituloDeslizante } from "./TituloDeslizante";
import { useFocoFilas, type FocoFilas } from "./usarFocoFilas";
import "./barra-fina.css";
import "./columna-categorias.css";

export const SIN_CATEGORIAS = "No hay categorías que mostrar.";
/** Pixels of one category row (its box; the button inside fills it). */
export const ALTO_FILA_CATEGORIA = 42;
/**
 * Dispatched on the column to focus the selected row, drawing it first when the list is
 * scrolled away from it (the rows are drawn in slices).
 */
export const EVENTO_ENFOCAR_ACTIVA = "lumo-enfocar-activa";

export interface PropsColumnaCategorias {
  elementos: readonly ElementoCategoria[];
  /** Key of the selected category; its row is highlighted and marked `data-activo`. */
  seleccionada: string | null;
  alElegir(clave: string): void;
  /** Drawn at the top of the column (the list switcher). */
  cabecera?: ReactNode;
  /** A catalogue's loading error, shown in red in place of the rows. */
  error?: string | null;
}

interface DatosFilasCategoria extends Omit<FocoFilas, "enfocarFila"> {
  elementos: readonly ElementoCategoria[];
  seleccionada: string | null;
  alElegir(clave: string): void;
}

/**
 * The category column of the browsing sections: one row per category with its name as a
 * sliding title and its count, drawn in slices like the channel column (a panel may have
 * thousands of categories). Carries `data-columna="categorias"` for the spatial navigation.
 */
export function ColumnaCategorias({
  elementos,
  seleccionada,
  alElegir,
  cabecera,
  error,
}: PropsColumnaCategorias) {
  const lista = useListRef(null);
  const columna = useRef<HTMLElement>(null);
  const { moverFoco, reclamarFoco, enfocarFila } = useFocoFilas(
    lista,
    elementos.length,
    ".fila-categoria",
    elementos,
  );

  // The selected row is kept in view when the selection changes from elsewhere (a channel
  // chosen by number selects its category), and drawn for the focus when asked.
  const indiceActiva = useMemo(
    () => (seleccionada === null ? -1 : elementos.findIndex((e) => e.clave === seleccionada)),
    [elementos, seleccionada],
  );
  // A list drawn anew opens with the selected row near its top (its size is not known yet).
  const mostrada = useRef(indiceActiva);
  useEffect(() => {
    if (indiceActiva < 0 || indiceActiva === mostrada.current) return;
    mostrada.current = indiceActiva;
    lista.current?.scrollToRow({ index: indiceActiva, align: "smart", behavior: "instant" });
  }, [indiceActiva, lista]);
  useEffect(() => {
    const nav = columna.current;
    if (!nav) return;
    const alPedir = () => enfocarFila(Math.max(0, indiceActiva));
    nav.addEventListener(EVENTO_ENFOCAR_ACTIVA, alPedir);
    return () => nav.removeEventListener(EVENTO_ENFOCAR_ACTIVA, alPedir);
  }, [enfocarFila, indiceActiva]);

  const datos: DatosFilasCategoria = useMemo(
    () => ({ elementos, seleccionada, alElegir, moverFoco, reclamarFoco }),
    [elementos, seleccionada, alElegir, moverFoco, reclamarFoco],
  );

  return (
    <nav
      ref={columna}
      className="columna-categorias"
      data-columna="categorias"
      aria-label="Categorías"
    >
      {cabecera}
      {error ? (
        <p className="columna-categorias-error">{error}</p>
      ) : elementos.length === 0 ? (
        <p className="columna-categorias-vacia">{SIN_CATEGORIAS}</p>
      ) : (
        <List
          className="columna-categorias-filas barra-fina"
          listRef={lista}
          rowComponent={FilaCategoria}
          rowCount={elementos.length}
          rowHeight={ALTO_FILA_CATEGORIA}
          defaultScrollOffset={Math.max(0, indiceActiva - 2) * ALTO_FILA_CATEGORIA}
          rowProps={datos}
          overscanCount={3}
        />
      )}
    </nav>
  );
}

function FilaCategoria({
  index,
  style,
  ariaAttributes,
  elementos,
  seleccionada,
  alElegir,
  moverFoco,
  reclamarFoco,
}: RowComponentProps<DatosFilasCategoria>) {
  const elemento = elementos[index];
  const activa = elemento.clave === seleccionada;
  const [encima, setEncima] = useState(false);
  const [enfocada, setEnfocada] = useState(false);
  const boton = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (reclamarFoco(index)) boton.current?.focus();
  }, [reclamarFoco, index]);

  const clases = ["fila-categoria"];
  if (activa) clases.push("activa");
  if (elemento.clave === CLAVE_FAVORITOS) clases.push("favoritos");
  return (
    <div style={style} {...ariaAttributes} className="fila-categoria-caja">
      <button
        ref={boton}
        type="button"
        className={clases.join(" ")}
        data-activo={activa ? "true" : undefined}
        aria-current={activa ? "true" : undefined}
        onClick={() => alElegir(elemento.clave)}
        onKeyDown={(ev) => {
          if (ev.key !== "ArrowDown" && ev.key !== "ArrowUp") return;
          if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
          if (moverFoco(index, ev.key === "ArrowDown" ? 1 : -1)) {
            ev.preventDefault();
            ev.stopPropagation();
          }
        }}
        onMouseEnter={() => setEncima(true)}
        onMouseLeave={() => setEncima(false)}
        onFocus={() => setEnfocada(true)}
        onBlur={() => setEnfocada(false)}
      >
        <TituloDeslizante texto={elemento.nombre} deslizar={encima || enfocada} />
        <span className="fila-categoria-cantidad">{elemento.cantidad}</span>
      </button>
    </div>
  );
}
