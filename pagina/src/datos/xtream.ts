// Client of Xtream-style panels: credentials of a list, API and stream addresses, requests
// through the host and decoding of the answers into catalogue records. Panels are run by
// third parties, so every answer is read defensively: a wrong shape becomes a Spanish
// message, never an uncaught exception.
import { invocar } from "../plataforma";
import { textoDeError } from "./errores";
import type {
  CategoriaCatalogo,
  CredencialesXtream,
  DetalleSerie,
  Episodio,
  OrigenLista,
  Pelicula,
  Serie,
  Temporada,
} from "./tipos";
import { esObjeto, type Objeto } from "./objeto";

export const ERROR_CONEXION_PANEL = "No se ha podido conectar con el panel.";
export const ERROR_RESPUESTA_PANEL =
  "El panel ha devuelto una respuesta que no se ha podido interpretar.";
export const ERROR_FORMATO_PANEL = "El panel ha devuelto datos con un formato inesperado.";
export const ERROR_ACCESO_PANEL = "El panel no ha aceptado el usuario o la contraseña.";
export const ERROR_SIN_CATALOGO = "Esta lista no da acceso al catálogo de Xtream.";

/** The panel account of a list: its credentials, or those carried by an M3U address. */
export function credencialesDeOrigen(origen: OrigenLista): CredencialesXtream | null {
  if (origen.tipo === "xtream") return origen.credenciales;
  let u: URL;
  try {
    u = new URL(origen.url);
  } catch {
    return null;
  }
  const usuario = u.searchParams.get("username");
  const contrasena = u.searchParams.get("password");
  if (!usuario || !contrasena) return null;
  return { servidor: `${u.protocol}//${u.host}`, usuario, contrasena };
}

/** The server as typed, trimmed, without trailing slashes and with a scheme. */
export function normalizarServidor(servidor: string): string {
  const s = servidor.trim().replace(/\/+$/, "");
  return /^https?:\/\//i.test(s) ? s : `http://${s}`;
}

function consulta(c: CredencialesXtream, extra: [string, string][]): string {
  return new URLSearchParams([
    ["username", c.usuario.trim()],
    ["password", c.contrasena],
    ...extra,
  ]).toString();
}

export function urlPlayerApi(
  c: CredencialesXtream,
  accion?: string,
  extra: [string, string][] = [],
): string {
  const parametros: [string, string][] = accion ? [["action", accion], ...extra] : extra;
  return `${normalizarServidor(c.servidor)}/player_api.php?${consulta(c, parametros)}`;
}

/** The account's playlist address. */
export function urlListaXtream(c: CredencialesXtream): string {
  return `${normalizarServidor(c.servidor)}/get.php?${consulta(c, [
    ["type", "m3u_plus"],
    ["output", "m3u8"],
  ])}`;
}

// The id and extension come from the panel's answer: encoded like the credentials, so that
// no answer can move the address out of the panel's folder or add a query to it.
function urlArchivo(c: CredencialesXtream, tipo: string, id: string, extension: string): string {
  const usuario = encodeURIComponent(c.usuario.trim());
  const contrasena = encodeURIComponent(c.contrasena);
  const archivo = `${encodeURIComponent(id)}.${encodeURIComponent(extension)}`;
  return `${normalizarServidor(c.servidor)}/${tipo}/${usuario}/${contrasena}/${archivo}`;
}

export function urlPelicula(c: CredencialesXtream, p: Pelicula): string {
  return urlArchivo(c, "movie", p.id, p.extension);
}

export function urlEpisodio(c: CredencialesXtream, e: Episodio): string {
  return urlArchivo(c, "series", e.id, e.extension);
}

/** Sends one API request through the host; the answer's text, not yet decoded. */
export async function pedirTextoPanel(
  c: CredencialesXtream,
  accion?: string,
  extra: [string, string][] = [],
): Promise<string> {
  let cuerpo: unknown;
  try {
    cuerpo = await invocar("peticion_api_xtream", { url: urlPlayerApi(c, accion, extra) });
  } catch (e) {
    throw new Error(textoDeError(e, ERROR_CONEXION_PANEL), { cause: e });
  }
  if (typeof cuerpo !== "string") throw new Error(ERROR_RESPUESTA_PANEL);
  return cuerpo;
}

/** Sends one API request through the host and decodes the JSON answer. */
export async function pedirPanel(
  c: CredencialesXtream,
  accion?: string,
  extra: [string, string][] = [],
): Promise<unknown> {
  const cuerpo = await pedirTextoPanel(c, accion, extra);
  try {
    return JSON.parse(cuerpo);
  } catch {
    throw new Error(ERROR_RESPUESTA_PANEL);
  }
}

// ---- Reading panel values ----

/** A panel id or text field as a string; "" for null, objects and the like. */
export function texto(v: unknown): string {
  if (typeof v === "string") return v;
  if (typeof v === "number" && Number.isFinite(v)) return String(v);
  return "";
}

/** A panel number that may come as a number or a numeric text; NaN otherwise. */
export function numero(v: unknown): number {
  if (typeof v === "number") return v;
  if (typeof v === "string" && v.trim() !== "") return Number(v);
  return NaN;
}

/**
 * The array a request should return. Panels answer a refused login with an object
 * holding `user_info.auth` = 0 whatever the action, and other shapes are not a list.
 */
export function comoLista(v: unknown): unknown[] {
  if (Array.isArray(v)) return v;
  if (esObjeto(v) && esObjeto(v.user_info) && numero(v.user_info.auth) === 0)
    throw new Error(ERROR_ACCESO_PANEL);
  throw new Error(ERROR_FORMATO_PANEL);
}

function objetos(v: unknown): Objeto[] {
  return comoLista(v).filter(esObjeto);
}

export function nombresDeCategorias(respuesta: unknown): Record<string, string> {
  const nombres: Record<string, string> = {};
  for (const o of objetos(respuesta)) {
    const id = texto(o.category_id);
    if (id) nombres[id] = texto(o.category_name);
  }
  return nombres;
}

export function peliculasDeRespuesta(respuesta: unknown): Pelicula[] {
  const peliculas: Pelicula[] = [];
  for (const o of objetos(respuesta)) {
    const id = texto(o.stream_id);
    if (!id) continue;
    peliculas.push({
      id,
      nombre: texto(o.name) || "Película sin nombre",
      poster: texto(o.stream_icon) || null,
      categoriaId: texto(o.category_id),
      extension: texto(o.container_extension) || "mp4",
    });
  }
  return peliculas;
}

function idTmdb(v: unknown): number | null {
  const n = numero(v);
  return Number.isFinite(n) && n !== 0 ? n : null;
}

export function seriesDeRespuesta(respuesta: unknown): Serie[] {
  const series: Serie[] = [];
  for (const o of objetos(respuesta)) {
    const id = texto(o.series_id);
    if (!id) continue;
    series.push({
      id,
      nombre: texto(o.name) || "Serie sin nombre",
      poster: texto(o.cover) || null,
      categoriaId: texto(o.category_id),
      plot: texto(o.plot),
      // Many real panels write the id as `tmdb`; `tmdb_id` wins when it names one.
      tmdbId: idTmdb(o.tmdb_id) ?? idTmdb(o.tmdb),
    });
  }
  return series;
}

// Sorting by a panel number that may be missing: those go last, in panel order.
function porNumero<T extends { numero: number }>(a: T, b: T): number {
  const na = Number.isFinite(a.numero);
  const nb = Number.isFinite(b.numero);
  if (na && nb) return a.numero - b.numero;
  return na ? -1 : nb ? 1 : 0;
}

export const ERROR_SERIE = "No se ha podido cargar la serie.";

const vacio = (v: unknown) =>
  v === null ||
  v === "" ||
  (Array.isArray(v) && v.length === 0) ||
  (esObjeto(v) && Object.keys(v).length === 0);

/**
 * A panel's "series not found": no episodes, and an `info` that is there but empty or all
 * nulls and blanks. An answer without `info` at all is a series without episodes.
 */
function serieNoEncontrada(respuesta: Objeto): boolean {
  const { episodes, info } = respuesta;
  const sinEpisodios = episodes === undefined || vacio(episodes);
  const infoVacia =
    info !== undefined && (vacio(info) || (esObjeto(info) && Object.values(info).every(vacio)));
  return sinEpisodios && infoVacia;
}

function episodioDe(o: Objeto): Episodio | null {
  const id = texto(o.id);
  if (!id) return null;
  return {
    id,
    numero: numero(o.episode_num),
    titulo: texto(o.title) || `Episodio ${texto(o.episode_num)}`,
    extension: texto(o.container_extension) || "mp4",
  };
}

/**
 * The seasons of a "get_series_info" answer. `episodes` is an object keyed by season number,
 * or, from some panels, an array: of seasons (each an array of episodes, whose own `season`
 * member names the season, else the position does) or of episodes (each with its `season`;
 * one without it goes to season 1). A series the panel does not know fails with the series
 * screen's message, so that it is neither shown empty nor cached.
 */
export function temporadasDeRespuesta(respuesta: unknown): Temporada[] {
  if (!esObjeto(respuesta)) throw new Error(ERROR_FORMATO_PANEL);
  if (serieNoEncontrada(respuesta)) throw new Error(ERROR_SERIE);
  const episodios = respuesta.episodes;
  // [season as written, its episodes as the panel gave them, whether the key is the panel's]
  const grupos: [string, unknown[], boolean][] = [];
  if (esObjeto(episodios))
    for (const [clave, lista] of Object.entries(episodios))
      if (Array.isArray(lista)) grupos.push([clave, lista, true]);
  if (Array.isArray(episodios)) {
    const sueltos = episodios.filter(esObjeto);
    // PHP writes a map whose keys run 0, 1, 2… as a JSON array.
    episodios.forEach((lista, i) => {
      if (Array.isArray(lista)) grupos.push([String(i), lista, false]);
    });
    if (sueltos.length) grupos.push(["1", sueltos, false]);
  }
  // Seasons by number ("1" and "01" are one), and those whose key is not a number
  // ("Especiales", "S1") by the key as written, so that each is one season of its own.
  const porNumeroDeTemporada = new Map<number, Temporada>();
  const sinNumero = new Map<string, Temporada>();
  const temporadaDe = (nombre: string): Temporada => {
    const n = numero(nombre);
    let t = Number.isFinite(n) ? porNumeroDeTemporada.get(n) : sinNumero.get(nombre);
    if (!t) {
      t = { numero: n, nombre: `Temporada ${nombre}`, episodios: [] };
      if (Number.isFinite(n)) porNumeroDeTemporada.set(n, t);
      else sinNumero.set(nombre, t);
    }
    return t;
  };
  for (const [clave, lista, claveDelPanel] of grupos) {
    for (const o of lista.filter(esObjeto)) {
      const ep = episodioDe(o);
      if (!ep) continue;
      const propia = claveDelPanel ? "" : texto(o.season).trim();
      const nombre = propia && Number.isFinite(numero(propia)) ? propia : clave;
      temporadaDe(nombre).episodios.push(ep);
    }
    // A season the panel lists with no episodes is still a season.
    if (claveDelPanel && lista.length === 0) temporadaDe(clave);
  }
  const temporadas = [...porNumeroDeTemporada.values(), ...sinNumero.values()];
  for (const t of temporadas) t.episodios.sort(porNumero);
  return temporadas.sort(porNumero);
}

/** The account's expiry date from an answer without action, or null. */
export function expiracionDeRespuesta(respuesta: unknown): Date | null {
  if (!esObjeto(respuesta) || !esObjeto(respuesta.user_info)) return null;
  const segundos = numero(respuesta.user_info.exp_date);
  if (!Number.isFinite(segundos) || segundos === 0) return null;
  const fecha = new Date(segundos * 1000);
  return Number.isNaN(fecha.getTime()) ? null : fecha;
}

// ---- Requests ----

export type TipoCatalogo = "peliculas" | "series";

export async function pedirNombresCategorias(
  c: CredencialesXtream,
  tipo: TipoCatalogo,
): Promise<Record<string, string>> {
  const accion = tipo === "peliculas" ? "get_vod_categories" : "get_series_categories";
  return nombresDeCategorias(await pedirPanel(c, accion));
}

export async function pedirPeliculas(c: CredencialesXtream): Promise<Pelicula[]> {
  return peliculasDeRespuesta(await pedirPanel(c, "get_vod_streams"));
}

export async function pedirSeries(c: CredencialesXtream): Promise<Serie[]> {
  return seriesDeRespuesta(await pedirPanel(c, "get_series"));
}

export async function pedirDetalleSerie(c: CredencialesXtream, s: Serie): Promise<DetalleSerie> {
  const respuesta = await pedirPanel(c, "get_series_info", [["series_id", s.id]]);
  return { ...s, temporadas: temporadasDeRespuesta(respuesta) };
}

export async function pedirExpiracion(c: CredencialesXtream): Promise<Date | null> {
  return expiracionDeRespuesta(await pedirPanel(c));
}

const comparador = new Intl.Collator();

/**
 * Groups films or series by category id, panel order inside each group, groups sorted by
 * name; an unnamed category is named by its id.
 */
export function agruparCatalogo<T extends { categoriaId: string }>(
  items: readonly T[],
  nombresCategorias: Record<string, string>,
): CategoriaCatalogo<T>[] {
  const grupos = new Map<string, CategoriaCatalogo<T>>();
  for (const item of items) {
    let g = grupos.get(item.categoriaId);
    if (!g) {
      const nombre = Object.hasOwn(nombresCategorias, item.categoriaId)
        ? nombresCategorias[item.categoriaId]
        : "";
      g = { clave: item.categoriaId, nombre: nombre || item.categoriaId, items: [] };
      grupos.set(item.categoriaId, g);
    }
    g.items.push(item);
  }
  return [...grupos.values()].sort((a, b) => comparador.compare(a.nombre, b.nombre));
}
