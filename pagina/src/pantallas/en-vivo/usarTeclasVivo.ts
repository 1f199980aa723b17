// The live screen's key layers (capture phase, see `capas-teclas.ts`): channel-number entry
// while the section is shown, and zapping and the full-screen keys while a live channel fills
// the screen. An open dialog cuts both off before they see the key.
import { useEffect, useRef, useState } from "react";
import { registrarCapaTeclas, useCapaTeclas, type Respuesta } from "../../navegacion/capas-teclas";
import { anadirDigito, ESPERA_NUMERO_MS } from "./reglas";
import { digitoDeTecla, esCampoDeTexto, esControl } from "./teclas";

/**
 * Channel-number entry: digits typed outside text fields, with no dialog open, build a number of at most 4
 * digits, handed over 1200 ms after the last one (a lone "0" is the previous channel: there is
 * no channel 0). Returns the number being typed.
 */
export function useNumeroCanal(activo: boolean, alTerminar: (tecleado: string) => void): string {
  const [tecleado, setTecleado] = useState("");
  const terminar = useRef(alTerminar);
  useEffect(() => {
    terminar.current = alTerminar;
  });

  useEffect(() => {
    if (!activo) return;
    let actual = "";
    let temporizador: ReturnType<typeof setTimeout> | undefined;
    const alPulsar = (ev: KeyboardEvent): Respuesta => {
      const d = digitoDeTecla(ev);
      if (d === null || esCampoDeTexto(ev.target)) return;
      actual = anadirDigito(actual, d);
      setTecleado(actual);
      clearTimeout(temporizador);
      temporizador = setTimeout(() => {
        const n = actual;
        actual = "";
        setTecleado("");
        terminar.current(n);
      }, ESPERA_NUMERO_MS);
      return "consume";
    };
    const quitar = registrarCapaTeclas("numeroCanal", alPulsar);
    return () => {
      quitar();
      clearTimeout(temporizador);
      setTecleado("");
    };
  }, [activo]);
  return tecleado;
}

export interface AccionesPantallaCompleta {
  /** Zaps to the next (+1) or previous (−1) channel; false when the key is not taken. */
  zapear(paso: 1 | -1): boolean;
  salir(): void;
  alternarFavorito(): void;
  mostrarInfo(): void;
}

/** Zapping with ↑/↓ and the full-screen keys Enter/Space, → and ←, while `activo`. */
export function useTeclasPantallaCompleta(activo: boolean, acciones: AccionesPantallaCompleta) {
  useCapaTeclas("vivoPantallaCompleta", activo, (ev) => teclaPantallaCompleta(ev, acciones));
}

/** What a key does to a live channel filling the screen. */
function teclaPantallaCompleta(ev: KeyboardEvent, a: AccionesPantallaCompleta): Respuesta {
  if (ev.key === "ArrowUp" || ev.key === "ArrowDown")
    return a.zapear(ev.key === "ArrowDown" ? 1 : -1) ? "consume" : undefined;
  // A control hidden behind the full-screen picture (the channel row that kept the
  // focus) must not act on the key. When the platform refused the element's full
  // screen, the picture fills the full-screen window instead.
  const pantalla = document.fullscreenElement ?? document.querySelector(".rp-completa .rp-imagen");
  const oculto = pantalla !== null && ev.target instanceof Node && !pantalla.contains(ev.target);
  if (ev.repeat || (!oculto && esControl(ev.target))) return;
  if (ev.key === "Enter" || ev.key === " ") a.salir();
  else if (ev.key === "ArrowRight") a.alternarFavorito();
  else if (ev.key === "ArrowLeft") a.mostrarInfo();
  else return;
  return "consume";
}
