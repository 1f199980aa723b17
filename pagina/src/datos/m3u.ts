// M3U playlist parsing: one pass over the text by indices, slicing only the strings a
// channel keeps. It imports only the catch-up reader, itself without imports, so that the
// parsing worker stays small.
import {
  atributosVacios,
  diferidoDeAtributos,
  leerDiferido,
  type AtributosDiferido,
  type DiferidoM3U,
} from "./diferido-m3u";
import type { Canal } from "./tipos";

export const GRUPO_POR_DEFECTO = "Sin categoría";
export const NOMBRE_CANAL_POR_DEFECTO = "Canal sin nombre";

const EXTENSIONES_VOD = [".mp4", ".mkv", ".avi", ".m4v", ".mov", ".flv", ".wmv", ".mpg", ".mpeg"];

/** The channel id of an address: a 31-based hash of its UTF-16 units, unsigned, in base 36. */
export function idDeCanal(url: string): string {
  let h = 0;
  for (let i = 0; i < url.length; i++) h = (Math.imul(h, 31) + url.charCodeAt(i)) | 0;
  return (h >>> 0).toString(36);
}

/**
 * Makes the ids of a list's channels unique, in place: ids are 32-bit hashes, so a list of
 * 100 000 addresses holds about one pair of different addresses with the same id, which
 * would share favourites and hidden marks. Entries with the same address keep sharing
 * their id. An address whose id another address already took gets the id followed by "~"
 * and the lowest free number from 2 on ("~" is not a base-36 digit, so it never meets an
 * address's own id). `previos` (address → id, from the list this one replaces) is honoured
 * first, so that a channel keeps its id when the playlist reorders; otherwise the first
 * address keeps the id, which is what the settings stored before pointed at. Returns
 * whether anything changed; a changed entry is replaced by a copy.
 */
export function hacerIdsUnicos(canales: Canal[], previos?: ReadonlyMap<string, string>): boolean {
  // At every start, for every stored list: the usual list has no two addresses with one
  // id, and one set of ids tells so at a third of the cost of the assignment below.
  if (!previos && !hayChoques(canales)) return false;
  const dueno = new Map<string, string>();
  const asignado = new Map<string, string>();
  if (previos)
    for (const { url } of canales) {
      const id = previos.get(url);
      if (id === undefined || asignado.has(url) || dueno.has(id)) continue;
      dueno.set(id, url);
      asignado.set(url, id);
    }
  let cambios = false;
  for (let i = 0; i < canales.length; i++) {
    const c = canales[i];
    let id = asignado.get(c.url);
    if (id === undefined) {
      id = c.id;
      for (let k = 2; dueno.has(id) && dueno.get(id) !== c.url; k++) id = `${c.id}~${k}`;
      dueno.set(id, c.url);
      asignado.set(c.url, id);
    }
    if (id !== c.id) {
      canales[i] = { ...c, id };
      cambios = true;
    }
  }
  return cambios;
}

/** Whether two different addresses among `canales` have the same id. */
function hayChoques(canales: readonly Canal[]): boolean {
  const vistos = new Set<string>();
  let repetidos: Set<string> | null = null;
  for (const { id } of canales) {
    const antes = vistos.size;
    vistos.add(id);
    if (vistos.size === antes) (repetidos ??= new Set()).add(id);
  }
  if (!repetidos) return false;
  const primera = new Map<string, string>();
  for (const { id, url } of canales) {
    if (!repetidos.has(id)) continue;
    const otra = primera.get(id);
    if (otra === undefined) primera.set(id, url);
    else if (otra !== url) return true;
  }
  return false;
}

/** `canales` with unique ids (see `hacerIdsUnicos`): itself when they already are. */
export function conIdsUnicos(canales: Canal[], previos?: ReadonlyMap<string, string>): Canal[] {
  const copia = [...canales];
  return hacerIdsUnicos(copia, previos) ? copia : canales;
}

/** Address → id of a list's channels, for `hacerIdsUnicos`. */
export function idsPorDireccion(canales: readonly Canal[]): Map<string, string> {
  return new Map(canales.map((c) => [c.url, c.id]));
}

// What marks a film or series address, searched for anywhere in the address: the path
// is made of the address's own characters (the parser only drops tabs and line breaks,
// joins whole segments and writes other characters as %XX, which spells none of these),
// so an address without any of them is live without being parsed.
// One case-insensitive search for all of them and for tabs and line breaks: lower-casing
// every address and searching it eleven times cost most of the check of a large list.
// (Without the u flag, no character outside ASCII matches an ASCII letter; the only one
// that lower-cases into one, the Kelvin sign, is written as %XX in the path.)
const MARCAS_VOD = ["movie", "series", ...EXTENSIONES_VOD];
const SOSPECHOSA = new RegExp(
  [...MARCAS_VOD.map((m) => m.replace(/[.]/g, "\\.")), "[\\t\\n\\r]"].join("|"),
  "i",
);

/** True when the address is a live stream, not a film or series file. */
export function esDirecto(url: string): boolean {
  return !SOSPECHOSA.test(url) || directoSegunLaRuta(url);
}

// Channel arrays are replaced only by a download, so the live filter (which may parse
// every address) runs once per array.
const soloDirectos = new WeakMap<readonly Canal[], readonly Canal[]>();

/** The live channels of an array, in order: the array itself when all of them are. */
export function canalesDirectos(canales: readonly Canal[]): readonly Canal[] {
  let r = soloDirectos.get(canales);
  if (!r) {
    const filtrados = canales.filter((c) => esDirecto(c.url));
    r = filtrados.length === canales.length ? canales : filtrados;
    soloDirectos.set(canales, r);
  }
  return r;
}

/**
 * Records that every channel of `canales` is live, for an array whose maker checked each
 * one (the stored lists' reader), so that `canalesDirectos` need not check them again.
 */
export function anotarDirectos(canales: readonly Canal[]): void {
  soloDirectos.set(canales, canales);
}

/** The rule itself, on the parsed path of the address (`esDirecto` skips it when it can). */
export function directoSegunLaRuta(url: string): boolean {
  let ruta: string;
  try {
    ruta = new URL(url).pathname;
  } catch {
    ruta = url;
  }
  ruta = ruta.toLowerCase();
  if (ruta.includes("/movie/") || ruta.includes("/series/")) return false;
  for (const ext of EXTENSIONES_VOD) if (ruta.endsWith(ext)) return false;
  return true;
}

// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const CONTROL = /[\u0000-\u001f\u007f]/;

// The white space that String.prototype.trim removes (it includes the byte-order mark).
function esBlanco(c: number): boolean {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 160) return false;
  return (
    c === 160 ||
    c === 0xfeff ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000
  );
}

function esCaracterDeNombre(c: number): boolean {
  return (
    (c >= 97 && c <= 122) || (c >= 65 && c <= 90) || (c >= 48 && c <= 57) || c === 95 || c === 45
  );
}

/** Whether texto[desde, desde + nombre.length) equals `nombre` (lower case) ignoring ASCII case. */
function nombreEs(texto: string, desde: number, hasta: number, nombre: string): boolean {
  if (hasta - desde !== nombre.length) return false;
  for (let i = 0; i < nombre.length; i++)
    if ((texto.charCodeAt(desde + i) | 0x20) !== nombre.charCodeAt(i)) return false;
  return true;
}

interface Cabecera {
  nombre: string;
  logo: string | null;
  grupo: string;
  /** The "tvg-id" attribute, "" when missing. */
  tvgId: string;
  diferido: DiferidoM3U | null;
}

/**
 * Calls `ver(nombre, valor)` for each attribute name="value" of texto[ini, fin): name of
 * [A-Za-z0-9_-]+, value without double quotes, scanned as a left-to-right regular
 * expression would, resuming after each match. `ver` gets the name's bounds, so that only
 * the values kept are sliced.
 */
function recorrerAtributos(
  texto: string,
  ini: number,
  fin: number,
  ver: (n: number, igual: number, cierre: number) => void,
): void {
  let ultimo = ini;
  for (let j = ini; j + 1 < fin; j++) {
    if (texto.charCodeAt(j) !== 61 /* = */ || texto.charCodeAt(j + 1) !== 34) continue;
    let n = j;
    while (n > ultimo && esCaracterDeNombre(texto.charCodeAt(n - 1))) n--;
    if (n === j) continue;
    let q = j + 2;
    while (q < fin && texto.charCodeAt(q) !== 34) q++;
    if (q >= fin) break;
    ver(n, j, q);
    ultimo = q + 1;
    j = q;
  }
}

/**
 * Stores in `a` the value texto[j + 2, q) when the name texto[n, j) is a catch-up attribute;
 * returns whether it was one. `a` is made on the first one, as most entries have none.
 */
function leerAtributoDiferido(
  texto: string,
  n: number,
  j: number,
  q: number,
  a: AtributosDiferido | null,
): AtributosDiferido | null {
  if (j - n < 7 || (texto.charCodeAt(n) | 0x20) !== 99 /* c */) return a;
  let clave: keyof AtributosDiferido;
  if (nombreEs(texto, n, j, "catchup")) clave = "catchup";
  else if (nombreEs(texto, n, j, "catchup-type")) clave = "catchupType";
  else if (nombreEs(texto, n, j, "catchup-source")) clave = "fuente";
  else if (nombreEs(texto, n, j, "catchup-days")) clave = "dias";
  else if (nombreEs(texto, n, j, "catchup-correction")) clave = "correccion";
  else return a;
  a ??= atributosVacios();
  a[clave] = texto.slice(j + 2, q);
  return a;
}

/**
 * What the parser carries from line to line: interned group titles and catch-up records
 * (a playlist repeats a few of them thousands of times), and the catch-up defaults of the
 * last "#EXTM3U" line.
 */
interface Estado {
  grupos: Map<string, string>;
  diferidos: Map<string, DiferidoM3U>;
  defectos: AtributosDiferido | null;
  /** The catch-up of an entry that writes none of its own: the defaults' alone. */
  diferidoPorDefecto: DiferidoM3U | null;
  /**
   * Catch-up by the attributes as written, under the current defaults: playlists that give
   * every entry its attributes repeat a few sets, and reading each anew doubled the parse.
   */
  porAtributos: Map<string, DiferidoM3U | null>;
}

function internarDiferido(d: DiferidoM3U | null, estado: Estado): DiferidoM3U | null {
  if (!d) return null;
  const clave = JSON.stringify(d);
  const visto = estado.diferidos.get(clave);
  if (visto) return visto;
  estado.diferidos.set(clave, d);
  return d;
}

/** The catch-up an entry's own attributes give under the current defaults. */
function diferidoDeEntrada(a: AtributosDiferido, estado: Estado): DiferidoM3U | null {
  // No value holds a line feed: each comes from one line of the playlist.
  const clave = `${a.catchup}\n${a.catchupType}\n${a.fuente}\n${a.dias}\n${a.correccion}`;
  let d = estado.porAtributos.get(clave);
  if (d === undefined) {
    d = internarDiferido(diferidoDeAtributos(a, estado.defectos), estado);
    estado.porAtributos.set(clave, d);
  }
  return d;
}

/** Reads the catch-up defaults of an "#EXTM3U" line, texto[ini, fin) after the tag. */
function leerCabeceraLista(texto: string, ini: number, fin: number, estado: Estado): void {
  let a: AtributosDiferido | null = null;
  recorrerAtributos(texto, ini, fin, (n, j, q) => {
    a = leerAtributoDiferido(texto, n, j, q, a);
  });
  // Each "#EXTM3U" line starts its own defaults: joined playlists carry one each.
  estado.defectos = a;
  estado.porAtributos.clear();
  estado.diferidoPorDefecto = a
    ? internarDiferido(diferidoDeAtributos(atributosVacios(), a), estado)
    : null;
}

/** Parses the "#EXTINF:" header held in texto[ini, fin) (after the tag). */
function leerCabecera(texto: string, ini: number, fin: number, estado: Estado): Cabecera {
  // The attribute block ends at the first comma outside double quotes. Every scan below
  // stays inside the line: a search that ran on to the end of the text would make a
  // playlist without quotes cost quadratic time.
  let coma = -1;
  let dentro = false;
  for (let j = ini; j < fin; j++) {
    const c = texto.charCodeAt(j);
    if (c === 34) dentro = !dentro;
    else if (c === 44 && !dentro) {
      coma = j;
      break;
    }
  }
  const finBloque = coma < 0 ? fin : coma;

  let tvgName = "";
  let tvgId = "";
  let logo = "";
  let grupo = "";
  let propios: AtributosDiferido | null = null;
  recorrerAtributos(texto, ini, finBloque, (n, j, q) => {
    if (nombreEs(texto, n, j, "tvg-name")) tvgName = texto.slice(j + 2, q);
    else if (nombreEs(texto, n, j, "tvg-id")) tvgId = texto.slice(j + 2, q);
    else if (nombreEs(texto, n, j, "tvg-logo")) logo = texto.slice(j + 2, q);
    else if (nombreEs(texto, n, j, "group-title")) grupo = texto.slice(j + 2, q);
    else propios = leerAtributoDiferido(texto, n, j, q, propios);
  });

  let titulo = "";
  if (coma >= 0) {
    let a = coma + 1;
    let b = fin;
    while (a < b && esBlanco(texto.charCodeAt(a))) a++;
    while (b > a && esBlanco(texto.charCodeAt(b - 1))) b--;
    if (b > a) titulo = texto.slice(a, b);
  }

  let grupoFinal = GRUPO_POR_DEFECTO;
  if (grupo) {
    const visto = estado.grupos.get(grupo);
    if (visto === undefined) estado.grupos.set(grupo, grupo);
    grupoFinal = visto ?? grupo;
  }
  return {
    nombre: titulo || tvgName || NOMBRE_CANAL_POR_DEFECTO,
    logo: logo || null,
    grupo: grupoFinal,
    tvgId,
    diferido: propios ? diferidoDeEntrada(propios, estado) : estado.diferidoPorDefecto,
  };
}

/** Every channel of a playlist text, live or not, in playlist order. */
export function parsearM3U(texto: string): Canal[] {
  const canales: Canal[] = [];
  const estado: Estado = {
    grupos: new Map(),
    diferidos: new Map(),
    defectos: null,
    diferidoPorDefecto: null,
    porAtributos: new Map(),
  };
  let pendiente: Cabecera | null = null;
  const n = texto.length;
  let pos = 0;
  while (pos < n) {
    let fin = texto.indexOf("\n", pos);
    if (fin < 0) fin = n;
    let a = pos;
    let b = fin;
    pos = fin + 1;
    while (a < b && esBlanco(texto.charCodeAt(a))) a++;
    while (b > a && esBlanco(texto.charCodeAt(b - 1))) b--;
    if (a === b) continue;
    if (texto.charCodeAt(a) === 35 /* # */) {
      if (texto.startsWith("#EXTINF:", a)) pendiente = leerCabecera(texto, a + 8, b, estado);
      else if (texto.startsWith("#EXTM3U", a) && (a + 7 === b || esBlanco(texto.charCodeAt(a + 7))))
        leerCabeceraLista(texto, a + 7, b, estado);
      continue;
    }
    if (pendiente) {
      const url = texto.slice(a, b);
      // A control character (a stray carriage return, a NUL) cannot stand in an address
      // the player can request: that entry is dropped with its header.
      if (CONTROL.test(url)) {
        pendiente = null;
        continue;
      }
      const canal: Canal = {
        id: idDeCanal(url),
        nombre: pendiente.nombre,
        logo: pendiente.logo,
        grupo: pendiente.grupo,
        url,
      };
      // Kept only to follow a channel whose address changes (see the refresh rules).
      if (pendiente.tvgId) canal.tvgId = pendiente.tvgId;
      if (pendiente.diferido) canal.diferido = pendiente.diferido;
      canales.push(canal);
      pendiente = null;
    }
  }
  return canales;
}

/** Result of parsing a downloaded playlist: how many channels it had, and the live ones. */
export interface ListaAnalizada {
  total: number;
  canales: Canal[];
}

export function analizarLista(texto: string): ListaAnalizada {
  const todos = parsearM3U(texto);
  return { total: todos.length, canales: todos.filter((c) => esDirecto(c.url)) };
}

// Handing 100k channel objects from the worker to the page by structured cloning costs the
// page's thread a quarter of a second; one string of fields joined by line feeds crosses in
// a few milliseconds and is split back much faster. No field can hold a line feed (each
// comes from one line of the playlist), and an empty logo field stands for null (a parsed
// logo is never empty); so does an empty tvg-id field for none, and an empty catch-up field
// (otherwise the record as JSON, which escapes line feeds).

export interface ListaEmpaquetada {
  total: number;
  campos: string;
}

export function empaquetarLista({ total, canales }: ListaAnalizada): ListaEmpaquetada {
  const partes: string[] = [];
  // Entries share a few catch-up records: each is written once.
  const escritos = new Map<DiferidoM3U, string>();
  for (const c of canales) {
    let diferido = "";
    if (c.diferido) {
      diferido = escritos.get(c.diferido) ?? JSON.stringify(c.diferido);
      escritos.set(c.diferido, diferido);
    }
    partes.push(c.id, c.nombre, c.logo ?? "", c.grupo, c.url, c.tvgId ?? "", diferido);
  }
  return { total, campos: partes.join("\n") };
}

export function desempaquetarLista({ total, campos }: ListaEmpaquetada): ListaAnalizada {
  const canales: Canal[] = [];
  const grupos = new Map<string, string>();
  const diferidos = new Map<string, DiferidoM3U | null>();
  const n = campos.length;
  let i = 0;
  const siguiente = () => {
    let j = campos.indexOf("\n", i);
    if (j < 0) j = n;
    const campo = campos.slice(i, j);
    i = j + 1;
    return campo;
  };
  while (i < n) {
    const id = siguiente();
    const nombre = siguiente();
    const logo = siguiente() || null;
    let grupo = siguiente();
    const visto = grupos.get(grupo);
    if (visto === undefined) grupos.set(grupo, grupo);
    else grupo = visto;
    const canal: Canal = { id, nombre, logo, grupo, url: siguiente() };
    const tvgId = siguiente();
    if (tvgId) canal.tvgId = tvgId;
    const diferido = siguiente();
    if (diferido) {
      let d = diferidos.get(diferido);
      if (d === undefined) {
        d = leerDiferido(JSON.parse(diferido));
        diferidos.set(diferido, d);
      }
      if (d) canal.diferido = d;
    }
    canales.push(canal);
  }
  return { total, canales };
}
