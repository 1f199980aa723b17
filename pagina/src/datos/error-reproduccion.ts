// The last playback error of this run, for the diagnostics panel: the engines' final texts
// (not the "retrying" ones) with the time they were shown. Lives in memory only.

export interface ErrorReproduccion {
  /** Milliseconds since 1970. */
  cuando: number;
  texto: string;
}

let ultimo: ErrorReproduccion | null = null;
const oyentes = new Set<() => void>();

export function registrarErrorReproduccion(texto: string, cuando = Date.now()): void {
  ultimo = { cuando, texto };
  for (const f of oyentes) f();
}

export function leerErrorReproduccion(): ErrorReproduccion | null {
  return ultimo;
}

/** Calls `f` after every recorded error; returns the unsubscribe function. */
export function suscribirErrorReproduccion(f: () => void): () => void {
  oyentes.add(f);
  return () => oyentes.delete(f);
}

/** Tests: forget the error. */
export function olvidarErrorReproduccion(): void {
  ultimo = null;
}
