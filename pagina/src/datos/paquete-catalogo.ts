// Films and series as they cross from the worker that decodes a panel's answer to the page:
// every text field joined into one string, with each field's length beside it in a buffer
// that moves without a copy. Copying one string and one buffer costs the page a few
// milliseconds, where 150 000 records as objects would cost it a long task to receive.
// Any text may come from a panel, so fields are delimited by length, never by a character.
import type { Pelicula, Serie } from "./tipos";

export interface PaqueteCatalogo {
  tipo: "peliculas" | "series";
  /** The fields of every record, one after another. */
  texto: string;
  /** Each field's length; −1 for a field that is null. */
  largos: Int32Array;
}

const CAMPOS = { peliculas: 5, series: 6 } as const;

function empaquetar(tipo: PaqueteCatalogo["tipo"], campos: (string | null)[]): PaqueteCatalogo {
  const largos = new Int32Array(campos.length);
  for (let i = 0; i < campos.length; i++) largos[i] = campos[i] === null ? -1 : campos[i]!.length;
  return { tipo, texto: campos.join(""), largos };
}

export function empaquetarPeliculas(peliculas: readonly Pelicula[]): PaqueteCatalogo {
  const campos: (string | null)[] = [];
  for (const p of peliculas) campos.push(p.id, p.nombre, p.poster, p.categoriaId, p.extension);
  return empaquetar("peliculas", campos);
}

export function empaquetarSeries(series: readonly Serie[]): PaqueteCatalogo {
  const campos: (string | null)[] = [];
  for (const s of series)
    campos.push(
      s.id,
      s.nombre,
      s.poster,
      s.categoriaId,
      s.plot,
      s.tmdbId === null ? null : String(s.tmdbId),
    );
  return empaquetar("series", campos);
}

/** Records made per step of the unpacking. */
const POR_PASO = 10000;

/**
 * The records of a package, a slice per step (yielding between slices, so the page can
 * spread them over short tasks). Texts repeated across records (category ids, extensions)
 * are kept once.
 */
export function* desempaquetar(p: PaqueteCatalogo): Generator<void, Pelicula[] | Serie[], void> {
  const porRegistro = CAMPOS[p.tipo];
  const n = Math.floor(p.largos.length / porRegistro);
  const repetidos = new Map<string, string>();
  const unico = (s: string) => {
    const visto = repetidos.get(s);
    if (visto !== undefined) return visto;
    repetidos.set(s, s);
    return s;
  };
  let pos = 0;
  let k = 0;
  const campo = (): string | null => {
    const largo = p.largos[k++]!;
    if (largo < 0) return null;
    const s = p.texto.slice(pos, pos + largo);
    pos += largo;
    return s;
  };
  const texto = () => campo() ?? "";
  if (p.tipo === "peliculas") {
    const r: Pelicula[] = [];
    for (let i = 0; i < n; i++) {
      if (i > 0 && i % POR_PASO === 0) yield;
      r.push({
        id: texto(),
        nombre: texto(),
        poster: campo(),
        categoriaId: unico(texto()),
        extension: unico(texto()),
      });
    }
    return r;
  }
  const r: Serie[] = [];
  for (let i = 0; i < n; i++) {
    if (i > 0 && i % POR_PASO === 0) yield;
    const id = texto();
    const nombre = texto();
    const poster = campo();
    const categoriaId = unico(texto());
    const plot = texto();
    const tmdb = campo();
    r.push({ id, nombre, poster, categoriaId, plot, tmdbId: tmdb === null ? null : Number(tmdb) });
  }
  return r;
}
