// Log of the last exchange with outside servers, by event key, for the diagnostics panel.
// It lives in memory for the life of the page.

export interface EventoServidor {
  /** Milliseconds since 1970. */
  cuando: number;
  bien: boolean;
  detalle: string;
}

const eventos = new Map<string, EventoServidor>();
const oyentes = new Set<() => void>();

export function registrarEvento(clave: string, bien: boolean, detalle: string): void {
  eventos.set(clave, { cuando: Date.now(), bien, detalle });
  for (const f of oyentes) f();
}

export function leerEvento(clave: string): EventoServidor | undefined {
  return eventos.get(clave);
}

/** Calls `f` after every recorded event; returns the unsubscribe function. */
export function suscribirEventos(f: () => void): () => void {
  oyentes.add(f);
  return () => oyentes.delete(f);
}

/** Tests: forget every event. */
export function olvidarEventos(): void {
  eventos.clear();
}
