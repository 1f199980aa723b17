// The settings PIN: four digits kept only as a SHA-256 digest under "pinAjustes".
import { almacenAjustes, guardarAjuste } from "./ajustes";

export const CLAVE_PIN = "pinAjustes";

// The same prefix on every installation, so equal PINs give equal digests.
const PREFIJO = "vqz:";

export const MENSAJE_PIN_INVALIDO = "El PIN son cuatro números.";

export function esPinValido(pin: string): boolean {
  return /^[0-9]{4}$/.test(pin);
}

/** 64 lower-case hexadecimal digits of SHA-256("vqz:" + pin). */
export async function digestoPin(pin: string): Promise<string> {
  const digesto = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(PREFIJO + pin));
  return Array.from(new Uint8Array(digesto), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The stored digest, or null when no PIN is set. */
async function digestoGuardado(): Promise<unknown> {
  const guardado = await (await almacenAjustes()).get(CLAVE_PIN);
  return guardado === undefined || guardado === "" ? null : guardado;
}

export async function hayPin(): Promise<boolean> {
  return (await digestoGuardado()) !== null;
}

export async function ponerPin(pin: string): Promise<void> {
  if (!esPinValido(pin)) throw new Error(MENSAJE_PIN_INVALIDO);
  await guardarAjuste(CLAVE_PIN, await digestoPin(pin));
}

export async function quitarPin(): Promise<void> {
  const almacen = await almacenAjustes();
  await almacen.delete(CLAVE_PIN);
  await almacen.save();
}

/** True when no PIN is set, or when `pin` is the one set. */
export async function comprobarPin(pin: string): Promise<boolean> {
  const guardado = await digestoGuardado();
  return guardado === null || guardado === (await digestoPin(pin));
}
