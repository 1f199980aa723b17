// Where an arrow key takes the focus, decided from the boxes of the visible focusable
// elements alone. Nothing here reads the page: the DOM layer (navegador.ts) measures the
// elements once per key press and applies the decision.

export type Direccion = "arriba" | "abajo" | "izquierda" | "derecha";

export const DIRECCIONES: Readonly<Record<string, Direccion>> = {
  ArrowUp: "arriba",
  ArrowDown: "abajo",
  ArrowLeft: "izquierda",
  ArrowRight: "derecha",
};

/** Pixels: candidates this much farther than the nearest still compete on alignment. */
export const BANDA_ALINEACION = 24;
/** Pixels: a list closer than this to its end does not stop the focus at its end first. */
export const UMBRAL_FIN_LISTA = 24;
/** Pixels: a centre must be this much beyond the current one to lie in a direction. */
export const ZONA_MUERTA = 1;
/** Share of a list's visible height that one page step scrolls. */
export const PASO_PAGINA = 0.7;

/** A box in viewport pixels, as getBoundingClientRect gives it. */
export interface Caja {
  izquierda: number;
  arriba: number;
  derecha: number;
  abajo: number;
}

/** One visible focusable element, in document order within the scene. */
export interface Nodo {
  caja: Caja;
  /** An input of a text-like type: left and right never land on it. */
  campoTexto: boolean;
  /**
   * The column mark of the nearest marked ancestor ("categorias", "canales", "reproductor",
   * "rejilla"), if any.
   */
  columna: string | null;
  /** Indices into `Escena.contenedores`: its scroll containers, nearest first. */
  contenedores: number[];
  /** It or an ancestor below the body is position: sticky. */
  fijo: boolean;
}

/** A scroll container's vertical state (scrollTop, scrollHeight, clientHeight). */
export interface Contenedor {
  desplazamiento: number;
  total: number;
  visible: number;
}

export interface Escena {
  nodos: Nodo[];
  contenedores: Contenedor[];
  /** Whether the page holds a channel column at all. */
  hayColumnaCanales: boolean;
}

/** The element that holds the focus when the key arrives. */
export interface Enfocado {
  /** Its index in the scene, or null when it is not a visible focusable element (or none). */
  indice: number | null;
  /** An input of any type, or a text area: left and right belong to its caret or slider. */
  esEntrada: boolean;
  /** A text field whose caret stands at the end of its text (an empty field too). */
  cursorAlFinal?: boolean;
}

export type Decision =
  /** The key is not ours: let it do what it does. */
  | { tipo: "ignorar" }
  /** Cancel the key's default action and keep the focus where it is. */
  | { tipo: "quieto" }
  | { tipo: "mover"; destino: number }
  /** Cancel the key and scroll a container to `hasta` (scrollTop) without moving the focus. */
  | { tipo: "desplazar"; contenedor: number; hasta: number };

const vertical = (d: Direccion) => d === "arriba" || d === "abajo";

function centro(c: Caja): { x: number; y: number } {
  return { x: (c.izquierda + c.derecha) / 2, y: (c.arriba + c.abajo) / 2 };
}

/** Whether `e` lies in direction `d` from `c`: its centre more than the dead zone beyond. */
export function estaEnDireccion(c: Caja, e: Caja, d: Direccion): boolean {
  const a = centro(c);
  const b = centro(e);
  switch (d) {
    case "arriba":
      return b.y < a.y - ZONA_MUERTA;
    case "abajo":
      return b.y > a.y + ZONA_MUERTA;
    case "izquierda":
      return b.x < a.x - ZONA_MUERTA;
    case "derecha":
      return b.x > a.x + ZONA_MUERTA;
  }
}

/** The extent across the direction of travel: horizontal for up and down, else vertical. */
function transversal(c: Caja, d: Direccion): [number, number] {
  return vertical(d) ? [c.izquierda, c.derecha] : [c.arriba, c.abajo];
}

/** Two extents overlap when each starts before the other ends (touching edges do not). */
function solapan([a0, a1]: [number, number], [b0, b1]: [number, number]): boolean {
  return a0 < b1 && b0 < a1;
}

function distanciaPrincipal(c: Caja, e: Caja, d: Direccion): number {
  const gap = {
    abajo: e.arriba - c.abajo,
    arriba: c.arriba - e.abajo,
    derecha: e.izquierda - c.derecha,
    izquierda: c.izquierda - e.derecha,
  }[d];
  return Math.max(0, gap);
}

function distanciaTransversal(c: Caja, e: Caja, d: Direccion): number {
  const a = transversal(c, d);
  const b = transversal(e, d);
  if (solapan(a, b)) return 0;
  return a[1] <= b[0] ? b[0] - a[1] : a[0] - b[1];
}

/** Indices sorted by top edge, then left edge (stable in document order). */
function porEsquina(nodos: Nodo[], indices: number[]): number[] {
  return [...indices].sort(
    (i, j) =>
      nodos[i].caja.arriba - nodos[j].caja.arriba ||
      nodos[i].caja.izquierda - nodos[j].caja.izquierda ||
      i - j,
  );
}

/** The candidate search: the target from `actual` (or none) in direction `d`, or null. */
export function buscarCandidato(
  escena: Escena,
  actual: number | null,
  d: Direccion,
): number | null {
  const { nodos } = escena;
  let indices = nodos.map((_, i) => i);
  if (!vertical(d)) indices = indices.filter((i) => !nodos[i].campoTexto);
  const sinActual = indices.filter((i) => i !== actual);
  if (sinActual.length === 0) return null;

  if (actual === null || !indices.includes(actual)) {
    const orden = porEsquina(nodos, sinActual);
    return d === "arriba" || d === "izquierda" ? orden[orden.length - 1] : orden[0];
  }
  const c = nodos[actual];

  // Right from the category column jumps to its neighbour column's first non-text element:
  // the channel column where there is one, else a poster grid ("rejilla").
  if (d === "derecha" && c.columna === "categorias") {
    const vecina = escena.hayColumnaCanales ? "canales" : "rejilla";
    const primero = sinActual.find((i) => nodos[i].columna === vecina && !nodos[i].campoTexto);
    if (primero !== undefined) return primero;
  }

  let restantes = sinActual;
  // Up and down inside the live player column (frame, controls, programme strip) stay in it
  // while it has something that way: the channel rows beside are nearer than the strip.
  if (vertical(d) && c.columna === "reproductor") {
    const columna = sinActual.filter((i) => nodos[i].columna === "reproductor");
    if (columna.some((i) => estaEnDireccion(c.caja, nodos[i].caja, d))) restantes = columna;
  }
  const s = c.contenedores[0];
  if (s !== undefined) {
    const hermanos = sinActual.filter((i) => nodos[i].contenedores[0] === s);
    if (hermanos.some((i) => estaEnDireccion(c.caja, nodos[i].caja, d))) restantes = hermanos;
    else {
      const franja = transversal(c.caja, d);
      restantes = sinActual.filter(
        (i) => solapan(franja, transversal(nodos[i].caja, d)) || (vertical(d) && nodos[i].fijo),
      );
    }
  }

  let enDireccion = restantes.filter((i) => estaEnDireccion(c.caja, nodos[i].caja, d));
  if (enDireccion.length === 0) return null;
  if (!c.fijo) {
    const noFijos = enDireccion.filter((i) => !nodos[i].fijo);
    if (noFijos.length > 0) enDireccion = noFijos;
  }

  const medidos = enDireccion.map((i) => ({
    i,
    principal: distanciaPrincipal(c.caja, nodos[i].caja, d),
    cruce: distanciaTransversal(c.caja, nodos[i].caja, d),
  }));
  const minimo = Math.min(...medidos.map((m) => m.principal));
  const cercanos = medidos.filter((m) => m.principal <= minimo + BANDA_ALINEACION);
  cercanos.sort((a, b) => a.cruce - b.cruce || a.principal - b.principal || a.i - b.i);
  return cercanos[0].i;
}

/** From the channel column's last (or first) row, up or down wraps to its other end. */
export function envolverColumnaCanales(
  escena: Escena,
  actual: number | null,
  d: Direccion,
): number | null {
  if (actual === null || !vertical(d)) return null;
  const { nodos } = escena;
  if (nodos[actual].columna !== "canales") return null;
  const columna = nodos
    .map((_, i) => i)
    .filter((i) => nodos[i].columna === "canales" && !nodos[i].campoTexto);
  const orden = porEsquina(nodos, columna);
  const destino = d === "arriba" ? orden[orden.length - 1] : orden[0];
  return destino === undefined || destino === actual ? null : destino;
}

/**
 * The channel rows take the right arrow (favourite mark), so the live player column beside
 * them (`data-columna` "reproductor": the frame and the programme strip) is reached from
 * the channel filter field: right with the caret at the end of its text goes to the
 * column's first element that is not a text field.
 */
function saltoAlReproductor(escena: Escena, enfocado: Enfocado, d: Direccion): number | null {
  const { indice } = enfocado;
  if (d !== "derecha" || indice === null || !enfocado.cursorAlFinal) return null;
  const c = escena.nodos[indice];
  if (c.columna !== "canales" || !c.campoTexto) return null;
  const destino = escena.nodos.findIndex((x) => x.columna === "reproductor" && !x.campoTexto);
  return destino >= 0 ? destino : null;
}

/** The end-of-list and page-step rules: a scroll instead of a move, or null. */
function desplazamientoPrevio(
  escena: Escena,
  actual: number,
  destino: number,
  d: Direccion,
): Decision | null {
  if (!vertical(d)) return null;
  const c = escena.nodos[actual];
  const t = escena.nodos[destino];
  const s = c.contenedores[0];
  if (s === undefined) return null;
  const cont = escena.contenedores[s];
  const maximo = Math.max(0, cont.total - cont.visible);
  const dentro = t.contenedores.includes(s);

  if (!dentro) {
    const queda = d === "arriba" ? cont.desplazamiento : maximo - cont.desplazamiento;
    if (queda > UMBRAL_FIN_LISTA)
      return { tipo: "desplazar", contenedor: s, hasta: d === "arriba" ? 0 : maximo };
    return null;
  }
  const hueco = d === "abajo" ? t.caja.arriba - c.caja.abajo : c.caja.arriba - t.caja.abajo;
  if (hueco < cont.visible) return null;
  const paso = PASO_PAGINA * cont.visible * (d === "abajo" ? 1 : -1);
  return {
    tipo: "desplazar",
    contenedor: s,
    hasta: Math.min(maximo, Math.max(0, cont.desplazamiento + paso)),
  };
}

/** What one arrow key press does. */
export function decidir(escena: Escena, enfocado: Enfocado, d: Direccion): Decision {
  const actual = enfocado.indice;
  const salto = saltoAlReproductor(escena, enfocado, d);
  if (salto !== null) return { tipo: "mover", destino: salto };
  if (enfocado.esEntrada && !vertical(d)) return { tipo: "ignorar" };
  const destino = buscarCandidato(escena, actual, d) ?? envolverColumnaCanales(escena, actual, d);
  if (destino === null) return { tipo: "quieto" };
  if (actual !== null) {
    const previo = desplazamientoPrevio(escena, actual, destino, d);
    if (previo) return previo;
  }
  return { tipo: "mover", destino };
}

/**
 * Where the focus goes when it was lost (its element removed or hidden): the element whose
 * box comes nearest to where the focus last was (so a removed row hands it to the row that
 * took its place), or the top-left one when that is unknown. Null when there is none.
 */
export function rescatarFoco(
  nodos: Nodo[],
  ultimo: { x: number; y: number } | null,
): number | null {
  if (nodos.length === 0) return null;
  const indices = nodos.map((_, i) => i);
  if (!ultimo) return porEsquina(nodos, indices)[0];
  let mejor = 0;
  let mejorDistancia = Infinity;
  for (const i of indices) {
    const c = nodos[i].caja;
    const dx = Math.max(c.izquierda - ultimo.x, 0, ultimo.x - c.derecha);
    const dy = Math.max(c.arriba - ultimo.y, 0, ultimo.y - c.abajo);
    const dist = Math.hypot(dx, dy);
    if (dist < mejorDistancia) {
      mejor = i;
      mejorDistancia = dist;
    }
  }
  return mejor;
}
