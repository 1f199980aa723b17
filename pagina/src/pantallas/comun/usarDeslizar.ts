import { useState } from "react";

/**
 * Whether a row or card is hovered or focused (when its sliding title should move), and the
 * handlers that follow it, to spread on the element.
 */
export function useDeslizar() {
  const [encima, setEncima] = useState(false);
  const [enfocada, setEnfocada] = useState(false);
  return {
    deslizar: encima || enfocada,
    manejadores: {
      onMouseEnter: () => setEncima(true),
      onMouseLeave: () => setEncima(false),
      onFocus: () => setEnfocada(true),
      onBlur: () => setEnfocada(false),
    },
  };
}
