// Rules of the live screen, free of React and the DOM: the category a channel number lands
// in (the numbers themselves are datos/en-vivo's), zapping order, the filter, the typed number and the overlay's
// programme choice. Everything here stays cheap on lists of 100 000 channels.
import type { CanalMostrado, GrupoCanales, Programa } from "../../datos/tipos";

export const MAX_DIGITOS = 4;
export const ESPERA_NUMERO_MS = 1200;

/** The typed number after one more digit: only the last 4 digits remain. */
export function anadirDigito(tecleado: string, digito: string): string {
  return (tecleado + digito).slice(-MAX_DIGITOS);
}

/** The channel at position `n` of the view, or null ("0", beyond the end, not a number). */
export function canalDeNumero<T>(vista: readonly T[], tecleado: string): T | null {
  const n = Number.parseInt(tecleado, 10);
  return Number.isInteger(n) && n >= 1 && n <= vista.length ? vista[n - 1] : null;
}

/** The first category, in column order, that holds the channel id; null when none does. */
export function categoriaDeCanal(
  categorias: readonly GrupoCanales<CanalMostrado>[],
  id: string,
): string | null {
  for (const g of categorias) if (g.canales.some((c) => c.id === id)) return g.clave;
  return null;
}

/**
 * The channel after (+1) or before (−1) the playing one in a category, wrapping at both
 * ends; null when the playing channel is not in it or it has fewer than 2 channels.
 */
export function canalVecino<T extends { id: string }>(
  canales: readonly T[],
  idActual: string,
  paso: 1 | -1,
): T | null {
  if (canales.length < 2) return null;
  const i = canales.findIndex((c) => c.id === idActual);
  if (i < 0) return null;
  return canales[(i + paso + canales.length) % canales.length];
}

/**
 * Lower-casing as `toLocaleLowerCase` does for the language `idioma`. Only Turkish,
 * Azerbaijani and Lithuanian have language-specific lower-case rules (dotted and dotless i,
 * Lithuanian dots); for every other language the plain `toLowerCase` gives the same text,
 * and in WebKit's engine it is several times faster on 100 000 names.
 */
export function minusculasPara(idioma: string): (texto: string) => string {
  return /^(tr|az|lt)(-|_|$)/i.test(idioma)
    ? (texto) => texto.toLocaleLowerCase(idioma)
    : (texto) => texto.toLowerCase();
}

/** Lower-casing for the user's language (the one `toLocaleLowerCase()` uses). */
const enMinusculas = minusculasPara(new Intl.DateTimeFormat().resolvedOptions().locale);

/** The filter text as compared: trimmed and lower-cased for the user's locale. */
export function normalizarFiltro(texto: string): string {
  return enMinusculas(texto.trim());
}

// Lower-cased names per channel array, made once per array so that a keystroke in the
// filter costs one substring test per channel. The names are made in slices while the user
// looks at the category (no single long task on 100 000 names); a filter that comes first
// finishes them at once.
interface Minusculas {
  nombres: string[];
  /** Whether every name is in (else the next slice starts at `nombres.length`). */
  completas: boolean;
}
const nombresEnMinusculas = new WeakMap<readonly CanalMostrado[], Minusculas>();

/** Names made per slice by `avanzarMinusculas`. */
export const TROZO_MINUSCULAS = 10000;

/**
 * Lower-cases the names from `desde` to `hasta`. One locale-aware call on all the names
 * joined by line breaks costs far less than one call per name; a displayed name never
 * holds a line break (the playlist reader splits lines), and lower-casing keeps them.
 */
function minusculasDe(canales: readonly CanalMostrado[], desde: number, hasta: number): string[] {
  const nombres: string[] = [];
  for (let i = desde; i < hasta; i++) nombres.push(canales[i].nombreMostrado);
  const juntos = enMinusculas(nombres.join("\n")).split("\n");
  return juntos.length === nombres.length ? juntos : nombres.map(enMinusculas);
}

/**
 * Makes one more slice of the array's lower-cased names; true while some remain. For a
 * background task that prepares the filter.
 */
export function avanzarMinusculas(
  canales: readonly CanalMostrado[],
  trozo = TROZO_MINUSCULAS,
): boolean {
  let m = nombresEnMinusculas.get(canales);
  if (!m) nombresEnMinusculas.set(canales, (m = { nombres: [], completas: false }));
  if (m.completas) return false;
  const desde = m.nombres.length;
  const hasta = Math.min(canales.length, desde + trozo);
  for (const n of minusculasDe(canales, desde, hasta)) m.nombres.push(n);
  m.completas = hasta === canales.length;
  return !m.completas;
}

/** The lower-cased names of a channel array, one per channel, made once per array. */
export function minusculas(canales: readonly CanalMostrado[]): readonly string[] {
  while (avanzarMinusculas(canales, Infinity));
  return nombresEnMinusculas.get(canales)?.nombres ?? [];
}

// The last filter result per channel array: a text that contains the previous one (the
// user typed one more letter) only looks at the channels the previous text kept.
interface Filtrado {
  texto: string;
  /** Positions in the channel array of the channels kept, in order. */
  posiciones: Int32Array;
  resultado: readonly CanalMostrado[];
}
const ultimoFiltrado = new WeakMap<readonly CanalMostrado[], Filtrado>();

/**
 * The channels whose displayed name contains the filter, in category order. An unchanged
 * result is the same array as before (the rows drawn from it need no redraw); an empty
 * filter, or one that every channel passes, gives the category array itself.
 */
export function filtrarCanales(
  canales: readonly CanalMostrado[],
  texto: string,
): readonly CanalMostrado[] {
  const t = normalizarFiltro(texto);
  if (!t) return canales;
  const previo = ultimoFiltrado.get(canales);
  if (previo?.texto === t) return previo.resultado;
  const nombres = minusculas(canales);
  // `indexOf` rather than `includes`, and positions in a typed array: in WebKit's engine a
  // pass over 100 000 names costs a few milliseconds this way instead of tens.
  const mas = previo !== undefined && t.includes(previo.texto);
  const candidatos = mas ? previo.posiciones.length : nombres.length;
  const todas = new Int32Array(candidatos);
  let cuantas = 0;
  if (mas) {
    const antes = previo.posiciones;
    for (let k = 0; k < antes.length; k++) {
      const i = antes[k];
      if (nombres[i].indexOf(t) !== -1) todas[cuantas++] = i;
    }
  } else {
    for (let i = 0; i < nombres.length; i++) if (nombres[i].indexOf(t) !== -1) todas[cuantas++] = i;
  }
  const posiciones = cuantas === candidatos ? todas : todas.slice(0, cuantas);
  let resultado: readonly CanalMostrado[];
  // One text inside the other: one set holds the other, so the same size is the same set.
  const menos = previo !== undefined && previo.texto.includes(t);
  if ((mas || menos) && cuantas === previo?.posiciones.length) resultado = previo.resultado;
  else if (cuantas === canales.length) resultado = canales;
  else {
    const elegidos = new Array<CanalMostrado>(cuantas);
    for (let k = 0; k < cuantas; k++) elegidos[k] = canales[posiciones[k]];
    resultado = elegidos;
  }
  ultimoFiltrado.set(canales, { texto: t, posiciones, resultado });
  return resultado;
}

export interface ProgramasEnVivo {
  actual: Programa | null;
  siguiente: Programa | null;
}

/**
 * The overlay's lines: the first programme on the air at `ahora` (start not after it, end
 * after it) and the first that starts after it.
 */
export function programasEnVivo(programas: readonly Programa[], ahora: number): ProgramasEnVivo {
  let actual: Programa | null = null;
  let siguiente: Programa | null = null;
  for (const p of programas) {
    const inicio = p.inicio.getTime();
    if (!actual && inicio <= ahora && p.fin.getTime() > ahora) actual = p;
    if (!siguiente && inicio > ahora) siguiente = p;
  }
  return { actual, siguiente };
}

/** Hours and minutes, two digits each, as in Spain. */
export function horaCorta(d: Date): string {
  return d.toLocaleTimeString("es-ES", { hour: "2-digit", minute: "2-digit" });
}
