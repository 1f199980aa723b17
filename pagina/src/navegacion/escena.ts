// Reading the page for the navigator: which elements can take the focus right now, and
// their boxes, columns, scroll containers and sticky ancestors.
import type { Contenedor, Escena, Nodo } from "./geometria";

export const SELECTOR_ENFOCABLE =
  'button:not(:disabled), a[href], input:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

const TIPOS_TEXTO = new Set(["text", "search", "password", "email", "tel", "url", "number"]);

/** A text area or an input of a text-like type (left and right never land on it). */
export function esCampoTexto(el: Element): boolean {
  return (
    el instanceof HTMLTextAreaElement ||
    (el instanceof HTMLInputElement && TIPOS_TEXTO.has(el.type))
  );
}

/** An input of any type, or a text area: left and right move its caret or its value. */
export function esEntrada(el: Element | null): boolean {
  return el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;
}

/** A text field with no selection whose caret stands at the end of its text. */
export function cursorAlFinal(el: Element | null): boolean {
  if (!el || !esCampoTexto(el)) return false;
  const campo = el as HTMLInputElement;
  const fin = campo.value.length;
  try {
    return campo.selectionStart === fin && campo.selectionEnd === fin;
  } catch {
    // Types without a caret ("email", "number") throw: they keep their keys.
    return false;
  }
}

/**
 * Outside inert regions, with a box, not hidden and not transparent. Elements outside the
 * viewport still count: long lists draw rows beyond the visible area.
 */
export function esVisible(el: Element): boolean {
  return visibleConCaja(el, el.getBoundingClientRect());
}

function visibleConCaja(el: Element, caja: DOMRect): boolean {
  if (!(caja.width > 0 && caja.height > 0)) return false;
  if (el.closest("[inert]")) return false;
  const estilo = getComputedStyle(el);
  return estilo.visibility !== "hidden" && estilo.display !== "none" && Number(estilo.opacity) > 0;
}

/**
 * The topmost open modal layer (a dialog marked `aria-modal` outside any inert area), or
 * null. While one is open, keys belong to it alone: the `modal` key layer hides them from
 * the page-wide key layers of the screens below (see `capas-teclas.ts`).
 */
export function capaModalAbierta(): HTMLElement | null {
  const capas = [...document.querySelectorAll<HTMLElement>('[aria-modal="true"]')].filter(
    (d) => !d.closest("[inert]"),
  );
  return capas[capas.length - 1] ?? null;
}

/** The visible focusable elements in document order, optionally only inside `dentro`. */
export function enfocablesVisibles(dentro: ParentNode = document): HTMLElement[] {
  return [...dentro.querySelectorAll<HTMLElement>(SELECTOR_ENFOCABLE)].filter(esVisible);
}

export interface Cercanos {
  elementos: HTMLElement[];
  /** Whether elements beyond the band were left out (and not measured). */
  hayLejanos: boolean;
}

/**
 * The visible focusable elements whose box lies within one viewport of the viewport (and
 * `propio`, wherever it is), in document order. An element farther away can only be the
 * target of a key when nothing nearer is: a page holding thousands of rows (a long list
 * not drawn in slices) then costs one box read per far row instead of a style read and
 * ancestor walks each.
 */
export function enfocablesCercanos(propio: Element | null): Cercanos {
  const alto = window.innerHeight;
  const ancho = window.innerWidth;
  const elementos: HTMLElement[] = [];
  let hayLejanos = false;
  for (const el of document.querySelectorAll<HTMLElement>(SELECTOR_ENFOCABLE)) {
    const caja = el.getBoundingClientRect();
    const lejos =
      caja.bottom < -alto || caja.top > 2 * alto || caja.right < -ancho || caja.left > 2 * ancho;
    if (lejos && el !== propio) hayLejanos = true;
    else if (visibleConCaja(el, caja)) elementos.push(el);
  }
  return { elementos, hayLejanos };
}

export interface Medida {
  escena: Escena;
  /** The scroll container elements behind the scene's container indices. */
  desplazables: HTMLElement[];
}

/** Measures the elements once. Ancestor walks are shared through per-press caches. */
export function medirEscena(elementos: HTMLElement[]): Medida {
  const contenedores: Contenedor[] = [];
  const desplazables: HTMLElement[] = [];
  const idContenedor = new Map<Element, number>();
  const cadenas = new Map<Element, number[]>();
  const fijos = new Map<Element, boolean>();

  /** Scroll containers of the ancestors of `el` (below the body), nearest first. */
  const cadenaDe = (el: Element): number[] => {
    const padre = el.parentElement;
    if (!padre || padre === document.body || padre === document.documentElement) return [];
    const guardada = cadenas.get(padre);
    if (guardada) return guardada;
    const { overflowX, overflowY } = getComputedStyle(padre);
    const desplaza = [overflowX, overflowY].some((o) => o === "auto" || o === "scroll");
    let cadena = cadenaDe(padre);
    if (desplaza) {
      let id = idContenedor.get(padre);
      if (id === undefined) {
        id = contenedores.length;
        idContenedor.set(padre, id);
        desplazables.push(padre);
        contenedores.push({
          desplazamiento: padre.scrollTop,
          total: padre.scrollHeight,
          visible: padre.clientHeight,
        });
      }
      cadena = [id, ...cadena];
    }
    cadenas.set(padre, cadena);
    return cadena;
  };

  const esFijo = (el: Element | null): boolean => {
    if (!el || el === document.body || el === document.documentElement) return false;
    const guardado = fijos.get(el);
    if (guardado !== undefined) return guardado;
    const fijo = getComputedStyle(el).position === "sticky" || esFijo(el.parentElement);
    fijos.set(el, fijo);
    return fijo;
  };

  const nodos: Nodo[] = elementos.map((el) => {
    const r = el.getBoundingClientRect();
    return {
      caja: { izquierda: r.left, arriba: r.top, derecha: r.right, abajo: r.bottom },
      campoTexto: esCampoTexto(el),
      columna: el.closest("[data-columna]")?.getAttribute("data-columna") ?? null,
      contenedores: cadenaDe(el),
      fijo: esFijo(el),
    };
  });
  const hayColumnaCanales = document.querySelector('[data-columna="canales"]') !== null;
  return { escena: { nodos, contenedores, hayColumnaCanales }, desplazables };
}
