// The player's controls: shown on activity, hidden 4 s after the last one unless the
// picture waits (paused or loading), and hidden at once by the back action.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAtras } from "../navegacion/atras";
import { registrarCapaTeclas } from "../navegacion/capas-teclas";
import { teclaMuestraControles } from "./reglas";

const MS_OCULTAR = 4000;

export interface Controles {
  visibles: boolean;
  /** Shows the controls and restarts the idle count. */
  mostrar(): void;
  ocultar(): void;
}

/** `esperando`: the picture waits for the user or the engine; the controls then stay. */
export function useControles(esperando: boolean): Controles {
  const [visibles, setVisibles] = useState(true);
  const visiblesAhora = useRef(visibles);
  useEffect(() => {
    visiblesAhora.current = visibles;
  });
  const [actividad, setActividad] = useState(0);
  const ultima = useRef(0);
  const mostrar = useCallback(() => {
    setVisibles(true);
    const ahora = performance.now();
    if (ahora - ultima.current > 250) {
      ultima.current = ahora;
      setActividad((n) => n + 1);
    }
  }, []);
  useEffect(() => {
    // Below the dialog layer: keys for an open dialog leave the controls as they are.
    const quitarTecla = registrarCapaTeclas("controles", (e) => {
      if (teclaMuestraControles(e.key, e.repeat, visiblesAhora.current)) mostrar();
    });
    window.addEventListener("pointerdown", mostrar, true);
    window.addEventListener("mousemove", mostrar, true);
    return () => {
      quitarTecla();
      window.removeEventListener("pointerdown", mostrar, true);
      window.removeEventListener("mousemove", mostrar, true);
    };
  }, [mostrar]);
  useEffect(() => {
    if (!visibles || esperando) return;
    const t = setTimeout(() => setVisibles(false), MS_OCULTAR);
    return () => clearTimeout(t);
  }, [visibles, esperando, actividad]);
  const ocultar = useCallback(() => setVisibles(false), []);
  useAtras(visibles, ocultar);
  return { visibles, mostrar, ocultar };
}
