// The global search: the same term over channels, films and series, a few of each.
import type { CanalVisible, ElementoVisible, Pelicula, Serie } from "../../datos/tipos";
import { filtrarPorNombre, normalizarTermino } from "../vod/reglas";

export const MAXIMO_POR_GRUPO = 8;

export interface ResultadosBusqueda {
  canales: CanalVisible[];
  peliculas: ElementoVisible<Pelicula>[];
  series: ElementoVisible<Serie>[];
}

/** Up to 8 matches per collection, in each collection's order; null for a blank term. */
export function buscarEnTodo(
  termino: string,
  colecciones: ResultadosBusqueda,
): ResultadosBusqueda | null {
  if (!normalizarTermino(termino)) return null;
  return {
    canales: filtrarPorNombre(colecciones.canales, termino, MAXIMO_POR_GRUPO),
    peliculas: filtrarPorNombre(colecciones.peliculas, termino, MAXIMO_POR_GRUPO),
    series: filtrarPorNombre(colecciones.series, termino, MAXIMO_POR_GRUPO),
  };
}

export function sinResultados(r: ResultadosBusqueda): boolean {
  return r.canales.length + r.peliculas.length + r.series.length === 0;
}

export const textoSinResultados = (termino: string) => `Ningún resultado para «${termino}».`;
