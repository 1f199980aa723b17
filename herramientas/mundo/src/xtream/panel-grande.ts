// A big panel of the size real providers carry (30 000 live channels, 150 000 films, 30 000
// series), for load tests. Nothing is kept: every channel, film and series is a pure function
// of its index, and the long answers are written in slices while they are sent, so a world
// that never serves this account holds nothing of it and one that does holds one slice.
import { Readable } from "node:stream";
import type { Cuenta, CanalMundo } from "./catalogo.ts";
import { ZONA_PANEL } from "./catalogo.ts";

export interface TamanoPanelGrande {
  canales: number;
  peliculas: number;
  series: number;
}

export const TAMANO_GRANDE: TamanoPanelGrande = { canales: 30000, peliculas: 150000, series: 30000 };
/** Upper bound of each count in a `grande-C-P-S` user name. */
export const MAXIMO_GRANDE = 1_000_000;
export const CONTRASENA_GRANDE = "grande";

export interface PanelGrande {
  cuenta: Cuenta;
  tamano: TamanoPanelGrande;
}

/**
 * The big panel an account names: `grande` is the full size; `grande-C-P-S` has C channels,
 * P films and S series (each up to a million), so a benchmark can set a small panel of the
 * same shape beside the big one. The password is always `grande`.
 */
export function panelGrandeDe(usuario: string | null, contrasena: string | null, ahora = Date.now()): PanelGrande | null {
  if (contrasena !== CONTRASENA_GRANDE || usuario === null) return null;
  let tamano: TamanoPanelGrande;
  if (usuario === "grande") tamano = TAMANO_GRANDE;
  else {
    const m = /^grande-(\d{1,7})-(\d{1,7})-(\d{1,7})$/.exec(usuario);
    if (!m) return null;
    const [canales, peliculas, series] = [m[1], m[2], m[3]].map(Number) as [number, number, number];
    if (Math.max(canales, peliculas, series) > MAXIMO_GRANDE) return null;
    tamano = { canales, peliculas, series };
  }
  const s = Math.floor(ahora / 1000);
  return { cuenta: { usuario, contrasena, expira: s + 365 * 86400, zona: ZONA_PANEL }, tamano };
}

/** A small, fast hash of an index and a salt: the same inputs always pick the same words. */
function mezcla(i: number, sal: number): number {
  let h = Math.imul(i ^ 0x9e3779b9, 0x85ebca6b) ^ Math.imul(sal + 1, 0xc2b2ae35);
  h ^= h >>> 16;
  h = Math.imul(h, 0x7feb352d);
  h ^= h >>> 15;
  h = Math.imul(h, 0x846ca68b);
  h ^= h >>> 16;
  return h >>> 0;
}

const elegir = <T>(lista: readonly T[], i: number, sal: number): T => lista[mezcla(i, sal) % lista.length]!;

// ---- Live ----

const PAISES = ["ES", "LATAM", "MX", "AR", "UK", "FR", "DE", "IT", "PT", "US", "AR-AB", "NL"];
const TEMAS_VIVO = [
  "Generalistas", "Noticias", "Deportes", "Fútbol", "Cine", "Series", "Infantil", "Documentales",
  "Música", "Entretenimiento", "Regionales", "Religión",
];
/** Live categories: every country by every theme, then the events and 24/7 channels. */
export const CATEGORIAS_VIVO_GRANDE: { id: string; nombre: string }[] = [
  ...PAISES.flatMap((p, i) => TEMAS_VIVO.map((t, j) => ({ id: String(1000 + i * 100 + j), nombre: `${p} | ${t}` }))),
  { id: "2000", nombre: "PPV | Eventos" },
  { id: "2001", nombre: "24/7 | Series clásicas" },
  { id: "2002", nombre: "24/7 | Dibujos" },
];
const MARCAS = ["Uno", "Visión", "Plus", "Max", "Sur", "Norte", "Capital", "Global", "Prime", "Estrella", "Mar", "Sol"];
const CALIDADES = ["", " HD", " FHD", " 4K", " SD", " HEVC"];

/**
 * Live channel `id` (1…C). Categories are uneven, as on real panels: the first countries and
 * the sports and cinema themes hold most channels.
 */
export function canalGrande(id: number): CanalMundo {
  const r = mezcla(id, 1);
  // Squaring a uniform pick leans it towards the low indices (the big countries).
  const pais = Math.floor(((r % 1000) / 1000) ** 2 * PAISES.length);
  const tema = (r >>> 10) % 3 === 0 ? 2 + ((r >>> 12) % 3) : (r >>> 14) % TEMAS_VIVO.length;
  const cat = (r >>> 20) % 50 === 0 ? CATEGORIAS_VIVO_GRANDE[PAISES.length * TEMAS_VIVO.length + ((r >>> 26) % 3)]! : CATEGORIAS_VIVO_GRANDE[pais * TEMAS_VIVO.length + tema]!;
  const tematica = cat.nombre.split(" | ")[1]!;
  return {
    id,
    nombre: `${cat.nombre.split(" | ")[0]}: ${tematica} ${elegir(MARCAS, id, 2)} ${1 + (id % 97)}${elegir(CALIDADES, id, 3)}`,
    categoriaId: cat.id,
    fuente: "h264",
    formato: id % 2 === 0 ? "ts" : "m3u8",
    archivoDias: id % 7 === 0 ? 2 : 0,
    redirigido: false,
    minutosPrograma: [30, 45, 60][id % 3]!,
  };
}

// ---- Films ----

const GENEROS = [
  "Acción", "Aventura", "Animación", "Comedia", "Crimen", "Documental", "Drama", "Familia", "Fantasía",
  "Historia", "Terror", "Música", "Misterio", "Romance", "Ciencia ficción", "Suspense", "Bélica", "Western",
];
// The plain genre sorts before its versions, so the first category is a big one.
const VERSIONES_PELICULAS = ["", " | Estrenos", " 4K", " (VOSE)", " | Clásicos"];
export const CATEGORIAS_PELICULAS_GRANDE: { id: string; nombre: string }[] = VERSIONES_PELICULAS.flatMap((v, i) =>
  GENEROS.map((n, j) => ({ id: String(3000 + i * 100 + j), nombre: `${n}${v}` })),
);
const SUSTANTIVOS = [
  "El secreto", "El viaje", "La noche", "La ciudad", "El guardián", "La sombra", "El río", "La última carta",
  "La isla", "La herencia", "La tormenta", "La frontera", "La puerta", "El jardín", "El reino", "El código",
  "El silencio", "El fuego", "El verano", "El espía", "El faro", "El invierno", "El camino", "El bosque",
  "La leyenda", "La promesa", "La misión", "La ola", "La hora", "La memoria", "Los hijos", "Las voces",
  "Un amor", "Una carta", "Los años", "Las flores",
];
const COMPLEMENTOS = [
  "del norte", "de cristal", "sin nombre", "de medianoche", "de las dunas", "de los Andes", "en Lisboa",
  "de hielo", "del capitán", "de plata", "sin final", "de Zanzíbar", "en llamas", "del desierto", "de Orión",
  "de Quebec", "en la niebla", "de Yucatán", "bajo cero", "de Kioto", "en Marte", "del abismo", "de Wyoming", "de jade",
];

/** Film `i` (0…P−1): stream id 1 000 001 + i, a two-part title and a year. */
export function peliculaGrande(i: number): { id: number; nombre: string; categoriaId: string; extension: "mp4" | "mkv" } {
  const id = 1_000_001 + i;
  const titulo = `${elegir(SUSTANTIVOS, i, 5)} ${elegir(COMPLEMENTOS, i, 6)}`;
  const anio = 1950 + (mezcla(i, 7) % 76);
  // Most films in the plain genres, fewer in the premieres, 4K, subtitled and classics.
  const r = mezcla(i, 8);
  const grupo = r % 10 < 6 ? 0 : 1 + (r % 4);
  return {
    id,
    nombre: `${titulo} (${anio})`,
    categoriaId: CATEGORIAS_PELICULAS_GRANDE[grupo * GENEROS.length + ((r >>> 8) % GENEROS.length)]!.id,
    extension: i % 3 === 0 ? "mkv" : "mp4",
  };
}

// ---- Series ----

export const CATEGORIAS_SERIES_GRANDE: { id: string; nombre: string }[] = [
  "Series españolas", "Series latinas", "Series de EE. UU.", "Series británicas", "Anime", "Telenovelas",
  "Policíacas", "Comedias", "Documentales en serie", "Infantiles", "Ciencia ficción", "Miniseries",
  "Turcas", "Coreanas", "Realities", "Clásicas",
].map((nombre, i) => ({ id: String(4000 + i), nombre }));
const NOMBRES_SERIE = [
  "Distrito", "Crónicas", "Guardia", "Vidas", "Hermanos", "Operación", "Hospital", "Academia", "Imperio",
  "Familia", "Agentes", "Frontera", "Tierra", "Código", "Secretos", "Herederos",
];
const LUGARES_SERIE = [
  "Norte", "de Sal", "de Medianoche", "Cruzadas", "Central", "Brújula", "del Valle", "Azul", "de Hierro",
  "del Sur", "de Oro", "Salvaje", "Perdida", "de Papel", "Urbana", "del Puerto", "de Niebla", "Total",
];

/** Series `id` (1…S): its seasons (1 to 6) and episodes per season (6 to 13). */
export function serieGrande(id: number): { id: number; nombre: string; categoriaId: string; tmdbId: number; temporadas: number; episodios: number } {
  return {
    id,
    nombre: `${elegir(NOMBRES_SERIE, id, 9)} ${elegir(LUGARES_SERIE, id, 10)} ${1 + (mezcla(id, 11) % 9)}`,
    categoriaId: elegir(CATEGORIAS_SERIES_GRANDE, id, 12).id,
    tmdbId: 0,
    temporadas: 1 + (mezcla(id, 13) % 6),
    episodios: 6 + (mezcla(id, 14) % 8),
  };
}

/** Episode ids: 10 000 000 + series × 1000 + season × 50 + episode, so each names its place. */
export const idEpisodioGrande = (serie: number, temporada: number, episodio: number) => 10_000_000 + serie * 1000 + temporada * 50 + episodio;

/** Whether an episode id exists in the panel. */
export function existeEpisodioGrande(t: TamanoPanelGrande, id: number): boolean {
  const resto = id - 10_000_000;
  const serie = Math.floor(resto / 1000);
  const temporada = Math.floor((resto % 1000) / 50);
  const episodio = resto % 50;
  if (resto < 0 || serie < 1 || serie > t.series) return false;
  const s = serieGrande(serie);
  return temporada >= 1 && temporada <= s.temporadas && episodio >= 1 && episodio <= s.episodios;
}

// ---- Answers ----

/**
 * A JSON array (or M3U text) written in slices of about 64 KB while it is sent: `linea(i)`
 * gives the i-th element already as text, `null` to skip it.
 */
export function cuerpoPorTrozos(n: number, linea: (i: number) => string | null, inicio = "[", separador = ",", fin = "]"): Readable {
  let i = 0;
  let primero = true;
  return new Readable({
    read() {
      if (i > n) return;
      const partes: string[] = i === 0 ? [inicio] : [];
      let largo = 0;
      while (i < n && largo < 64 * 1024) {
        const l = linea(i++);
        if (l === null) continue;
        if (!primero) partes.push(separador);
        partes.push(l);
        largo += l.length;
        primero = false;
      }
      if (i < n) return void this.push(Buffer.from(partes.join("")));
      partes.push(fin);
      i = n + 1;
      this.push(Buffer.from(partes.join("")));
      this.push(null);
    },
  });
}

export function canalGrandeJson(o: string, c: CanalMundo): string {
  return JSON.stringify({
    num: c.id,
    name: c.nombre,
    stream_type: "live",
    stream_id: c.id,
    stream_icon: `${o}/imagenes/logo/${c.id}.png`,
    epg_channel_id: `grande${c.id}.tv`,
    added: "1700000000",
    category_id: c.categoriaId,
    custom_sid: "",
    tv_archive: c.archivoDias > 0 ? 1 : 0,
    tv_archive_duration: c.archivoDias,
    direct_source: "",
  });
}

export function peliculaGrandeJson(o: string, i: number): string {
  const p = peliculaGrande(i);
  return JSON.stringify({
    num: i + 1,
    name: p.nombre,
    stream_type: "movie",
    stream_id: p.id,
    stream_icon: `${o}/imagenes/poster/pelicula/${p.id}.png`,
    rating: String(5 + (p.id % 50) / 10),
    rating_5based: 2.5 + (p.id % 25) / 10,
    added: String(1600000000 + i * 600),
    category_id: p.categoriaId,
    container_extension: p.extension,
    custom_sid: "",
    direct_source: "",
  });
}

export function serieGrandeJson(o: string, id: number): string {
  const s = serieGrande(id);
  return JSON.stringify({
    num: id,
    name: s.nombre,
    series_id: id,
    cover: `${o}/imagenes/poster/serie/${id}.png`,
    plot: `Una serie de la categoría ${CATEGORIAS_SERIES_GRANDE.find((c) => c.id === s.categoriaId)!.nombre.toLowerCase()}.`,
    cast: "",
    director: "",
    genre: "Drama",
    releaseDate: `${1990 + (id % 35)}-01-01`,
    last_modified: "1700000000",
    rating: "7",
    rating_5based: 3.5,
    backdrop_path: [],
    youtube_trailer: "",
    episode_run_time: "45",
    category_id: s.categoriaId,
    tmdb_id: "",
  });
}

/** "get_series_info" of a series of the panel, or null for an id it does not have. */
export function infoSerieGrande(o: string, t: TamanoPanelGrande, id: number): unknown {
  if (!Number.isInteger(id) || id < 1 || id > t.series) return null;
  const s = serieGrande(id);
  const episodios: Record<string, unknown[]> = {};
  for (let te = 1; te <= s.temporadas; te++)
    episodios[String(te)] = Array.from({ length: s.episodios }, (_, k) => ({
      id: String(idEpisodioGrande(id, te, k + 1)),
      episode_num: k + 1,
      title: `${s.nombre} ${te}x${String(k + 1).padStart(2, "0")}`,
      container_extension: "mp4",
      info: { duration_secs: 60, duration: "00:01:00", plot: "" },
      custom_sid: "",
      added: "1700000000",
      season: te,
      direct_source: "",
    }));
  return {
    seasons: Array.from({ length: s.temporadas }, (_, k) => ({ season_number: k + 1, name: `Temporada ${k + 1}`, episode_count: s.episodios })),
    info: { name: s.nombre, cover: `${o}/imagenes/poster/serie/${id}.png`, plot: "", category_id: s.categoriaId, tmdb_id: "" },
    episodes: episodios,
  };
}

const nombreDe = (lista: { id: string; nombre: string }[]) => {
  const m = new Map(lista.map((c) => [c.id, c.nombre]));
  return (id: string) => m.get(id) ?? "";
};
const nombreVivo = nombreDe(CATEGORIAS_VIVO_GRANDE);
const nombrePelicula = nombreDe(CATEGORIAS_PELICULAS_GRANDE);

/**
 * The panel's m3u_plus playlist: the live channels, then the films, as real panels list
 * them. Episodes are left out (a real panel would list some 700 000 of them): the program
 * keeps only live entries, and series reach it through "get_series_info".
 */
export function listaM3uGrande(o: string, p: PanelGrande, salida: "m3u8" | "ts"): Readable {
  const cred = `${encodeURIComponent(p.cuenta.usuario)}/${encodeURIComponent(p.cuenta.contrasena)}`;
  const { canales, peliculas } = p.tamano;
  return cuerpoPorTrozos(
    canales + peliculas,
    (i) => {
      if (i < canales) {
        const c = canalGrande(i + 1);
        const ext = salida === "ts" || c.formato === "ts" ? "ts" : "m3u8";
        return `#EXTINF:-1 tvg-id="grande${c.id}.tv" tvg-name="${c.nombre}" tvg-logo="${o}/imagenes/logo/${c.id}.png" group-title="${nombreVivo(c.categoriaId)}",${c.nombre}\n${o}/live/${cred}/${c.id}.${ext}\n`;
      }
      const f = peliculaGrande(i - canales);
      return `#EXTINF:-1 tvg-id="" tvg-name="${f.nombre}" tvg-logo="${o}/imagenes/poster/pelicula/${f.id}.png" group-title="Películas | ${nombrePelicula(f.categoriaId)}",${f.nombre}\n${o}/movie/${cred}/${f.id}.${f.extension}\n`;
    },
    "#EXTM3U\n",
    "",
    "",
  );
}
