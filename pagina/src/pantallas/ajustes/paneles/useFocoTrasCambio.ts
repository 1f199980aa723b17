// Buttons of a panel come and go or turn disabled under the remote's focus. The page's focus
// keeper would then move the focus to whatever lies nearest; a panel instead names the
// buttons that should take it, the first that is drawn and enabled. It runs right after the
// DOM changes, before the keeper looks.
import { useEffect, useLayoutEffect, useRef } from "react";

export type ClaveFoco = "guardar" | "restaurar" | "confirmar" | "cancelar";

export function useFocoTrasCambio(dependencias: unknown[]) {
  const refs = useRef<Partial<Record<ClaveFoco, HTMLButtonElement | null>>>({});
  const pendiente = useRef<ClaveFoco[] | null>(null);

  useLayoutEffect(() => {
    const orden = pendiente.current;
    if (!orden) return;
    pendiente.current = null;
    const activo = document.activeElement;
    const propio = Object.values(refs.current).some((b) => b && b === activo);
    // The user went elsewhere meanwhile: never steal the focus back.
    if (!propio && activo && activo !== document.body) return;
    orden
      .map((c) => refs.current[c])
      .find((b) => b && b.isConnected && !b.disabled)
      ?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, dependencias);

  return {
    refs,
    /** After the next redraw, focus the first of `orden` that is drawn and enabled. */
    pedirFoco(orden: ClaveFoco[]) {
      pendiente.current = orden;
    },
  };
}

/**
 * Keeps a panel whole on screen while the remote's focus is inside it and its state
 * changes: a line that appears (an error, release notes) would otherwise push the focused
 * button, or the news, below the window's edge.
 */
export function useVerEntero(panel: React.RefObject<HTMLElement | null>, estado: unknown): void {
  useEffect(() => {
    const el = panel.current;
    if (el && el.contains(document.activeElement)) el.scrollIntoView?.({ block: "nearest" });
  }, [panel, estado]);
}
