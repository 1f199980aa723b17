// Turning failures into the text shown to the user.

/**
 * The message of a failure: a non-empty string as it is (the host rejects with strings),
 * the message of an Error, or else the caller's fallback.
 */
export function textoDeError(e: unknown, respaldo: string): string {
  if (typeof e === "string") return e.length > 0 ? e : respaldo;
  if (e instanceof Error && e.message.length > 0) return e.message;
  return respaldo;
}

/** Name of the error with which the web panel's backend rejects a call on its own. */
export const RECHAZO_DEL_SERVIDOR = "RechazoDelServidor";

export function esRechazoDelServidor(e: unknown): e is Error {
  return e instanceof Error && e.name === RECHAZO_DEL_SERVIDOR;
}
