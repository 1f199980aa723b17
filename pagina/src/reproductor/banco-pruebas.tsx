// Test build only: lets automation show the player on its own, over the page, with a
// playback request of its choosing (`window.__lumoReproducir(r)`, null closes it), and the
// live libraries without the proxy for the zapping benchmark (`window.__lumoMotorDirecto`).
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import type { Reproduccion } from "../datos/tipos";
import { leerErrorReproduccion } from "../datos/error-reproduccion";
import { motorDirecto } from "./banco-motores";
import { pantallaRetenida } from "./pantalla-encendida";
import { Reproductor } from "./Reproductor";

declare global {
  interface Window {
    __lumoReproducir?: (r: Reproduccion | null) => void;
    __lumoErrorReproduccion?: typeof leerErrorReproduccion;
    __lumoPantallaRetenida?: typeof pantallaRetenida;
    __lumoMotorDirecto?: typeof motorDirecto;
  }
}

function Banco() {
  const [r, setR] = useState<Reproduccion | null>(null);
  const [completa, setCompleta] = useState(false);
  useEffect(() => {
    // Drawn at once, as a key press or a click on a channel is (React renders discrete
    // events synchronously); a script's call would otherwise wait for the scheduler's turn.
    window.__lumoReproducir = (nueva) =>
      flushSync(() => {
        setR(nueva);
        if (!nueva) setCompleta(false);
      });
  }, []);
  if (!r) return null;
  return (
    <div style={{ position: "fixed", inset: "4rem 0 0 0", zIndex: 50 }}>
      <Reproductor
        reproduccion={r}
        alCerrar={() => setR(null)}
        pantallaCompleta={completa}
        alternarPantallaCompleta={() => setCompleta((c) => !c)}
      />
    </div>
  );
}

export function instalarBancoReproductor(): void {
  window.__lumoErrorReproduccion = leerErrorReproduccion;
  window.__lumoPantallaRetenida = pantallaRetenida;
  window.__lumoMotorDirecto = motorDirecto;
  const raiz = document.createElement("div");
  document.body.appendChild(raiz);
  createRoot(raiz).render(<Banco />);
}
