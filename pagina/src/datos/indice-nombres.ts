// A name search over a large collection (150 000 films) without a full scan per key: the
// lower-cased names are joined once into one text, and a term is found with the engine's own
// substring search, which skips non-matching names at native speed. The index of an array is
// made once and kept while the array lives; the arrays indexed here are replaced, never
// changed in place.

/** What separates two names in the joined text. */
const SEPARADOR = "\u0001";

export interface IndiceNombres {
  /** The lower-cased names, each followed by the separator. */
  readonly texto: string;
  /** Where each name starts in `texto`, and the text's length at the end (n + 1 entries). */
  readonly inicios: Int32Array;
}

const indices = new WeakMap<readonly { nombreMostrado: string }[], IndiceNombres>();

/** A search term as compared: trimmed and lower-cased with the locale's rules. */
export function normalizarTermino(termino: string): string {
  return termino.trim().toLocaleLowerCase();
}

/** Where each name starts in `texto` (and its length at the end); null if the count is off. */
function iniciosDe(texto: string, n: number): Int32Array | null {
  const inicios = new Int32Array(n + 1);
  let p = 0;
  for (let i = 0; i < n; i++) {
    const fin = texto.indexOf(SEPARADOR, p);
    if (fin < 0) return null;
    inicios[i] = p;
    p = fin + 1;
  }
  if (p !== texto.length) return null;
  inicios[n] = p;
  return inicios;
}

/** Names lower-cased in one call per slice; this many per slice. */
const POR_TROZO = 20000;

/**
 * Makes the index of `items` a slice of names at a time, yielding between slices, so that a
 * caller with time to spare can spread the work over several short tasks. The joined names
 * of a slice are lower-cased in one call (one pass of the engine instead of one call per
 * name, several times faster); the separator is neither a letter nor case-ignorable, so no
 * letter is lower-cased differently than in its name alone (a final capital sigma stays
 * final).
 */
export function* construirIndice(
  items: readonly { nombreMostrado: string }[],
): Generator<void, IndiceNombres, void> {
  const hecho = indices.get(items);
  if (hecho) return hecho;
  const n = items.length;
  const trozos: string[] = [];
  for (let desde = 0; desde < n; desde += POR_TROZO) {
    if (desde > 0) yield;
    const nombres: string[] = [];
    for (let i = desde; i < Math.min(n, desde + POR_TROZO); i++)
      nombres.push(items[i]!.nombreMostrado);
    let trozo = (nombres.join(SEPARADOR) + SEPARADOR).toLocaleLowerCase();
    if (!iniciosDe(trozo, nombres.length))
      // Some name holds the separator: one name at a time, with it replaced by another
      // control character (terms holding control characters are searched name by name).
      trozo = nombres
        .map((x) => x.replaceAll(SEPARADOR, "\u0002").toLocaleLowerCase() + SEPARADOR)
        .join("");
    trozos.push(trozo);
  }
  const texto = trozos.join("");
  // Lower-casing may change a name's length (İ is two code units in lower case): the
  // starts are read from the lowered text.
  const indice = { texto, inicios: iniciosDe(texto, n)! };
  indices.set(items, indice);
  return indice;
}

/** The index of `items`, made now if not made yet, and kept for that array. */
export function indiceDe(items: readonly { nombreMostrado: string }[]): IndiceNombres {
  const pasos = construirIndice(items);
  for (;;) {
    const r = pasos.next();
    if (r.done) return r.value;
  }
}

/** The position of the name holding text offset `p` (the last start at or before it). */
function nombreEn(inicios: Int32Array, p: number): number {
  let lo = 0;
  let hi = inicios.length - 1;
  while (hi - lo > 1) {
    const m = (lo + hi) >> 1;
    if (inicios[m]! <= p) lo = m;
    else hi = m;
  }
  return lo;
}

/**
 * The items whose shown name contains the term (trimmed, lower-cased), in the collection's
 * order, at most `limite`; all of them (up to `limite`) for a blank term.
 */
export function buscarPorNombre<T extends { nombreMostrado: string }>(
  items: readonly T[],
  termino: string,
  limite = Infinity,
): T[] {
  const t = normalizarTermino(termino);
  if (!t) return limite === Infinity ? [...items] : items.slice(0, limite);
  const r: T[] = [];
  // eslint-disable-next-line no-control-regex -- control characters are what is looked for
  if (/[\u0000-\u001f]/.test(t)) {
    for (const item of items) {
      if (r.length >= limite) break;
      if (item.nombreMostrado.toLocaleLowerCase().includes(t)) r.push(item);
    }
    return r;
  }
  const { texto, inicios } = indiceDe(items);
  let desde = 0;
  while (r.length < limite) {
    const p = texto.indexOf(t, desde);
    if (p < 0) break;
    const i = nombreEn(inicios, p);
    r.push(items[i]!);
    // The term holds no separator, so a match never runs into the next name.
    desde = inicios[i + 1]!;
  }
  return r;
}

/**
 * Runs `pasos` one step per task, the first after `esperaMs`, so that work made ahead of
 * need (an index for the first letter) never holds the page for long. Returns the stop.
 */
export function enTareas(pasos: Iterator<unknown>, esperaMs = 0): () => void {
  let temporizador: ReturnType<typeof setTimeout> | undefined;
  const paso = () => {
    if (!pasos.next().done) temporizador = setTimeout(paso, 0);
  };
  temporizador = setTimeout(paso, esperaMs);
  return () => clearTimeout(temporizador);
}
