// The few DOM reads the shell needs about the keyboard focus: the category column that
// the back action focuses, and a fallback that keeps the focus on something visible.

import type { FocoColumna } from "./reglas-navegador";

const SELECTOR_ENFOCABLE =
  'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function columnaCategorias(): HTMLElement | null {
  return document.querySelector<HTMLElement>('[data-columna="categorias"]');
}

export function focoEnColumnaCategorias(): FocoColumna {
  const columna = columnaCategorias();
  if (!columna || !esVisible(columna)) return "sinColumna";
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

/** Whether an element is drawn and not inside an inert area. */
export function esVisible(el: Element): boolean {
  if (!(el instanceof HTMLElement) || !el.isConnected || el.closest("[inert], [hidden]"))
    return false;
  // Test documents without layout have no checkVisibility; there, connected is enough.
  return (
    typeof el.checkVisibility !== "function" || el.checkVisibility({ visibilityProperty: true })
  );
}

/** The first visible focusable element inside `raiz`, preferring ones marked to receive it. */
function primerEnfocable(raiz: ParentNode): HTMLElement | null {
  for (const selector of ["[data-autofoco]", SELECTOR_ENFOCABLE]) {
    for (const el of raiz.querySelectorAll<HTMLElement>(selector)) if (esVisible(el)) return el;
  }
  return null;
}

/**
 * Puts the focus back on something visible when it was lost (on the body, on a removed
 * element or inside an inert area): the open dialog first, else the page's content.
 */
export function asegurarFoco(): void {
  const activo = document.activeElement;
  if (activo && activo !== document.body && esVisible(activo)) return;
  const dialogo = document.querySelector('[role="alertdialog"], [role="dialog"]');
  const destino = (dialogo && primerEnfocable(dialogo)) ?? primerEnfocable(document);
  destino?.focus();
}
