import { useEffect, useRef, useState, type ReactNode } from "react";
import { MARGEN_PAGINA_PX, cartasVisibles, paginasHasta } from "./reglas";
import "./rejilla.css";

export interface PropsRejilla<T> {
  items: readonly T[];
  clave(item: T): string;
  tarjeta(item: T): ReactNode;
  /**
   * Index of an item drawn from the first drawing on (the card that takes the focus back
   * when the player closes, which may lie pages beyond the first); −1 for none.
   */
  incluir?: number;
}

/**
 * Poster cards in as many columns as fit, one page of 60 at a time: a marker after the last
 * card asks for the next page whenever it comes within 600 px of the visible area. Another
 * list of items starts again at one page, or as many as `incluir` needs.
 */
export function RejillaPosters<T>({ items, clave, tarjeta, incluir = -1 }: PropsRejilla<T>) {
  const [paginas, setPaginas] = useState(() => paginasHasta(incluir));
  const [deItems, setDeItems] = useState(items);
  if (deItems !== items) {
    setDeItems(items);
    setPaginas(paginasHasta(incluir));
  }
  const n = cartasVisibles(items.length, paginas);
  const marca = useRef<HTMLDivElement>(null);
  const hayMas = n < items.length;

  useEffect(() => {
    const m = marca.current;
    if (!hayMas || !m || typeof IntersectionObserver === "undefined") return;
    const o = new IntersectionObserver(
      (entradas) => {
        if (entradas.some((e) => e.isIntersecting)) setPaginas((p) => p + 1);
      },
      { rootMargin: `${MARGEN_PAGINA_PX}px` },
    );
    o.observe(m);
    return () => o.disconnect();
  }, [hayMas, n]);

  return (
    <div className="rejilla-posters" data-columna="rejilla">
      {items.slice(0, n).map((item) => (
        <div key={clave(item)} className="rejilla-celda">
          {tarjeta(item)}
        </div>
      ))}
      {hayMas && <div ref={marca} className="rejilla-marca" aria-hidden="true" />}
    </div>
  );
}
