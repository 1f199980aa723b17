// Keeps the screen on while the wish holds: a "screen" wake lock taken again whenever the
// page comes back into view (the platform drops it while the page is hidden). Refusals
// are silent: the screen may then go dark.
import { useEffect } from "react";

let tomado = false;

/** Whether a screen lock is held now (for the diagnostics and the tests). */
export function pantallaRetenida(): boolean {
  return tomado;
}

export function usePantallaEncendida(deseo: boolean): void {
  useEffect(() => {
    const wl = typeof navigator !== "undefined" ? navigator.wakeLock : undefined;
    if (!deseo || !wl) return;
    let vigente = true;
    let cerrojo: WakeLockSentinel | null = null;
    let pidiendo = false;
    const pedir = () => {
      if (!vigente || pidiendo || (cerrojo && !cerrojo.released)) return;
      pidiendo = true;
      wl.request("screen").then(
        (c) => {
          pidiendo = false;
          if (!vigente) {
            void c.release().catch(() => {});
            return;
          }
          cerrojo = c;
          tomado = true;
          c.addEventListener("release", () => {
            if (cerrojo === c) tomado = false;
          });
        },
        () => {
          pidiendo = false;
        },
      );
    };
    const alCambiarVisibilidad = () => {
      if (document.visibilityState === "visible") pedir();
    };
    pedir();
    document.addEventListener("visibilitychange", alCambiarVisibilidad);
    return () => {
      vigente = false;
      document.removeEventListener("visibilitychange", alCambiarVisibilidad);
      void cerrojo?.release().catch(() => {});
      cerrojo = null;
      tomado = false;
    };
  }, [deseo]);
}
