// Texts and input rules of the PIN panel.
import { MENSAJE_PIN_INVALIDO, esPinValido } from "../../../nube/pin";

export const MENSAJE_PIN_GUARDADO =
  "PIN guardado. Te lo pedirá la próxima vez que entres en Ajustes.";
export const MENSAJE_PIN_QUITADO = "PIN quitado. Ajustes vuelve a estar abierto.";

/** The status line: not known yet, set, or not set. */
export function estadoTextoPin(hay: boolean | null): string {
  if (hay === null) return "Comprobando…";
  return hay ? "Ajustes protegidos con PIN." : "Sin PIN: Ajustes está abierto.";
}

/** What the field keeps of a typed text: its digits, the first four. */
export function limpiarPin(texto: string): string {
  return texto.replace(/[^0-9]/g, "").slice(0, 4);
}

/** The message that refuses a PIN, or null when it can be saved. */
export function validarPin(pin: string): string | null {
  return esPinValido(pin) ? null : MENSAJE_PIN_INVALIDO;
}
