// The episode after the one playing: the next of its season, then the first of the next
// season. Seasons come in the order the series screen shows them (their keys need not be
// numbers: «Especiales»); episodes by their number. No DOM, no React.

export interface EpisodioSerie {
  id: string;
  numero: number;
  titulo: string;
}

export interface TemporadaSerie {
  /** The season's key: its number, or a name for seasons that have none. */
  clave: string | number;
  episodios: readonly EpisodioSerie[];
}

export interface Siguiente {
  temporada: TemporadaSerie;
  episodio: EpisodioSerie;
}

/** Seconds before the end when the card offers the next episode, and its countdown. */
export const VENTANA_FINAL = 20;
export const CUENTA_ATRAS = 10;

/** Episodes by number; those without a usable number keep their order after the rest. */
function ordenados(episodios: readonly EpisodioSerie[]): EpisodioSerie[] {
  const valido = (e: EpisodioSerie) => Number.isFinite(e.numero);
  return [
    ...episodios.filter(valido).sort((a, b) => a.numero - b.numero),
    ...episodios.filter((e) => !valido(e)),
  ];
}

export function siguienteEpisodio(
  temporadas: readonly TemporadaSerie[],
  episodioId: string,
): Siguiente | null {
  const t = temporadas.findIndex((x) => x.episodios.some((e) => e.id === episodioId));
  if (t < 0) return null;
  const propios = ordenados(temporadas[t]!.episodios);
  const i = propios.findIndex((e) => e.id === episodioId);
  if (i + 1 < propios.length) return { temporada: temporadas[t]!, episodio: propios[i + 1]! };
  // The first episode of the next season that has any (an empty season is skipped).
  for (const temporada of temporadas.slice(t + 1)) {
    const primero = ordenados(temporada.episodios)[0];
    if (primero) return { temporada, episodio: primero };
  }
  return null;
}

/**
 * Whether the card shows: within the last VENTANA_FINAL seconds of a known duration, or at
 * the end. An episode no longer than the window shows it only at its end, not from the start.
 */
export function enVentanaFinal(posicion: number, duracion: number, terminado: boolean): boolean {
  if (terminado) return true;
  if (!Number.isFinite(duracion) || duracion <= VENTANA_FINAL || !Number.isFinite(posicion))
    return false;
  return duracion - posicion <= VENTANA_FINAL;
}

/** «T1 E5» for numbered seasons, «Especiales E2» for named ones. */
export function etiquetaEpisodio(s: Siguiente): string {
  const clave = String(s.temporada.clave).trim();
  const temporada = /^\d+$/.test(clave) ? `T${Number(clave)}` : clave;
  const numero = Number.isFinite(s.episodio.numero) ? ` E${s.episodio.numero}` : "";
  return `${temporada}${numero}`;
}

/** «Siguiente: T1 E5 · título», without the title when the panel gives none. */
export function textoSiguiente(s: Siguiente): string {
  const titulo = s.episodio.titulo.trim();
  return `Siguiente: ${etiquetaEpisodio(s)}${titulo ? ` · ${titulo}` : ""}`;
}
