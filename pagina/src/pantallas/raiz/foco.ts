// The few DOM reads the browsing handler needs: whether the focus is inside the current
// section's category column, and focusing that column's active row.
import type { FocoColumna } from "./reglas-navegador";

function columnaCategorias(): HTMLElement | null {
  return document.querySelector<HTMLElement>('[data-columna="categorias"]');
}

export function focoEnColumnaCategorias(): FocoColumna {
  const columna = columnaCategorias();
  if (!columna || columna.closest("[inert]")) return "sinColumna";
  return columna.contains(document.activeElement) ? "dentro" : "fuera";
}

/** Focuses the column's active row, or its first button when none is marked. */
export function enfocarColumnaCategorias(): void {
  const columna = columnaCategorias();
  const destino =
    columna?.querySelector<HTMLElement>('[data-activo="true"]') ??
    columna?.querySelector<HTMLElement>("button");
  destino?.focus();
}
