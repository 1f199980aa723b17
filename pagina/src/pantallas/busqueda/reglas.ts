// The global search: the same term over channels, films and series, a few of each.
import { buscarPorNombre, construirIndice, normalizarTermino } from "../../datos/indice-nombres";
import type {
  Canal,
  CanalVisible,
  ConfigLista,
  ElementoVisible,
  Pelicula,
  Serie,
} from "../../datos/tipos";
import { vistaCanales } from "../../datos/vistas";

export const MAXIMO_POR_GRUPO = 8;

type Nombrados = readonly { nombreMostrado: string }[];

export interface ResultadosBusqueda {
  canales: CanalVisible[];
  peliculas: ElementoVisible<Pelicula>[];
  series: ElementoVisible<Serie>[];
}

/**
 * Up to 8 matches per collection, in each collection's order; null for a blank term. Each
 * collection is indexed on its first search and the index kept while the array lives, so a
 * letter costs a substring search of the joined names, not a pass over every name.
 */
export function buscarEnTodo(
  termino: string,
  colecciones: ResultadosBusqueda,
): ResultadosBusqueda | null {
  if (!normalizarTermino(termino)) return null;
  return {
    canales: buscarPorNombre(colecciones.canales, termino, MAXIMO_POR_GRUPO),
    peliculas: buscarPorNombre(colecciones.peliculas, termino, MAXIMO_POR_GRUPO),
    series: buscarPorNombre(colecciones.series, termino, MAXIMO_POR_GRUPO),
  };
}

/**
 * The work of the first letter done ahead, a step at a time: each collection's view (made
 * by its own steps, or taken at once when its turn comes) and then its index, a slice of
 * names per step.
 */
export function* pasosDeBusqueda(
  colecciones: (() => Nombrados | Generator<void, Nombrados, void>)[],
): Generator<void, void, void> {
  for (const coleccion of colecciones) {
    yield;
    const c = coleccion();
    const items = Array.isArray(c) ? (c as Nombrados) : yield* c as Generator<void, Nombrados>;
    yield* construirIndice(items);
  }
}

// The channels as the search shows them, kept for one channel array and configuration, so
// that opening the box again neither rebuilds the view nor its index.
let canalesVistos: {
  canales: readonly Canal[];
  config: ConfigLista;
  vista: CanalVisible[];
} | null = null;

/** The visible channels of a list, the same array while list and configuration stay. */
export function canalesDeBusqueda(canales: readonly Canal[], config: ConfigLista): CanalVisible[] {
  if (canalesVistos?.canales !== canales || canalesVistos.config !== config)
    canalesVistos = { canales, config, vista: vistaCanales(canales, config, false) };
  return canalesVistos.vista;
}

export function sinResultados(r: ResultadosBusqueda): boolean {
  return r.canales.length + r.peliculas.length + r.series.length === 0;
}

export const textoSinResultados = (termino: string) => `Ningún resultado para «${termino}».`;
