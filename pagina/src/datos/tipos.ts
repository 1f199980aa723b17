// Records shared by the data layer and the screens: the lists state, channels, the per-list
// configuration, the catalogue of an Xtream panel and the playback request.
import type { DiferidoM3U } from "./diferido-m3u";

/** Account of an Xtream-style panel, as the user typed it (normalised only when addresses are built). */
export interface CredencialesXtream {
  servidor: string;
  usuario: string;
  contrasena: string;
}

export type OrigenLista =
  { tipo: "m3u_url"; url: string } | { tipo: "xtream"; credenciales: CredencialesXtream };

/** One live channel of a playlist. Two entries with the same address share the same id. */
export interface Canal {
  id: string;
  nombre: string;
  logo: string | null;
  grupo: string;
  url: string;
  /** The playlist's "tvg-id", when it gave one (never empty). */
  tvgId?: string;
  /** How the playlist says this channel's archive is reached, when it says so. */
  diferido?: DiferidoM3U;
}

/**
 * A channel with the user's names, moves and hidden mark applied, as the live screen shows
 * it. The favourite mark is not part of it: the live screen reads favourites from a set, so
 * that marking one does not rebuild 100 000 records.
 */
export interface CanalMostrado extends Canal {
  grupoClave: string;
  grupoMostrado: string;
  nombreMostrado: string;
  oculto: boolean;
}

/** A channel as the settings and the search show it: also with its favourite mark. */
export interface CanalVisible extends CanalMostrado {
  favorito: boolean;
}

/** A category of channels: of the live screen (`CanalMostrado`) or of the settings. */
export interface GrupoCanales<C extends CanalMostrado = CanalVisible> {
  clave: string;
  nombreMostrado: string;
  canales: C[];
}

export type PoliticaRefresco = "cadaVez" | "diario" | "cada2Dias" | "manual";

export const POLITICAS_REFRESCO: readonly PoliticaRefresco[] = [
  "cadaVez",
  "diario",
  "cada2Dias",
  "manual",
];

/** Per-list customisation, refresh policy and recents. Every member is present after loading. */
export interface ConfigLista {
  gruposOcultos: string[];
  canalesOcultos: string[];
  nombresGrupos: Record<string, string>;
  nombresCanales: Record<string, string>;
  grupoDeCanal: Record<string, string>;
  favoritos: string[];
  ordenGrupos: string[];
  categoriasVodOcultas: string[];
  nombresCategoriasVod: Record<string, string>;
  peliculasOcultas: string[];
  nombresPeliculas: Record<string, string>;
  categoriasSeriesOcultas: string[];
  nombresCategoriasSeries: Record<string, string>;
  seriesOcultas: string[];
  nombresSeries: Record<string, string>;
  refrescoAutomatico: PoliticaRefresco;
  misCategorias: Record<string, string[]>;
  /**
   * Names of the own categories in creation order. JavaScript lists object members that
   * look like whole numbers first, so `misCategorias` alone cannot keep the order of a
   * category named "2024"; read the order with `nombresCategoriasPropias`. Older versions
   * keep this member untouched and may add names to `misCategorias` without it.
   */
  ordenMisCategorias: string[];
  canalesRecientes: string[];
  peliculasRecientes: string[];
  seriesRecientes: string[];
}

/** A fresh default configuration (new arrays and objects each call). */
export function configPorDefecto(): ConfigLista {
  return {
    gruposOcultos: [],
    canalesOcultos: [],
    nombresGrupos: {},
    nombresCanales: {},
    grupoDeCanal: {},
    favoritos: [],
    ordenGrupos: [],
    categoriasVodOcultas: [],
    nombresCategoriasVod: {},
    peliculasOcultas: [],
    nombresPeliculas: {},
    categoriasSeriesOcultas: [],
    nombresCategoriasSeries: {},
    seriesOcultas: [],
    nombresSeries: {},
    refrescoAutomatico: "cada2Dias",
    misCategorias: {},
    ordenMisCategorias: [],
    canalesRecientes: [],
    peliculasRecientes: [],
    seriesRecientes: [],
  };
}

/** A list the user added. `canales` lives in memory and in the channels store only. */
export interface Lista {
  id: string;
  nombre: string;
  origen: OrigenLista;
  canales: Canal[];
  /** ISO 8601 UTC with milliseconds. */
  creadaEn: string;
  /** ISO 8601 UTC with milliseconds: last successful download of the channels. */
  actualizadaEn: string;
  /** The web panel's identifier of this list, as the panel returned it; absent until known. */
  panelId?: IdPanel;
}

/** Identifier of a list entry on the web panel, kept as the backend wrote it. */
export type IdPanel = string | number;

/** Origin data of a web panel list entry: `{ url }` for "m3u_url", the credentials for "xtream". */
export type DatosOrigenPanel = { url: string } | CredencialesXtream;

/** A list saved on the web panel for this device (decrypted). */
export interface ListaPanel {
  id: IdPanel | null;
  tipo: "m3u_url" | "xtream";
  nombre: string;
  datos: DatosOrigenPanel;
}

export interface EntradaLista {
  lista: Lista;
  config: ConfigLista;
}

/** The lists and the active one. `listas` keeps insertion order, the order lists are shown in. */
export interface EstadoListas {
  listaActivaId: string | null;
  listas: Record<string, EntradaLista>;
}

// ---- Catalogue of an Xtream panel (in memory only) ----

export interface Pelicula {
  id: string;
  nombre: string;
  poster: string | null;
  categoriaId: string;
  extension: string;
}

export interface Serie {
  id: string;
  nombre: string;
  poster: string | null;
  categoriaId: string;
  plot: string;
  tmdbId: number | null;
}

export interface Episodio {
  id: string;
  numero: number;
  titulo: string;
  extension: string;
}

export interface Temporada {
  numero: number;
  nombre: string;
  episodios: Episodio[];
}

export interface DetalleSerie extends Serie {
  temporadas: Temporada[];
}

/** Display form of a film or series. */
export type ElementoVisible<T extends Pelicula | Serie> = T & {
  nombreMostrado: string;
  oculta: boolean;
};

export interface EstadoCatalogo<T extends Pelicula | Serie = Pelicula | Serie> {
  items: T[];
  nombresCategorias: Record<string, string>;
  cargando: boolean;
  cargado: boolean;
  error: string | null;
}

export interface CategoriaCatalogo<T = Pelicula | Serie> {
  clave: string;
  nombre: string;
  items: T[];
}

/** Display form of a film or series category. */
export interface CategoriaCatalogoVisible<T = Pelicula | Serie> extends CategoriaCatalogo<T> {
  nombreMostrado: string;
  oculta: boolean;
}

/** One row of a category column. */
export interface ElementoCategoria {
  clave: string;
  nombre: string;
  cantidad: number;
}

export interface InfoCuenta {
  cargando: boolean;
  expiracion: Date | null;
  error: string | null;
}

/** Programme guide entry. */
export interface Programa {
  inicio: Date;
  fin: Date;
  titulo: string;
  descripcion: string;
}

// ---- Playback request ----

/**
 * What the player shows. `canal.id` tells the kind of item (a live channel, a film, an
 * episode, a catch-up programme, an AllDebrid file): requests are built, and their ids read
 * back, only by `reproducciones.ts`.
 */
export interface Reproduccion {
  canal: Canal;
  tipo: "vivo" | "vod";
}

// ---- Special category keys ----

export const CLAVE_RECIENTES = "__recientes__";
export const CLAVE_FAVORITOS = "__favoritos__";
export const PREFIJO_PROPIA = "__propia__:";

/**
 * Where an ordinary category (a playlist group, a panel category id) sits in a category
 * column whose own key begins like the special ones: a playlist may well name a group
 * "__favoritos__". The special keys all begin with "__" and never with this prefix, so
 * the rows' keys never meet. Only the rows use it: the stored settings keep the category's
 * own key.
 */
const PREFIJO_ORDINARIA = "__categoria__:";

/** The key of an ordinary category's row in a category column (see `PREFIJO_ORDINARIA`). */
export function claveDeFila(clave: string): string {
  return clave.startsWith("__") ? PREFIJO_ORDINARIA + clave : clave;
}

/** The same category with its row's key; itself when the key needs no change. */
export function conClaveDeFila<T extends { clave: string }>(categoria: T): T {
  const fila = claveDeFila(categoria.clave);
  return fila === categoria.clave ? categoria : { ...categoria, clave: fila };
}
