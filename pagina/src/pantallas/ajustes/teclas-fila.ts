// Left and right inside a row of controls. The page-wide navigator never lands on a text
// field with left or right and leaves those keys to any input that has the focus (caret,
// checkbox), so a row mixing buttons, name fields and checkboxes would split into lanes
// that the arrows cannot cross. Inside a row, left and right walk its controls in order
// instead; in a text field only once the caret stands at that end of the text.
import type { KeyboardEvent } from "react";
import { enfocablesVisibles, esCampoTexto } from "../../navegacion/escena";

export interface Cursor {
  inicio: number | null;
  fin: number | null;
  largo: number;
}

/**
 * The index of the control to focus, or null to leave the key alone: `i` is the focused
 * control among `n`, `cursor` its caret when it is a text field.
 */
export function pasoEnFila(
  n: number,
  i: number,
  tecla: string,
  cursor: Cursor | null,
): number | null {
  const paso = tecla === "ArrowRight" ? 1 : tecla === "ArrowLeft" ? -1 : 0;
  if (!paso || i < 0) return null;
  if (cursor) {
    if (cursor.inicio !== cursor.fin) return null;
    if (paso < 0 && cursor.inicio !== 0) return null;
    if (paso > 0 && cursor.fin !== cursor.largo) return null;
  }
  const j = i + paso;
  return j >= 0 && j < n ? j : null;
}

/** onKeyDown of a row: moves the focus to the row's previous or next control. */
export function teclaEnFila(ev: KeyboardEvent<HTMLElement>): void {
  const actual = ev.target;
  if (!(actual instanceof HTMLElement)) return;
  const controles = enfocablesVisibles(ev.currentTarget);
  const cursor =
    actual instanceof HTMLInputElement && esCampoTexto(actual)
      ? { inicio: actual.selectionStart, fin: actual.selectionEnd, largo: actual.value.length }
      : null;
  const j = pasoEnFila(controles.length, controles.indexOf(actual), ev.key, cursor);
  if (j === null) return;
  ev.preventDefault();
  ev.stopPropagation();
  controles[j].focus();
}
