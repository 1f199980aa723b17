// Playback positions of films, episodes and other on-demand items, for resuming.
import { almacenAjustes } from "./almacenes";
import { esObjeto } from "./objeto";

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

export function tipoDeHistorial(id: string): EntradaHistorial["tipo"] {
  return id.startsWith("episodio-") ? "episodio" : "pelicula";
}

async function leer(): Promise<Record<string, unknown>> {
  const v = await (await almacenAjustes()).get(CLAVE_HISTORIAL);
  return esObjeto(v) ? v : {};
}

/** The saved position of an item in seconds, 0 when none (or when the store fails). */
export async function posicionGuardada(id: string): Promise<number> {
  try {
    const h = await leer();
    const e = Object.hasOwn(h, id) ? h[id] : undefined;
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
    const h = await leer();
    const d = typeof duracion === "number" && Number.isFinite(duracion) ? duracion : null;
    const terminado = d !== null && d > 0 && d - segundos <= MARGEN_FINAL_SEGUNDOS;
    let nuevo: Record<string, unknown>;
    if (!(segundos >= MINIMO_SEGUNDOS) || terminado) {
      if (!Object.hasOwn(h, id)) return;
      const { [id]: _quitada, ...resto } = h;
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
      nuevo = { ...h, [id]: entrada };
    }
    const almacen = await almacenAjustes();
    await almacen.set(CLAVE_HISTORIAL, nuevo);
    await almacen.save();
  } catch {
    // Playback does not depend on the history.
  }
}
