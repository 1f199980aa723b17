// The few DOM reads the browsing handler needs: whether the focus is inside the current
// section's category column, and focusing that column's active row.
import { EVENTO_ENFOCAR_ACTIVA } from "../comun/ColumnaCategorias";
import type { FocoColumna } from "./reglas-navegador";

function columnaCategorias(): HTMLElement | null {
  return document.querySelector<HTMLElement>('[data-columna="categorias"]');
}

export function focoEnColumnaCategorias(): FocoColumna {
  const columna = columnaCategorias();
  if (!columna || columna.closest("[inert]")) return "sinColumna";
  return columna.contains(document.activeElement) ? "dentro" : "fuera";
}

/**
 * Focuses the column's active row (or its first row when none is marked); the column draws
 * it first when its list is scrolled away from it. A column without rows: its first button.
 */
export function enfocarColumnaCategorias(): void {
  const columna = columnaCategorias();
  if (!columna) return;
  if (columna.querySelector(".fila-categoria"))
    columna.dispatchEvent(new Event(EVENTO_ENFOCAR_ACTIVA));
  else columna.querySelector<HTMLElement>("button")?.focus();
}
