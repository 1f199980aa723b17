// Whether the device can be touched: at once when the platform reports touch points,
// otherwise from the first touch anywhere in the page. Each screen that asks holds its own
// answer, which never goes back to false.
import { useEffect, useState } from "react";

function puntosTactiles(): number {
  return typeof navigator !== "undefined" ? navigator.maxTouchPoints || 0 : 0;
}

export function useTactil(): boolean {
  const [tactil, setTactil] = useState(() => puntosTactiles() > 0);
  useEffect(() => {
    if (tactil) return;
    // Passive and in the capture phase: never blocks scrolling, hears every touch first.
    const opciones = { capture: true, passive: true, once: true } as const;
    const alTocar = () => setTactil(true);
    window.addEventListener("touchstart", alTocar, opciones);
    return () => window.removeEventListener("touchstart", alTocar, opciones);
  }, [tactil]);
  return tactil;
}
