import { invocar, quitarCallback, registrarCallback } from "./puente";

/**
 * Puts the window itself in full screen, or back. Used when the platform refuses the
 * page's element full screen (no recent user gesture, e.g. a request made after a delay).
 */
export async function ponerVentanaCompleta(activa: boolean): Promise<void> {
  await invocar("ventana_pantalla_completa", { activa });
}

/**
 * Calls `fn` when the window leaves a full screen set by `ponerVentanaCompleta` on its own
 * (the window manager took it out). Resolves to the function that stops listening.
 */
export async function alSalirVentanaCompleta(fn: () => void): Promise<() => void> {
  const evento = "ventana://pantalla-completa";
  const handler = registrarCallback((carga) => {
    const c = carga as { payload?: { activa?: unknown } };
    if (c.payload?.activa === false) fn();
  });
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
