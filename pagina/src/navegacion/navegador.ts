// The page-wide arrow-key navigator and the focus keeper, installed first at start-up.
// Each key press measures the page as drawn at that moment; nothing is kept between
// presses except where the focus last was, for the keeper.
import {
  capaModalAbierta,
  cursorAlFinal,
  enfocablesCercanos,
  enfocablesVisibles,
  esEntrada,
  esVisible,
  medirEscena,
} from "./escena";
import { registrarCapaTeclas, type Respuesta } from "./capas-teclas";
import { DIRECCIONES, decidir, rescatarFoco } from "./geometria";
import "./foco.css";

/** Holding the confirm button activates once: auto-repeated Enter and Space go nowhere. */
export function guardiaRepeticion(ev: KeyboardEvent): Respuesta {
  if (!ev.repeat || (ev.key !== "Enter" && ev.key !== " ")) return;
  // Also from window listeners outside the key layers.
  ev.stopImmediatePropagation();
  return "consume";
}

/** Moves the focus, or scrolls a list first, for an arrow key. */
export function navegar(ev: KeyboardEvent): Respuesta {
  const d = DIRECCIONES[ev.key];
  // A remote has no modifiers; with them the keys keep their text-editing meaning.
  if (!d || ev.altKey || ev.ctrlKey || ev.metaKey) return;
  const activo = document.activeElement;
  const real = activo instanceof HTMLElement && activo !== document.body ? activo : null;
  const enfocado = { esEntrada: esEntrada(real), cursorAlFinal: cursorAlFinal(real) };
  const decidirEntre = (elementos: HTMLElement[]) => {
    const { escena, desplazables } = medirEscena(elementos);
    const indice = real ? elementos.indexOf(real) : -1;
    const decision = decidir(escena, { ...enfocado, indice: indice >= 0 ? indice : null }, d);
    return { elementos, desplazables, decision };
  };
  // The elements near the viewport first; the whole page only when none of them is a target.
  const cercanos = enfocablesCercanos(real);
  let { elementos, desplazables, decision } = decidirEntre(cercanos.elementos);
  if (decision.tipo === "quieto" && cercanos.hayLejanos)
    ({ elementos, desplazables, decision } = decidirEntre(enfocablesVisibles()));
  if (decision.tipo === "ignorar") return;
  if (decision.tipo === "mover") elementos[decision.destino].focus();
  else if (decision.tipo === "desplazar")
    desplazables[decision.contenedor].scrollTop = decision.hasta;
  return "consume";
}

// ---- The focus keeper ----
// With keys, the focus must never fall to the page itself: when its element is removed,
// hidden, disabled or made inert after a key (also by the work that key started, such as a
// removal that ends after a dialog), the nearest visible element (or the open dialog's first
// button) takes it. The pointer turns this off until the next key. Changes long after the
// last key (the player hiding its controls on a timer) are left alone: the next key shows
// them again before the keeper looks.

const CLASE_TECLADO = "foco-visible";
/** Milliseconds after a key during which changes of the page are watched. */
const VIGILANCIA_TRAS_TECLA_MS = 2000;
let modoTeclado = false;
let ultimaTecla = 0;
let ultimoPunto: { x: number; y: number } | null = null;
let pendiente: ReturnType<typeof setTimeout> | undefined;

function focoPerdido(): boolean {
  const a = document.activeElement;
  if (!(a instanceof HTMLElement) || a === document.body || !a.isConnected) return true;
  if ((a as HTMLButtonElement).disabled) return true;
  return !esVisible(a);
}

/**
 * Gives the focus back when it was lost; nothing when a visible element holds it. The open
 * dialog's first element, else an element a screen marked `data-autofoco`, else the one
 * nearest to where the focus was.
 */
export function comprobarFoco(): void {
  if (!modoTeclado || !focoPerdido()) return;
  const dialogo = capaModalAbierta();
  const candidatos = enfocablesVisibles(dialogo ?? document);
  const marcado = dialogo ? undefined : candidatos.find((el) => el.hasAttribute("data-autofoco"));
  if (marcado) return marcado.focus();
  const i = rescatarFoco(medirEscena(candidatos).escena.nodos, dialogo ? null : ultimoPunto);
  if (i !== null) candidatos[i].focus();
}

function programarComprobacion(): void {
  if (!modoTeclado || pendiente !== undefined) return;
  if (Date.now() - ultimaTecla > VIGILANCIA_TRAS_TECLA_MS) return;
  pendiente = setTimeout(() => {
    pendiente = undefined;
    comprobarFoco();
  }, 0);
}

function alTeclear(): void {
  ultimaTecla = Date.now();
  if (!modoTeclado) {
    modoTeclado = true;
    document.documentElement.classList.add(CLASE_TECLADO);
  }
  programarComprobacion();
}

function alApuntar(): void {
  modoTeclado = false;
  document.documentElement.classList.remove(CLASE_TECLADO);
}

function alEnfocar(ev: FocusEvent): void {
  if (!(ev.target instanceof Element)) return;
  const r = ev.target.getBoundingClientRect();
  if (r.width > 0 || r.height > 0)
    ultimoPunto = { x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 };
}

let desinstalar: (() => void) | null = null;

/**
 * Puts the repeat guard, the focus keeper and the navigator in their key layers (see
 * `capas-teclas.ts`), and the focus keeper's other listeners on the window. Idempotent.
 */
export function instalarNavegacion(): () => void {
  if (desinstalar) return desinstalar;
  const quitarTeclas = [
    registrarCapaTeclas("repeticion", guardiaRepeticion),
    registrarCapaTeclas("actividad", alTeclear),
    registrarCapaTeclas("navegador", navegar),
  ];
  window.addEventListener("pointerdown", alApuntar, true);
  window.addEventListener("focusin", alEnfocar, true);
  window.addEventListener("focusout", programarComprobacion, true);
  const observador = new MutationObserver(programarComprobacion);
  observador.observe(document.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["inert", "disabled", "hidden"],
  });
  desinstalar = () => {
    quitarTeclas.forEach((quitar) => quitar());
    window.removeEventListener("pointerdown", alApuntar, true);
    window.removeEventListener("focusin", alEnfocar, true);
    window.removeEventListener("focusout", programarComprobacion, true);
    observador.disconnect();
    clearTimeout(pendiente);
    pendiente = undefined;
    modoTeclado = false;
    ultimaTecla = 0;
    ultimoPunto = null;
    document.documentElement.classList.remove(CLASE_TECLADO);
    desinstalar = null;
  };
  return desinstalar;
}
