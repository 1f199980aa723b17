import { useEffect, useMemo, useRef } from "react";
import { List, useListRef } from "react-window";
import type { Numeros } from "../../datos/en-vivo";
import type { CanalMostrado } from "../../datos/tipos";
import { useTactil } from "../../navegacion/tactil";
import "../comun/barra-fina.css";
import { useFocoFilas } from "../comun/usarFocoFilas";
import { FilaCanal, type DatosFilas } from "./FilaCanal";
import { avanzarMinusculas, filtrarCanales } from "./reglas";

export const ALTO_FILA = 48;
export const SIN_CANALES = "Esta categoría no tiene canales.";

export interface PropsColumnaCanales {
  /** Key and displayed name of the selected category (null: none). */
  clave: string | null;
  titulo: string;
  canales: readonly CanalMostrado[];
  filtro: string;
  alCambiarFiltro(texto: string): void;
  idActivo: string | null;
  numeros: Numeros;
  favoritos: ReadonlySet<string>;
  alElegir(c: CanalMostrado): void;
  alAlternarFavorito(id: string): void;
  /** Narrow layout: the "← Categorías" button above the header. */
  alVolver?: () => void;
}

/** The channel column: header, filter field and the virtualised rows of the category. */
export function ColumnaCanales({
  clave,
  titulo,
  canales,
  filtro,
  alCambiarFiltro,
  idActivo,
  numeros,
  favoritos,
  alElegir,
  alAlternarFavorito,
  alVolver,
}: PropsColumnaCanales) {
  const tactil = useTactil();
  const mostrados = useMemo(() => filtrarCanales(canales, filtro), [canales, filtro]);
  const lista = useListRef(null);

  // A channel chosen elsewhere (by number, search or zapping) gets its row drawn, so that
  // the focus can come back to it.
  const actuales = useRef(mostrados);
  useEffect(() => {
    actuales.current = mostrados;
  }, [mostrados]);
  useEffect(() => {
    if (!idActivo) return;
    const i = actuales.current.findIndex((c) => c.id === idActivo);
    if (i >= 0) lista.current?.scrollToRow({ index: i, align: "smart", behavior: "instant" });
  }, [idActivo, clave, lista]);

  // The filter's lower-cased names are made in slices while the user looks at the category,
  // so that the first letter typed costs no more than the next ones.
  useEffect(() => {
    const paso = () => {
      if (avanzarMinusculas(canales)) t = setTimeout(paso, 0);
    };
    let t = setTimeout(paso, 300);
    return () => clearTimeout(t);
  }, [canales]);

  const { moverFoco, reclamarFoco } = useFocoFilas(
    lista,
    mostrados.length,
    "[data-canal-id]",
    mostrados,
  );

  const datos: DatosFilas = useMemo(
    () => ({
      canales: mostrados,
      idActivo,
      numeros,
      favoritos,
      alElegir,
      alAlternarFavorito,
      tactil,
      moverFoco,
      reclamarFoco,
    }),
    [
      mostrados,
      idActivo,
      numeros,
      favoritos,
      alElegir,
      alAlternarFavorito,
      tactil,
      moverFoco,
      reclamarFoco,
    ],
  );
  let cuerpo;
  if (canales.length === 0) cuerpo = <p className="columna-canales-aviso">{SIN_CANALES}</p>;
  else if (mostrados.length === 0)
    cuerpo = <p className="columna-canales-aviso">Ningún canal coincide con «{filtro}».</p>;
  else
    cuerpo = (
      <List
        key={clave ?? ""}
        className="columna-canales-lista barra-fina"
        listRef={lista}
        rowComponent={FilaCanal}
        rowCount={mostrados.length}
        rowHeight={ALTO_FILA}
        rowProps={datos}
        overscanCount={3}
      />
    );

  return (
    <section
      className="columna-canales"
      data-columna="canales"
      data-filtro={filtro}
      aria-label="Canales"
    >
      {alVolver && (
        <button type="button" className="boton-volver-categorias" onClick={alVolver}>
          ← Categorías
        </button>
      )}
      <header className="columna-canales-cabecera">
        <h2 className="columna-canales-titulo">{titulo}</h2>
        <input
          type="search"
          className="columna-canales-filtro"
          placeholder="Buscar canal…"
          aria-label="Buscar canal"
          value={filtro}
          onChange={(ev) => alCambiarFiltro(ev.target.value)}
        />
      </header>
      {cuerpo}
    </section>
  );
}
