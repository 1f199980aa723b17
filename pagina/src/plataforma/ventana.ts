import { escucharEvento, invocar } from "./puente";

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
export function alSalirVentanaCompleta(fn: () => void): Promise<() => void> {
  return escucharEvento("ventana://pantalla-completa", (carga) => {
    if ((carga as { activa?: unknown } | undefined)?.activa === false) fn();
  });
}
