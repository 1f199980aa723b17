// Whether the device can be touched, decided once for the whole page: at once when the
// platform reports touch points, otherwise from the first touch anywhere in the page, even
// on a screen that does not ask. Every screen reads the same answer, which never goes back
// to false.
import { useSyncExternalStore } from "react";

/** Dispatched on the window when the first touch of the page arrives. */
export const EVENTO_TACTIL = "lumo-tactil";
let tocada = false;

function puntosTactiles(): number {
  return typeof navigator !== "undefined" ? navigator.maxTouchPoints || 0 : 0;
}

export function esTactil(): boolean {
  return tocada || puntosTactiles() > 0;
}

if (typeof window !== "undefined")
  // Passive and in the capture phase: never blocks scrolling, hears every touch first.
  window.addEventListener(
    "touchstart",
    () => {
      tocada = true;
      window.dispatchEvent(new Event(EVENTO_TACTIL));
    },
    { capture: true, passive: true, once: true },
  );

function suscribir(avisar: () => void): () => void {
  window.addEventListener(EVENTO_TACTIL, avisar);
  return () => window.removeEventListener(EVENTO_TACTIL, avisar);
}

export function useTactil(): boolean {
  return useSyncExternalStore(suscribir, esTactil, () => false);
}
