// The one route of the window's key presses. Every page-wide key handler belongs to a layer
// of the table below, and the layers take their turn in the table's order: two window
// listeners (capture and bubbling) walk it, instead of one listener per screen whose order
// would follow the order in which screens happened to be drawn. The focused element's own
// handlers (`onKeyDown`) run between the two phases: a key consumed in the capture phase
// never reaches them; one they stop never reaches the bubbling layers.
import { useEffect, useLayoutEffect, useRef } from "react";
import { capaModalAbierta } from "./escena";

export type Fase = "captura" | "burbuja";

/**
 * What a layer does with a key: `consume` takes it (its default action is suppressed and
 * nothing after it sees it, neither a later layer nor the focused element); `corta` leaves it
 * to the focused element but hides it from the later layers of the same phase; nothing
 * passes it on.
 */
export type Respuesta = "consume" | "corta" | void;

export type ManejadorTecla = (ev: KeyboardEvent) => Respuesta;

export interface FilaCapa {
  capa: string;
  fase: Fase;
  /** Which keys it looks at. */
  teclas: string;
  /** What it takes from them. */
  consume: string;
}

/** The layers in the order they see a key. */
export const CAPAS_TECLAS = [
  {
    capa: "repeticion",
    fase: "captura",
    teclas: "Enter y Espacio repetidos",
    consume: "todo: mantener el botón de confirmar activa una sola vez",
  },
  {
    capa: "actividad",
    fase: "captura",
    teclas: "todas",
    consume: "nada: el guardián del foco y la fila de «En Vivo» anotan que hubo tecla",
  },
  {
    capa: "modal",
    fase: "captura",
    teclas: "todas, con un diálogo modal abierto",
    consume: "nada: corta las capas de debajo; la tecla es del diálogo y de la pila de atrás",
  },
  {
    capa: "controles",
    fase: "captura",
    teclas: "todas salvo Escape con los controles ocultos",
    consume: "nada: muestra los controles del reproductor",
  },
  {
    capa: "pantallaCompleta",
    fase: "captura",
    teclas: "Escape",
    consume: "Escape a pantalla completa sin capa encima: sale de ella",
  },
  {
    capa: "vivoPantallaCompleta",
    fase: "captura",
    teclas: "↑ ↓, y Enter Espacio → ← fuera de un control visible",
    consume: "zapeo con ↑ ↓; salir, favorito e información con las demás",
  },
  {
    capa: "numeroCanal",
    fase: "captura",
    teclas: "0–9 fuera de campos de texto",
    consume: "los dígitos del número de canal en «En Vivo»; un 0 solo es el canal anterior",
  },
  {
    capa: "navegador",
    fase: "burbuja",
    teclas: "flechas sin modificadores",
    consume: "las que mueven el foco o desplazan una lista",
  },
  {
    capa: "atras",
    fase: "burbuja",
    teclas: "Escape",
    consume: "siempre: la pila de atrás, o el diálogo de salida si está vacía",
  },
] as const satisfies readonly FilaCapa[];

export type Capa = (typeof CAPAS_TECLAS)[number]["capa"];

const manejadores = new Map<Capa, ManejadorTecla[]>(CAPAS_TECLAS.map((f) => [f.capa, []]));

// With a modal layer open, keys belong to it alone: the capture layers below leave them.
manejadores.get("modal")!.push(() => (capaModalAbierta() ? "corta" : undefined));

function repartir(fase: Fase, ev: KeyboardEvent): void {
  for (const fila of CAPAS_TECLAS) {
    if (fila.fase !== fase) continue;
    // A copy: a handler may register or remove handlers while the key is handled.
    for (const manejador of [...manejadores.get(fila.capa)!]) {
      const r = manejador(ev);
      if (r === "corta") return;
      if (r === "consume") {
        ev.preventDefault();
        ev.stopPropagation();
        return;
      }
    }
  }
}

// Two listeners, not one: between the phases the page's work queued by the capture layers
// runs (the player's controls, shown by a key, are drawn again and their back step lands on
// top of the stack before the bubbling layer walks it).
const enCaptura = (ev: KeyboardEvent) => repartir("captura", ev);
const enBurbuja = (ev: KeyboardEvent) => repartir("burbuja", ev);
let registrados = 0;

/** Adds a handler to a layer (after the ones it holds); the result removes it. */
export function registrarCapaTeclas(capa: Capa, manejador: ManejadorTecla): () => void {
  const lista = manejadores.get(capa)!;
  lista.push(manejador);
  if (registrados++ === 0) {
    window.addEventListener("keydown", enCaptura, true);
    window.addEventListener("keydown", enBurbuja);
  }
  let quitado = false;
  return () => {
    if (quitado) return;
    quitado = true;
    lista.splice(lista.indexOf(manejador), 1);
    if (--registrados === 0) {
      window.removeEventListener("keydown", enCaptura, true);
      window.removeEventListener("keydown", enBurbuja);
    }
  };
}

/** Keeps `manejador` (its latest version) in `capa` while `activo` holds. */
export function useCapaTeclas(capa: Capa, activo: boolean, manejador: ManejadorTecla): void {
  const ref = useRef(manejador);
  useLayoutEffect(() => {
    ref.current = manejador;
  });
  useEffect(() => {
    if (!activo) return;
    return registrarCapaTeclas(capa, (ev) => ref.current(ev));
  }, [capa, activo]);
}
