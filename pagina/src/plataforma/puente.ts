// The page's only door to the host: every command, store operation and link opening
// passes through here, so tests can put a fake bridge in its place.

export type Invocador = (nombre: string, args?: Record<string, unknown>) => Promise<unknown>;

interface PuenteHost {
  invoke(nombre: string, args: Record<string, unknown>): Promise<unknown>;
  registrarCallback(fn: (carga: unknown) => void): number;
  quitarCallback(id: number): void;
}

declare global {
  interface Window {
    lumo?: PuenteHost;
  }
}

let sustituto: Invocador | null = null;
const callbacksLocales = new Map<number, (carga: unknown) => void>();
let siguienteCallback = 1;

function host(): PuenteHost | undefined {
  return typeof window === "undefined" ? undefined : window.lumo;
}

/** Calls a host command; rejects with the host's message (a plain string) on failure. */
export function invocar<T = unknown>(
  nombre: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  if (sustituto) return sustituto(nombre, args) as Promise<T>;
  const h = host();
  if (!h) return Promise.reject("El puente con el programa no está disponible.");
  return h.invoke(nombre, args) as Promise<T>;
}

/** Registers a function the host may call back (event handlers); returns its id. */
export function registrarCallback(fn: (carga: unknown) => void): number {
  const h = host();
  if (h && !sustituto) return h.registrarCallback(fn);
  const id = siguienteCallback++;
  callbacksLocales.set(id, fn);
  return id;
}

export function quitarCallback(id: number): void {
  const h = host();
  if (h && !sustituto) h.quitarCallback(id);
  else callbacksLocales.delete(id);
}

/**
 * Calls `fn` with the payload of every host event named `evento`. Resolves to the function
 * that stops listening; rejects, listening to nothing, when the host refuses.
 */
export async function escucharEvento(
  evento: string,
  fn: (carga: unknown) => void,
): Promise<() => void> {
  const handler = registrarCallback((c) => fn((c as { payload?: unknown }).payload));
  try {
    const eventId = await invocar<number>("plugin:event|listen", {
      event: evento,
      target: { kind: "Any" },
      handler,
    });
    return () => {
      quitarCallback(handler);
      void invocar("plugin:event|unlisten", { event: evento, eventId }).catch(() => {});
    };
  } catch (e) {
    quitarCallback(handler);
    throw e;
  }
}

/** Tests: replaces the bridge (null restores the real one). */
export function sustituirPuente(fn: Invocador | null): void {
  sustituto = fn;
}

/** Tests: delivers an event to a callback registered while the bridge was replaced. */
export function emitirCallbackLocal(id: number, carga: unknown): void {
  callbacksLocales.get(id)?.(carga);
}

/** The text to show for a rejection: the host's string, or the caller's fallback. */
export function mensajeDeError(e: unknown, respaldo: string): string {
  return typeof e === "string" && e.length > 0 ? e : respaldo;
}
