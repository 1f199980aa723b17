// Cover art from TMDB: series posters by TMDB id (cached across runs in the covers store)
// and the poster and synopsis of a file found by its cleaned name.
import { origenesServicios } from "../plataforma/origenes";
import { almacenAjustes, almacenCaratulas, borrarAjuste, guardarAjuste } from "./almacenes";
import { esObjeto } from "./objeto";

export const CLAVE_TMDB = "tmdbApikey";
export const CLAVE_CACHE_CARATULAS = "porTmdbId";
const RUTA_POSTER = "/t/p/w342";
const RETARDO_GUARDADO_MS = 2000;

/** Build settings, read at call time so tests can change them. */
function ajustes() {
  return {
    api: `${origenesServicios().tmdbApi}/3`,
    imagenes: origenesServicios().tmdbImagenes,
    claveIncorporada: import.meta.env.VITE_LUMO_TMDB_CLAVE ?? "",
  };
}

function urlPoster(ruta: unknown): string | null {
  return typeof ruta === "string" && ruta !== ""
    ? `${ajustes().imagenes}${RUTA_POSTER}${ruta}`
    : null;
}

// ---- Key ----

/** The key the user stored, or "" when none. */
export async function claveTmdbGuardada(): Promise<string> {
  try {
    const v = await (await almacenAjustes()).get(CLAVE_TMDB);
    return typeof v === "string" ? v : "";
  } catch {
    return "";
  }
}

/** The user's key when set, else the built-in one; null when there is neither. */
export async function claveTmdbEfectiva(): Promise<string | null> {
  return (await claveTmdbGuardada()) || ajustes().claveIncorporada || null;
}

/** Stores the user's key; a blank text removes it so the built-in key applies again. */
export async function guardarClaveTmdb(texto: string): Promise<void> {
  const clave = texto.trim();
  if (clave) await guardarAjuste(CLAVE_TMDB, clave);
  else await borrarAjuste(CLAVE_TMDB);
}

// ---- Covers cache ----

/** TMDB series id → poster address, or "" when TMDB has none. */
let cache = new Map<string, string>();
const enVuelo = new Map<string, Promise<string | null>>();
let carga: Promise<void> | null = null;
let temporizador: ReturnType<typeof setTimeout> | undefined;

/** Reads the covers cache once; the page does not wait for it. */
export function cargarCacheCaratulas(): Promise<void> {
  carga ??= (async () => {
    try {
      const guardado = await (await almacenCaratulas()).get(CLAVE_CACHE_CARATULAS);
      if (!esObjeto(guardado)) return;
      const leida = new Map<string, string>();
      for (const [id, v] of Object.entries(guardado)) if (typeof v === "string") leida.set(id, v);
      // Answers that arrived while the file was being read are newer.
      for (const [id, v] of cache) leida.set(id, v);
      cache = leida;
    } catch {
      // An unreadable covers store starts empty.
    }
  })();
  return carga;
}

/** Synchronous: the cached address, null when TMDB has no poster, undefined when never asked. */
export function posterEnCache(tmdbId: number | null): string | null | undefined {
  if (!tmdbId) return null;
  const v = cache.get(String(tmdbId));
  return v === undefined ? undefined : v || null;
}

function programarGuardado(): void {
  clearTimeout(temporizador);
  temporizador = setTimeout(() => {
    temporizador = undefined;
    void (async () => {
      const almacen = await almacenCaratulas();
      await almacen.set(CLAVE_CACHE_CARATULAS, Object.fromEntries(cache));
      await almacen.save();
    })().catch(() => {});
  }, RETARDO_GUARDADO_MS);
}

async function pedirJson(url: string): Promise<unknown> {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`TMDB ${r.status}`);
  return await r.json();
}

async function buscarPoster(id: string): Promise<string | null> {
  const clave = await claveTmdbEfectiva();
  if (!clave) return null;
  let respuesta: unknown;
  try {
    respuesta = await pedirJson(
      `${ajustes().api}/tv/${id}?api_key=${encodeURIComponent(clave)}&language=es-ES`,
    );
  } catch {
    return null; // not cached: the next card asks again
  }
  const poster = esObjeto(respuesta) ? urlPoster(respuesta.poster_path) : null;
  cache.set(id, poster ?? "");
  programarGuardado();
  return poster;
}

/** The poster of a series by its TMDB id; concurrent lookups of one id share one request. */
export function posterDeSerie(tmdbId: number | null): Promise<string | null> {
  if (!tmdbId) return Promise.resolve(null);
  const id = String(tmdbId);
  const enCache = cache.get(id);
  if (enCache !== undefined) return Promise.resolve(enCache || null);
  let p = enVuelo.get(id);
  if (!p) {
    p = buscarPoster(id).finally(() => enVuelo.delete(id));
    enVuelo.set(id, p);
  }
  return p;
}

// ---- Search by file name ----

/** The search query made from a file name: title words before the year. */
export function limpiarNombreArchivo(nombre: string): string {
  return nombre
    .replace(/\.[A-Za-z0-9]{2,4}$/, "")
    .replace(/[._]/g, " ")
    .replace(/\b(?:19|20)\d{2}\b[\s\S]*$/, "")
    .trim();
}

export interface ResultadoTmdb {
  poster: string | null;
  sinopsis: string;
}

/** Poster and synopsis of TMDB's first film or series for a query; empty on any failure. */
export async function buscarTmdb(consulta: string, clave: string | null): Promise<ResultadoTmdb> {
  const vacio: ResultadoTmdb = { poster: null, sinopsis: "" };
  if (!clave || !consulta.trim()) return vacio;
  const q = (v: string) => encodeURIComponent(v);
  try {
    const r = await pedirJson(
      `${ajustes().api}/search/multi?api_key=${q(clave)}&query=${q(consulta)}&language=es-ES`,
    );
    const resultados = esObjeto(r) && Array.isArray(r.results) ? r.results : [];
    const primero = resultados.find(
      (x) => esObjeto(x) && (x.media_type === "movie" || x.media_type === "tv"),
    ) as Record<string, unknown> | undefined;
    if (!primero) return vacio;
    const sinopsis = typeof primero.overview === "string" ? primero.overview : "";
    return { poster: urlPoster(primero.poster_path), sinopsis };
  } catch {
    return vacio;
  }
}

/** Tests: forget the cache, lookups and timer. */
export function olvidarCaratulas(): void {
  cache = new Map();
  enVuelo.clear();
  carga = null;
  clearTimeout(temporizador);
  temporizador = undefined;
}
