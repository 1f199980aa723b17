// Playback positions of films, episodes and other on-demand items, for resuming.
import { almacenAjustes } from "./almacenes";
import { esObjeto } from "./objeto";
import { leerIdItem } from "./reproducciones";

export const CLAVE_HISTORIAL = "historialReproduccionV2";
export const MINIMO_SEGUNDOS = 15;
export const MARGEN_FINAL_SEGUNDOS = 30;

export interface EntradaHistorial {
  id: string;
  tipo: "episodio" | "pelicula";
  titulo: string;
  poster: string | null;
  url: string;
  segundos: number;
  duracion: number | null;
  actualizadoEn: number;
}

/** What the history keeps of the item besides the position. */
export interface DatosReproducido {
  titulo: string;
  poster: string | null;
  url: string;
}

/** Episodes are told apart; every other on-demand item is kept as a film. */
export function tipoDeHistorial(id: string): EntradaHistorial["tipo"] {
  return leerIdItem(id).tipo === "episodio" ? "episodio" : "pelicula";
}

/**
 * The panel account of a film or episode address (server and user, without the password,
 * so that a changed password keeps the positions), or null for any other address.
 */
export function cuentaDeDireccion(url: string): string | null {
  const m = /^(.+)\/(?:movie|series)\/([^/]+)\/[^/]+\/[^/]+$/.exec(url);
  return m ? `${m[1]}/${m[2]}` : null;
}

/**
 * Where an item's position is kept. Film and episode ids are the panel's own numbers, so
 * film 123 of two panels would share one position: they are kept per account, as
 * "vod-123@" and the account. Other items, and addresses without an account, by their id.
 */
export function claveHistorial(id: string, url: string): string {
  const tipo = leerIdItem(id).tipo;
  if (tipo !== "pelicula" && tipo !== "episodio") return id;
  const cuenta = cuentaDeDireccion(url);
  return cuenta === null ? id : `${id}@${cuenta}`;
}

/**
 * Whether the entry stored under the bare id (as versions before the per-account key kept
 * it) is this account's: its own address names the same account, or none at all (then it
 * cannot be told whose it is, and it resumes as it did before).
 */
function esAntiguaDeLaCuenta(h: Record<string, unknown>, id: string, url: string): boolean {
  if (claveHistorial(id, url) === id || !Object.hasOwn(h, id)) return false;
  const e = h[id];
  const suya = esObjeto(e) && typeof e.url === "string" ? cuentaDeDireccion(e.url) : null;
  return suya === null || suya === cuentaDeDireccion(url);
}

async function leer(): Promise<Record<string, unknown>> {
  const v = await (await almacenAjustes()).get(CLAVE_HISTORIAL);
  return esObjeto(v) ? v : {};
}

/**
 * The saved position of an item (its id and address) in seconds, 0 when none (or when the
 * store fails).
 */
export async function posicionGuardada(id: string, url: string): Promise<number> {
  try {
    const h = await leer();
    const clave = claveHistorial(id, url);
    const e = Object.hasOwn(h, clave)
      ? h[clave]
      : esAntiguaDeLaCuenta(h, id, url)
        ? h[id]
        : undefined;
    const s = esObjeto(e) ? e.segundos : undefined;
    return typeof s === "number" && Number.isFinite(s) && s > 0 ? s : 0;
  } catch {
    return 0;
  }
}

/**
 * Saves a position: under 15 s, or within 30 s of a known end, the entry is removed so the
 * item starts from the beginning next time. Store failures are silent.
 */
export async function guardarPosicion(
  id: string,
  segundos: number,
  duracion: number | null,
  datos: DatosReproducido,
): Promise<void> {
  try {
    let h = await leer();
    const clave = claveHistorial(id, datos.url);
    // This account's entry under the bare id is replaced by the keyed one: left there, it
    // would resume the item again once the keyed one is removed at the end.
    const antigua = esAntiguaDeLaCuenta(h, id, datos.url);
    const d = typeof duracion === "number" && Number.isFinite(duracion) ? duracion : null;
    const terminado = d !== null && d > 0 && d - segundos <= MARGEN_FINAL_SEGUNDOS;
    let nuevo: Record<string, unknown>;
    if (antigua) {
      const { [id]: _antigua, ...resto } = h;
      void _antigua;
      h = resto;
    }
    if (!(segundos >= MINIMO_SEGUNDOS) || terminado) {
      if (!Object.hasOwn(h, clave) && !antigua) return;
      const { [clave]: _quitada, ...resto } = h;
      void _quitada;
      nuevo = resto;
    } else {
      const entrada: EntradaHistorial = {
        id,
        tipo: tipoDeHistorial(id),
        titulo: datos.titulo,
        poster: datos.poster,
        url: datos.url,
        segundos,
        duracion: d,
        actualizadoEn: Date.now(),
      };
      nuevo = { ...h, [clave]: entrada };
    }
    const almacen = await almacenAjustes();
    await almacen.set(CLAVE_HISTORIAL, nuevo);
    await almacen.save();
  } catch {
    // Playback does not depend on the history.
  }
}
