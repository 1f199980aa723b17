import { useSyncExternalStore } from "react";

/** Whether a media query matches, re-evaluated on every change of the query. */
export function useConsultaMedios(consulta: string): boolean {
  return useSyncExternalStore(
    (avisar) => {
      const m = window.matchMedia(consulta);
      m.addEventListener("change", avisar);
      return () => m.removeEventListener("change", avisar);
    },
    () => window.matchMedia(consulta).matches,
  );
}
