// The frame's full-screen handshake with the platform and the host, and its key layer.
import { useEffect, useRef, type RefObject } from "react";
import { hayCapaEncima } from "../navegacion/atras";
import { registrarCapaTeclas } from "../navegacion/capas-teclas";
import { alSalirVentanaCompleta, ponerVentanaCompleta } from "../plataforma";

/**
 * The picture area asks the platform for full screen; the platform's exit is followed.
 * When the platform refuses (the request came too long after the key that asked for it),
 * the host puts the window itself in full screen and the picture fills it; leaving undoes
 * it the same way.
 */
export function usePantallaCompleta(
  refImagen: RefObject<HTMLDivElement | null>,
  pantallaCompleta: boolean,
  alternarPantallaCompleta: () => void,
) {
  const completa = useRef(pantallaCompleta);
  // An exit that comes while a request is pending is not the user leaving.
  const pidiendo = useRef(false);
  // Full screen of the window alone, asked of the host after a refusal.
  const porVentana = useRef(false);
  useEffect(() => {
    completa.current = pantallaCompleta;
    const imagen = refImagen.current;
    if (pantallaCompleta) {
      if (document.fullscreenElement !== imagen && imagen?.requestFullscreen) {
        pidiendo.current = true;
        imagen
          .requestFullscreen()
          .catch(() => {
            if (!completa.current || porVentana.current) return;
            porVentana.current = true;
            ponerVentanaCompleta(true).catch(() => (porVentana.current = false));
          })
          .finally(() => (pidiendo.current = false));
      }
    } else {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      dejarVentana(porVentana);
    }
  }, [pantallaCompleta, refImagen]);
  useEffect(() => {
    const alCambiar = () => {
      if (!document.fullscreenElement && completa.current && !pidiendo.current) {
        completa.current = false;
        alternarPantallaCompleta();
      }
    };
    // The window manager took the window out of a full screen of the window alone.
    const alSalirVentana = () => {
      porVentana.current = false;
      if (!completa.current) return;
      completa.current = false;
      alternarPantallaCompleta();
    };
    // Back in full screen (the host hands the page the Escape that WebKit would take to
    // leave an element's full screen) leaves it, unless a layer drawn over the picture (the
    // live overlay) takes that Back first; an open dialog cuts this layer off before.
    const quitarTecla = registrarCapaTeclas("pantallaCompleta", (ev) => {
      if (ev.key !== "Escape" || !completa.current || hayCapaEncima()) return;
      completa.current = false;
      alternarPantallaCompleta();
      return "consume";
    });
    let dejar: (() => void) | null = null;
    let vigente = true;
    alSalirVentanaCompleta(alSalirVentana)
      .then((f) => (vigente ? (dejar = f) : f()))
      .catch(() => {});
    document.addEventListener("fullscreenchange", alCambiar);
    return () => {
      vigente = false;
      dejar?.();
      quitarTecla();
      document.removeEventListener("fullscreenchange", alCambiar);
    };
  }, [alternarPantallaCompleta]);
  // Leaving the player leaves platform full screen too.
  useEffect(
    () => () => {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      dejarVentana(porVentana);
    },
    [],
  );
}

function dejarVentana(porVentana: { current: boolean }) {
  if (!porVentana.current) return;
  porVentana.current = false;
  ponerVentanaCompleta(false).catch(() => {});
}
