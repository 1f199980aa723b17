import { useEffect, useState } from "react";

/**
 * Whether the device can be touched: at once when the platform reports touch points,
 * otherwise from the first touch anywhere in the page. Never goes back to false.
 */
export function useTactil(): boolean {
  const [tactil, setTactil] = useState(() => navigator.maxTouchPoints > 0);
  useEffect(() => {
    if (tactil) return;
    const alTocar = () => setTactil(true);
    window.addEventListener("touchstart", alTocar, { capture: true, passive: true, once: true });
    return () => window.removeEventListener("touchstart", alTocar, { capture: true });
  }, [tactil]);
  return tactil;
}
