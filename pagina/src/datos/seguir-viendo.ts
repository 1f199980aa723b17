// The «Seguir viendo» row of the home screen: films and episodes with a saved position,
// newest first, at most ten, without those watched to the end. Its input is the list of
// stored history entries as read (any shape: a damaged or older store gives junk that is
// skipped, never an error). No DOM, no React.
import { MARGEN_FINAL_SEGUNDOS, MINIMO_SEGUNDOS } from "./historial";
import { esObjeto } from "./objeto";

export const MAXIMO_SEGUIR_VIENDO = 10;
/** Past this share of a known duration an item counts as watched («Visto»). */
export const FRACCION_VISTO = 0.9;

export interface ElementoSeguirViendo {
  id: string;
  tipo: "pelicula" | "episodio";
  titulo: string;
  poster: string | null;
  url: string;
  segundos: number;
  duracion: number | null;
  actualizadoEn: number;
  /** Share watched, 0..1, when the duration is known. */
  progreso: number | null;
}

/** Whether a position counts as watched to the end. */
export function estaVisto(segundos: number, duracion: number | null): boolean {
  if (duracion === null || !(duracion > 0)) return false;
  return duracion - segundos <= MARGEN_FINAL_SEGUNDOS || segundos / duracion >= FRACCION_VISTO;
}

function leerEntrada(e: unknown): ElementoSeguirViendo | null {
  if (!esObjeto(e)) return null;
  const { id, tipo, titulo, poster, url, segundos, duracion, actualizadoEn } = e;
  if (typeof id !== "string" || !id || typeof url !== "string" || !url) return null;
  if (tipo !== "pelicula" && tipo !== "episodio") return null;
  if (typeof segundos !== "number" || !Number.isFinite(segundos) || segundos < MINIMO_SEGUNDOS)
    return null;
  const d =
    typeof duracion === "number" && Number.isFinite(duracion) && duracion > 0 ? duracion : null;
  if (estaVisto(segundos, d)) return null;
  return {
    id,
    tipo,
    titulo: typeof titulo === "string" ? titulo : "",
    poster: typeof poster === "string" && poster ? poster : null,
    url,
    segundos,
    duracion: d,
    actualizadoEn:
      typeof actualizadoEn === "number" && Number.isFinite(actualizadoEn) ? actualizadoEn : 0,
    progreso: d === null ? null : Math.min(1, segundos / d),
  };
}

/**
 * The row: valid, unfinished entries, newest first, one per item (the same id and address
 * stored twice, as an older key and a newer one, shows once: the newest), at most `limite`.
 */
export function seguirViendo(
  entradas: readonly unknown[],
  limite = MAXIMO_SEGUIR_VIENDO,
): ElementoSeguirViendo[] {
  const validas = entradas
    .map(leerEntrada)
    .filter((e): e is ElementoSeguirViendo => e !== null)
    .sort((a, b) => b.actualizadoEn - a.actualizadoEn);
  const vistos = new Set<string>();
  const fila: ElementoSeguirViendo[] = [];
  for (const e of validas) {
    const clave = `${e.id}\n${e.url}`;
    if (vistos.has(clave)) continue;
    vistos.add(clave);
    fila.push(e);
    if (fila.length >= limite) break;
  }
  return fila;
}
