// Which key presses the live screen takes, decided from the event alone.

/** A digit for the channel number: 0–9 without Ctrl, Alt or Meta. */
export function digitoDeTecla(ev: KeyboardEvent): string | null {
  if (ev.ctrlKey || ev.altKey || ev.metaKey) return null;
  return /^[0-9]$/.test(ev.key) ? ev.key : null;
}

const TIPOS_TEXTO = new Set(["text", "search", "password", "email", "tel", "url", "number"]);

/** Whether a key goes to a text field, a text area or editable content. */
export function esCampoDeTexto(destino: EventTarget | null): boolean {
  if (!(destino instanceof HTMLElement)) return false;
  if (destino instanceof HTMLTextAreaElement) return true;
  if (destino instanceof HTMLInputElement) return TIPOS_TEXTO.has(destino.type);
  return destino.isContentEditable;
}

/** Whether a key goes to a control that acts on it itself (full-screen keys leave these). */
export function esControl(destino: EventTarget | null): boolean {
  return (
    destino instanceof Element &&
    destino.closest("button, input, textarea, select, a, [contenteditable='true']") !== null
  );
}
