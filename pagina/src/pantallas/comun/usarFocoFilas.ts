import { useEffect, useMemo, useRef, type RefObject } from "react";
import type { ListImperativeAPI } from "react-window";

/** Milliseconds a row not yet drawn keeps its claim on the focus after an arrow key. */
const PLAZO_FOCO_MS = 2000;

export interface FocoFilas {
  /** Moves the focus from the row at `indice` to the next (+1) or previous (−1) one;
   * false when there is none (the key is then left to the page's navigator). */
  moverFoco(indice: number, paso: 1 | -1): boolean;
  /** Focuses the row at `indice`, scrolling the list to it first when it is not drawn. */
  enfocarFila(indice: number): void;
  /** Whether the row at `indice`, just drawn, is the one a move is waiting for (once). */
  reclamarFoco(indice: number): boolean;
}

/**
 * Up and down between the rows of a virtualised list go by position in the list, not by
 * the rows' boxes: the next row is focused even when it is not drawn yet (fast presses
 * outrun the drawing), once the list has scrolled to it. Past either end the page's
 * navigator takes the key. A row that is not drawn within a short while (the list did not
 * get there) no longer takes the focus, so it cannot steal it later.
 *
 * `selectorFila` finds the focusable element inside a drawn row box.
 */
export function useFocoFilas(
  lista: RefObject<ListImperativeAPI | null>,
  cantidad: number,
  selectorFila: string,
  reinicio: unknown,
): FocoFilas {
  const total = useRef(cantidad);
  const focoPendiente = useRef<{ indice: number; hasta: number } | null>(null);
  useEffect(() => {
    total.current = cantidad;
  }, [cantidad]);
  useEffect(() => {
    focoPendiente.current = null;
  }, [reinicio]);
  return useMemo(() => {
    const enfocarFila = (indice: number) => {
      const fila = lista.current?.element?.querySelector<HTMLElement>(
        `[aria-posinset="${indice + 1}"] ${selectorFila}`,
      );
      if (fila) fila.focus();
      else {
        focoPendiente.current = { indice, hasta: performance.now() + PLAZO_FOCO_MS };
        lista.current?.scrollToRow({ index: indice, align: "smart", behavior: "instant" });
      }
    };
    return {
      enfocarFila,
      moverFoco(indice: number, paso: 1 | -1): boolean {
        const pendiente = focoPendiente.current;
        focoPendiente.current = null;
        const vigente = pendiente !== null && performance.now() < pendiente.hasta;
        const destino = (vigente ? pendiente.indice : indice) + paso;
        if (destino < 0 || destino >= total.current) return false;
        enfocarFila(destino);
        return true;
      },
      reclamarFoco(indice: number): boolean {
        const pendiente = focoPendiente.current;
        if (pendiente?.indice !== indice) return false;
        focoPendiente.current = null;
        return performance.now() < pendiente.hasta;
      },
    };
  }, [lista, selectorFila]);
}
