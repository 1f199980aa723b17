// Buttons of a panel come and go or turn disabled under the remote's focus; the focus would
// then fall to the page body, where the next arrow starts from the page's corner. A panel
// names the buttons that should take the focus back, the first that can, once drawn.
import { useEffect, useRef } from "react";

export type ClaveFoco = "guardar" | "restaurar" | "confirmar" | "cancelar";

export function useFocoTrasCambio(dependencias: unknown[]) {
  const refs = useRef<Partial<Record<ClaveFoco, HTMLButtonElement | null>>>({});
  const pendiente = useRef<ClaveFoco[] | null>(null);

  useEffect(() => {
    const orden = pendiente.current;
    if (!orden) return;
    const activo = document.activeElement;
    const propio = Object.values(refs.current).some((b) => b && b === activo);
    // The user went elsewhere meanwhile: never steal the focus back.
    if (!propio && activo && activo !== document.body) {
      pendiente.current = null;
      return;
    }
    const destino = orden.map((c) => refs.current[c]).find((b) => b && !b.disabled);
    if (destino) {
      destino.focus();
      pendiente.current = null;
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, dependencias);

  return {
    refs,
    /** After the coming redraws, focus the first of `orden` that is drawn and enabled. */
    pedirFoco(orden: ClaveFoco[]) {
      pendiente.current = orden;
    },
  };
}
