import { SEGUNDOS_EPISODIO, type NombreFuente } from "../medios/generar.ts";

/** Sizes of the generated catalogue: a few items for tests, 100k channels for load tests. */
export interface TamanoCatalogo {
  canales: number;
  peliculas: number;
  series: number;
}

export interface Cuenta {
  usuario: string;
  contrasena: string;
  /** Seconds since the epoch, or null for an account without expiry. */
  expira: number | null;
  /** The panel's time zone (IANA): announced in `server_info.timezone`, used to read timeshift starts. */
  zona: string;
}

export interface CanalMundo {
  id: number;
  nombre: string;
  categoriaId: string;
  fuente: NombreFuente;
  /** Extension of the channel's address in the panel's playlist. */
  formato: "m3u8" | "ts";
  archivoDias: number;
  /** The HLS playlist answers with a redirect to the world's second port. */
  redirigido: boolean;
  /** Minutes of each programme in the guide. */
  minutosPrograma: number;
}

export interface PeliculaMundo {
  id: number;
  nombre: string;
  categoriaId: string;
  extension: "mp4" | "mkv" | "";
  conPoster: boolean;
  /** Served as the film with a Spanish and an English sound track and Spanish subtitles. */
  idiomas: boolean;
}

export interface EpisodioMundo {
  id: number;
  numero: number;
  titulo: string;
  extension: "mp4" | "mkv";
  /** Length of the file served (the short cut or the whole film). */
  segundos: number;
}

export interface SerieMundo {
  id: number;
  nombre: string;
  categoriaId: string;
  plot: string;
  /** Cover that answers 404, so that the page falls back to TMDB. */
  portadaRota: boolean;
  tmdbId: number;
  /** The member that carries `tmdbId` in "get_series": `tmdb_id`, or `tmdb` as many real panels write it. */
  campoTmdb: "tmdb_id" | "tmdb";
  /**
   * How "get_series_info" writes `episodes`: an object keyed by season, an array of seasons
   * (each episode with its `season`; positions do not match the numbers), or one flat array.
   */
  formaEpisodios: "objeto" | "lista-temporadas" | "lista-plana";
  temporadas: { numero: number; episodios: EpisodioMundo[] }[];
}

export interface Catalogo {
  cuentas: Cuenta[];
  categoriasVivo: { id: string; nombre: string }[];
  categoriasPeliculas: { id: string; nombre: string }[];
  categoriasSeries: { id: string; nombre: string }[];
  canales: CanalMundo[];
  peliculas: PeliculaMundo[];
  series: SerieMundo[];
  canalPorId: Map<number, CanalMundo>;
  peliculaPorId: Map<number, PeliculaMundo>;
  seriePorId: Map<number, SerieMundo>;
  episodioPorId: Map<number, EpisodioMundo>;
}

const DIA = 86400;

export const ZONA_PANEL = "Europe/Madrid";
export const ZONA_LEJANA = "Asia/Kolkata";

export const CATEGORIAS_VIVO = [
  { id: "1", nombre: "Noticias" },
  { id: "2", nombre: "Deportes" },
  { id: "3", nombre: "Cine, series y más" },
  { id: "4", nombre: "Música" },
  { id: "5", nombre: "Documentales" },
  { id: "6", nombre: "Infantil" },
  { id: "7", nombre: "Internacional" },
];

/** The first channels are the ones tests and the demo name; the rest are generated. */
const CANALES_FIJOS: Omit<CanalMundo, "id">[] = [
  { nombre: "Mundo Noticias HD", categoriaId: "1", fuente: "h264", formato: "m3u8", archivoDias: 3, redirigido: false, minutosPrograma: 30 },
  { nombre: "Mundo Deportes", categoriaId: "2", fuente: "h264", formato: "ts", archivoDias: 1, redirigido: false, minutosPrograma: 60 },
  { nombre: "Mundo Cine (redirigido)", categoriaId: "3", fuente: "h264", formato: "m3u8", archivoDias: 0, redirigido: true, minutosPrograma: 90 },
  { nombre: "Mundo Música AC-3", categoriaId: "4", fuente: "ac3", formato: "ts", archivoDias: 0, redirigido: false, minutosPrograma: 30 },
  { nombre: "Mundo Documentales HEVC", categoriaId: "5", fuente: "hevc", formato: "ts", archivoDias: 2, redirigido: false, minutosPrograma: 45 },
];

/**
 * Channels with sound in two languages, placed among the generated ones so that no count
 * changes: 10 sends one MPEG-TS with a Spanish AAC and an English AC-3 5.1 track, 11 an HLS
 * master with a Spanish and an English audio rendition and Spanish WebVTT subtitles.
 */
const CANALES_IDIOMAS: Partial<Record<number, Pick<CanalMundo, "nombre" | "fuente" | "formato">>> = {
  10: { nombre: "Mundo Idiomas TS", fuente: "idiomas-ts", formato: "ts" },
  11: { nombre: "Mundo Idiomas", fuente: "idiomas", formato: "m3u8" },
};

/** The film served with two sound tracks and subtitles (Matroska in the panel, MP4 as well). */
export const PELICULA_IDIOMAS = 1007;
/** The series whose seasons run on: three seasons of short episodes. */
export const SERIE_CONTINUA = 1;

const NOMBRES_GENERADOS = ["Canal", "Televisión", "Estación", "Señal", "Emisora", "Cadena"];

const CATEGORIAS_PELICULAS = [
  { id: "10", nombre: "Acción" },
  { id: "11", nombre: "Comedia" },
  { id: "12", nombre: "Drama" },
  { id: "13", nombre: "Ciencia ficción" },
  { id: "14", nombre: "Animación" },
];

const TITULOS_PELICULAS = [
  "El último faro", "Noches de Madrid", "La ciudad sumergida", "Viaje a Ítaca", "El jardín de invierno",
  "Código ámbar", "Los años del cóndor", "Marea alta", "La sombra del volcán", "Caminos de arena",
  "El reloj de cristal", "Verano en Cádiz",
];

const CATEGORIAS_SERIES = [
  { id: "20", nombre: "Series españolas" },
  { id: "21", nombre: "Policíacas" },
  { id: "22", nombre: "Documentales en serie" },
];

const TITULOS_SERIES = [
  "Distrito Norte", "La casa del río", "Crónicas de Sal", "Guardia de noche", "El faro perdido",
  "Vidas cruzadas", "Planeta azul", "Operación Brújula",
];

function canalGenerado(id: number): CanalMundo {
  const cat = CATEGORIAS_VIVO[(id - 1) % CATEGORIAS_VIVO.length]!;
  const generado: CanalMundo = {
    id,
    nombre: `${NOMBRES_GENERADOS[id % NOMBRES_GENERADOS.length]} ${cat.nombre.split(",")[0]} ${id}`,
    categoriaId: cat.id,
    fuente: "h264",
    formato: id % 2 === 0 ? "ts" : "m3u8",
    archivoDias: id % 3 === 0 ? 2 : 0,
    redirigido: false,
    minutosPrograma: [30, 45, 60][id % 3]!,
  };
  return { ...generado, ...CANALES_IDIOMAS[id] };
}

function pelicula(i: number): PeliculaMundo {
  const id = 1001 + i;
  const base = TITULOS_PELICULAS[i % TITULOS_PELICULAS.length]!;
  const vuelta = Math.floor(i / TITULOS_PELICULAS.length);
  return {
    id,
    // The panel leaves some fields empty: the page has defaults for those.
    nombre: i === 7 ? "" : vuelta === 0 ? `${base} (${2012 + (i % 12)})` : `${base} ${vuelta + 1}`,
    // Category 99 has no name in get_vod_categories: the page names it by its id.
    categoriaId: i === 5 ? "99" : CATEGORIAS_PELICULAS[i % CATEGORIAS_PELICULAS.length]!.id,
    extension: i === 3 ? "" : i % 2 === 0 && id !== PELICULA_IDIOMAS ? "mp4" : "mkv",
    conPoster: i !== 4,
    idiomas: id === PELICULA_IDIOMAS,
  };
}

function serie(id: number): SerieMundo {
  const base = TITULOS_SERIES[(id - 1) % TITULOS_SERIES.length]!;
  const vuelta = Math.floor((id - 1) / TITULOS_SERIES.length);
  const numerosTemporada = id === 5 ? [10, 1, 2] : id === 6 ? [] : id === 8 ? [1, 3] : id === SERIE_CONTINUA ? [1, 2, 3] : [1, 2];
  return {
    id,
    nombre: vuelta === 0 ? base : `${base} ${vuelta + 1}`,
    categoriaId: CATEGORIAS_SERIES[(id - 1) % CATEGORIAS_SERIES.length]!.id,
    plot: `Una serie de ${CATEGORIAS_SERIES[(id - 1) % CATEGORIAS_SERIES.length]!.nombre.toLowerCase()} rodada para el mundo de pruebas.`,
    // Series 2 and 3 have covers that fail: 2 has a TMDB poster, 3 is known to TMDB without one.
    portadaRota: id === 2 || id === 3,
    tmdbId: id === 4 ? 0 : 1000 + id,
    // Series 7 and 8 answer as some real panels do: `tmdb`, and episodes in list form.
    campoTmdb: id === 7 ? "tmdb" : "tmdb_id",
    formaEpisodios: id === 7 ? "lista-plana" : id === 8 ? "lista-temporadas" : "objeto",
    temporadas: numerosTemporada.map((t) => ({
      numero: t,
      episodios: [3, 1, 2, 4].map((e) => ({
        id: 100000 + id * 1000 + t * 50 + e,
        numero: e,
        titulo: e === 4 ? "" : `${base} ${t}x${String(e).padStart(2, "0")}`,
        extension: e % 2 === 0 ? "mkv" : "mp4",
        segundos: id === SERIE_CONTINUA ? SEGUNDOS_EPISODIO : 60,
      })),
    })),
  };
}

export function crearCatalogo(t: TamanoCatalogo, ahora = Date.now()): Catalogo {
  const s = Math.floor(ahora / 1000);
  const canales: CanalMundo[] = [];
  for (let id = 1; id <= t.canales; id++) {
    const fijo = CANALES_FIJOS[id - 1];
    canales.push(fijo ? { id, ...fijo } : canalGenerado(id));
  }
  const peliculas = Array.from({ length: t.peliculas }, (_, i) => pelicula(i));
  const series = Array.from({ length: t.series }, (_, i) => serie(i + 1));
  const episodioPorId = new Map<number, EpisodioMundo>();
  for (const se of series) for (const te of se.temporadas) for (const e of te.episodios) episodioPorId.set(e.id, e);
  return {
    cuentas: [
      { usuario: "demo", contrasena: "demo", expira: s + 365 * DIA, zona: ZONA_PANEL },
      { usuario: "pruebas", contrasena: "p/s#1 ñ", expira: s + 30 * DIA, zona: ZONA_PANEL },
      { usuario: "sinfecha", contrasena: "sinfecha", expira: null, zona: ZONA_PANEL },
      { usuario: "caducada", contrasena: "caducada", expira: s - 10 * DIA, zona: ZONA_PANEL },
      // A panel far from the viewer: half an hour off any whole-hour zone, so a start written
      // in the wrong clock lands on another programme.
      { usuario: "lejano", contrasena: "lejano", expira: s + 365 * DIA, zona: ZONA_LEJANA },
    ],
    categoriasVivo: CATEGORIAS_VIVO,
    categoriasPeliculas: CATEGORIAS_PELICULAS,
    categoriasSeries: CATEGORIAS_SERIES,
    canales,
    peliculas,
    series,
    canalPorId: new Map(canales.map((c) => [c.id, c])),
    peliculaPorId: new Map(peliculas.map((p) => [p.id, p])),
    seriePorId: new Map(series.map((x) => [x.id, x])),
    episodioPorId,
  };
}
