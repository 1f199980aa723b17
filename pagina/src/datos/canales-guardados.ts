// The stored form of a list's channels. A small list is stored as the array of its records.
// A large one is stored in columns: each category name once and an index per channel, each
// name, logo and address as the length of the part it shares with the one before plus the
// rest, and no id where it is the one the address gives. Provider lists repeat long
// prefixes (server, account, folder), so 100 000 channels take a fifth of the bytes, and
// the start, which reads them whole from the host, spends far less time moving and parsing
// them. Both forms are read; an entry that is not a plain channel record is stored whole,
// at its place, and read exactly as it would be from the array.
import { leerDiferido, type DiferidoM3U } from "./diferido-m3u";
import { idDeCanal } from "./m3u";
import { esObjeto } from "./objeto";

/** Marks the column form; another value (a later form) is not read by this version. */
export const FORMATO_COLUMNAS = "lumo-canales-columnas-1";

/** Lists from this many entries on are stored in columns; smaller ones as an array. */
export const MINIMO_COLUMNAS = 5000;

/** The column form as stored. */
export interface CanalesEnColumnas {
  formato: typeof FORMATO_COLUMNAS;
  /** Entries in all, plain records and those stored whole. */
  n: number;
  grupos: string[];
  /** Per plain record, its category's place in `grupos`. */
  grupo: number[];
  /** Per plain record, two items: characters shared with the previous value, and the rest. */
  nombre: (number | string)[];
  /** As `nombre`; -1 and "" for no logo (the previous logo stays the one shared). */
  logo: (number | string)[];
  url: (number | string)[];
  /**
   * As `logo`, the playlist's tvg-id of each plain record; absent when no record has one
   * (versions that do not know it read the channels without it).
   */
  tvg?: (number | string)[];
  /**
   * The catch-up records of plain records, each once, and per plain record its place among
   * them or -1; both absent when no record has one (versions that do not know them read
   * the channels without catch-up).
   */
  diferidos?: DiferidoM3U[];
  diferido?: number[];
  /** Ids that are not the one the address gives, by the record's place among plain ones. */
  ids: Record<string, string>;
  /** Entries stored whole: [place among all entries, entry], places rising. */
  aparte: [number, unknown][];
}

const MIEMBROS = ["id", "nombre", "logo", "grupo", "url"] as const;

interface Llano {
  id: string;
  nombre: string;
  logo: string | null;
  grupo: string;
  url: string;
  tvgId?: string;
  diferido?: DiferidoM3U;
}

/**
 * Whether a catch-up value reads back as itself from the record `leerDiferido` makes of it.
 * Entries share a few records: each is checked once.
 */
function diferidoComoSeLee(v: unknown, vistos: Map<unknown, boolean>): boolean {
  let bien = vistos.get(v);
  if (bien === undefined) {
    const d = leerDiferido(v);
    bien = d !== null && JSON.stringify(d) === JSON.stringify(v);
    vistos.set(v, bien);
  }
  return bien;
}

/**
 * A record with exactly the five members of a channel, of their types, and an id, and
 * perhaps a non-empty tvg-id and a catch-up record that reads back as itself.
 */
function esLlano(v: unknown, diferidos: Map<unknown, boolean>): v is Llano {
  if (!esObjeto(v)) return false;
  const conTvg = Object.hasOwn(v, "tvgId");
  if (conTvg && (typeof v.tvgId !== "string" || v.tvgId === "")) return false;
  const conDiferido = Object.hasOwn(v, "diferido");
  if (conDiferido && !diferidoComoSeLee(v.diferido, diferidos)) return false;
  const extra = (conTvg ? 1 : 0) + (conDiferido ? 1 : 0);
  if (Object.keys(v).length !== MIEMBROS.length + extra) return false;
  for (const m of MIEMBROS) if (!Object.hasOwn(v, m)) return false;
  return (
    typeof v.id === "string" &&
    v.id !== "" &&
    typeof v.nombre === "string" &&
    (typeof v.logo === "string" || v.logo === null) &&
    typeof v.grupo === "string" &&
    typeof v.url === "string"
  );
}

/**
 * Characters of `texto` shared with `previo` from the start, never ending between the two
 * halves of a surrogate pair: the rest is stored as text of its own, and a lone half
 * would make it text the store does not accept.
 */
export function prefijoComun(previo: string, texto: string): number {
  const m = Math.min(previo.length, texto.length);
  let k = 0;
  while (k < m && previo.charCodeAt(k) === texto.charCodeAt(k)) k++;
  if (k > 0 && k < texto.length) {
    const c = texto.charCodeAt(k - 1);
    if (c >= 0xd800 && c <= 0xdbff) k--;
  }
  return k;
}

/** Appends a value to a column (null only in a column that allows it). */
function codificador(columna: (number | string)[]) {
  let previo = "";
  return (v: string | null) => {
    if (v === null) {
      columna.push(-1, "");
      return;
    }
    const k = prefijoComun(previo, v);
    columna.push(k, k === 0 ? v : v.slice(k));
    previo = v;
  };
}

/** The stored form of a list's channels (and of entries kept with them): as described above. */
export function formaGuardadaCanales(entradas: readonly unknown[]): unknown {
  if (entradas.length < MINIMO_COLUMNAS) return entradas;
  const forma: CanalesEnColumnas = {
    formato: FORMATO_COLUMNAS,
    n: entradas.length,
    grupos: [],
    grupo: [],
    nombre: [],
    logo: [],
    url: [],
    ids: {},
    aparte: [],
  };
  const lugarGrupo = new Map<string, number>();
  const lugarDiferido = new Map<DiferidoM3U, number>();
  const diferidos: DiferidoM3U[] = [];
  const diferido: number[] = [];
  const comprobados = new Map<unknown, boolean>();
  const tvgs: (number | string)[] = [];
  const [nombre, logo, url, tvg] = [forma.nombre, forma.logo, forma.url, tvgs].map(codificador);
  let algunTvg = false;
  for (let i = 0; i < entradas.length; i++) {
    const c = entradas[i];
    if (!esLlano(c, comprobados)) {
      forma.aparte.push([i, c]);
      continue;
    }
    let g = lugarGrupo.get(c.grupo);
    if (g === undefined) {
      g = forma.grupos.length;
      forma.grupos.push(c.grupo);
      lugarGrupo.set(c.grupo, g);
    }
    if (c.id !== idDeCanal(c.url)) forma.ids[forma.grupo.length] = c.id;
    forma.grupo.push(g);
    nombre(c.nombre);
    logo(c.logo);
    url(c.url);
    tvg(c.tvgId ?? null);
    algunTvg ||= c.tvgId !== undefined;
    let d = -1;
    if (c.diferido) {
      d = lugarDiferido.get(c.diferido) ?? diferidos.length;
      if (d === diferidos.length) {
        diferidos.push(c.diferido);
        lugarDiferido.set(c.diferido, d);
      }
    }
    diferido.push(d);
  }
  if (algunTvg) forma.tvg = tvgs;
  if (diferidos.length) {
    forma.diferidos = diferidos;
    forma.diferido = diferido;
  }
  return forma;
}

/**
 * Reads a stored column one value at a time: `siguiente()` gives the next value, or
 * `undefined` when the column is not well formed there.
 */
function lectorColumna(columna: unknown[], nulos: boolean) {
  let previo = "";
  let i = 0;
  return (): string | null | undefined => {
    const k: unknown = columna[i];
    const resto: unknown = columna[i + 1];
    i += 2;
    if (typeof k !== "number" || typeof resto !== "string") return undefined;
    if (k === 0) return (previo = resto);
    if (k === -1 && nulos && resto === "") return null;
    if (!(k > 0 && k <= previo.length) || !Number.isInteger(k)) return undefined;
    return (previo = previo.slice(0, k) + resto);
  };
}

const esIndice = (v: unknown, hasta: number): v is number =>
  typeof v === "number" && Number.isInteger(v) && v >= 0 && v < hasta;

/**
 * The catch-up record of each of `m` plain records (undefined: none), undefined when the
 * form has no catch-up columns, or null when they are not well formed.
 */
function leerColumnaDiferido(
  tabla: unknown,
  lugares: unknown,
  m: number,
): (DiferidoM3U | undefined)[] | undefined | null {
  if (tabla === undefined && lugares === undefined) return undefined;
  if (!Array.isArray(tabla) || !Array.isArray(lugares) || lugares.length !== m) return null;
  const registros: DiferidoM3U[] = [];
  for (const t of tabla) {
    const d = leerDiferido(t);
    if (!d) return null;
    registros.push(d);
  }
  const porCanal = new Array<DiferidoM3U | undefined>(m);
  for (let j = 0; j < m; j++) {
    const k: unknown = lugares[j];
    if (k === -1) continue;
    if (!esIndice(k, registros.length)) return null;
    porCanal[j] = registros[k];
  }
  return porCanal;
}

/**
 * The entries of a stored channels value: the array itself, or the records of the column
 * form in their places. Null for anything else (another form, a damaged column value): the
 * caller keeps it as a value it cannot read.
 */
export function leerCanalesGuardados(v: unknown): unknown[] | null {
  if (Array.isArray(v)) return v;
  if (!esObjeto(v) || v.formato !== FORMATO_COLUMNAS) return null;
  const { n, grupos, grupo, ids, aparte, nombre, logo, url, tvg } = v;
  if (
    !Array.isArray(grupos) ||
    !grupos.every((g) => typeof g === "string") ||
    !Array.isArray(grupo) ||
    !Array.isArray(aparte) ||
    !esObjeto(ids)
  )
    return null;
  const m = grupo.length;
  if (n !== m + aparte.length) return null;
  for (const c of [nombre, logo, url]) if (!Array.isArray(c) || c.length !== 2 * m) return null;
  if (tvg !== undefined && (!Array.isArray(tvg) || tvg.length !== 2 * m)) return null;
  const diferidos = leerColumnaDiferido(v.diferidos, v.diferido, m);
  if (diferidos === null) return null;
  const propios = new Map<number, string>();
  for (const [clave, id] of Object.entries(ids)) {
    const i = Number(clave);
    if (String(i) !== clave || !esIndice(i, m) || typeof id !== "string" || id === "") return null;
    propios.set(i, id);
  }
  let previo = -1;
  for (const e of aparte) {
    if (!Array.isArray(e) || e.length !== 2 || !esIndice(e[0], n) || e[0] <= previo) return null;
    previo = e[0];
  }
  const nombres = lectorColumna(nombre as unknown[], false);
  const logos = lectorColumna(logo as unknown[], true);
  const urls = lectorColumna(url as unknown[], false);
  const tvgs = tvg === undefined ? () => null : lectorColumna(tvg as unknown[], true);
  const entradas = new Array<unknown>(n);
  let j = 0;
  let a = 0;
  for (let i = 0; i < n; i++) {
    if (a < aparte.length && (aparte[a] as [number, unknown])[0] === i) {
      entradas[i] = (aparte[a++] as [number, unknown])[1];
      continue;
    }
    const g: unknown = grupo[j];
    const nom = nombres();
    const lg = logos();
    const u = urls();
    const t = tvgs();
    if (!esIndice(g, grupos.length) || typeof nom !== "string" || lg === undefined) return null;
    if (typeof u !== "string" || t === undefined || t === "") return null;
    const canal: Llano = {
      id: (propios.size && propios.get(j)) || idDeCanal(u),
      nombre: nom,
      logo: lg,
      grupo: grupos[g],
      url: u,
    };
    if (t !== null) canal.tvgId = t;
    const d = diferidos?.[j];
    if (d) canal.diferido = d;
    entradas[i] = canal;
    j++;
  }
  return entradas;
}
