// What plays: every playback request of the page is built here, one builder per kind of
// item, and the id of a request's item is read back here. The item id tells the kind (the
// resume history keys films and episodes per panel account by it), so the ids are written
// and read in one place.
import type {
  Canal,
  CanalMostrado,
  CredencialesXtream,
  ElementoVisible,
  Episodio,
  Pelicula,
  Programa,
  Reproduccion,
  Serie,
} from "./tipos";
import { urlEpisodio, urlPelicula } from "./xtream";

/** The kinds of playable item and what their ids carry. */
export type ItemReproducible =
  /** A live channel: its own id (a playlist's id may be any text). */
  | { tipo: "canal"; canal: string }
  /** A film of the panel: "vod-" and the film id. */
  | { tipo: "pelicula"; pelicula: string }
  /** An episode of the panel: "episodio-" and the episode id. */
  | { tipo: "episodio"; episodio: string }
  /** A catch-up programme: "diferido-", the channel id, "-" and the start in ms. */
  | { tipo: "diferido"; canal: string; inicio: number }
  /** An AllDebrid file: "alldebrid-" and the direct link. */
  | { tipo: "alldebrid"; enlace: string };

export type TipoItem = ItemReproducible["tipo"];

const PREFIJO_PELICULA = "vod-";
const PREFIJO_EPISODIO = "episodio-";
const PREFIJO_DIFERIDO = "diferido-";
const PREFIJO_ALLDEBRID = "alldebrid-";

/** The id of an item. */
export function idDeItem(item: ItemReproducible): string {
  switch (item.tipo) {
    case "canal":
      return item.canal;
    case "pelicula":
      return PREFIJO_PELICULA + item.pelicula;
    case "episodio":
      return PREFIJO_EPISODIO + item.episodio;
    case "diferido":
      return `${PREFIJO_DIFERIDO}${item.canal}-${item.inicio}`;
    case "alldebrid":
      return PREFIJO_ALLDEBRID + item.enlace;
  }
}

// The start is the whole number after the last "-": a channel id may hold "-" itself.
const DIFERIDO = /^diferido-(.*)-(\d+)$/;

/**
 * The kind of item an id names. An id with none of the prefixes, or a "diferido-" id without
 * its start, is a live channel's own id.
 */
export function leerIdItem(id: string): ItemReproducible {
  if (id.startsWith(PREFIJO_PELICULA))
    return { tipo: "pelicula", pelicula: id.slice(PREFIJO_PELICULA.length) };
  if (id.startsWith(PREFIJO_EPISODIO))
    return { tipo: "episodio", episodio: id.slice(PREFIJO_EPISODIO.length) };
  if (id.startsWith(PREFIJO_ALLDEBRID))
    return { tipo: "alldebrid", enlace: id.slice(PREFIJO_ALLDEBRID.length) };
  const d = DIFERIDO.exec(id);
  if (d) return { tipo: "diferido", canal: d[1], inicio: Number(d[2]) };
  return { tipo: "canal", canal: id };
}

/** A live channel chosen, typed by number or zapped to: its displayed name and category. */
export function reproduccionCanal(c: CanalMostrado): Reproduccion {
  return {
    tipo: "vivo",
    canal: { id: c.id, nombre: c.nombreMostrado, logo: c.logo, grupo: c.grupoMostrado, url: c.url },
  };
}

/** A film; null without credentials. `nombreCategoria` null (hidden or unknown): "Películas". */
export function reproduccionPelicula(
  pelicula: ElementoVisible<Pelicula>,
  credenciales: CredencialesXtream | null,
  nombreCategoria: string | null,
): Reproduccion | null {
  if (!credenciales) return null;
  return {
    tipo: "vod",
    canal: {
      id: idDeItem({ tipo: "pelicula", pelicula: pelicula.id }),
      nombre: pelicula.nombreMostrado,
      logo: pelicula.poster,
      grupo: nombreCategoria ?? "Películas",
      url: urlPelicula(credenciales, pelicula),
    },
  };
}

/** An episode of the open series; null without credentials or without an open series. */
export function reproduccionEpisodio(
  episodio: Episodio,
  serie: ElementoVisible<Serie> | null,
  credenciales: CredencialesXtream | null,
): Reproduccion | null {
  if (!credenciales || !serie) return null;
  const nombre = episodio.titulo.startsWith(serie.nombreMostrado)
    ? episodio.titulo
    : `${serie.nombreMostrado} · ${episodio.titulo}`;
  return {
    tipo: "vod",
    canal: {
      id: idDeItem({ tipo: "episodio", episodio: episodio.id }),
      nombre,
      logo: serie.poster,
      grupo: serie.nombreMostrado,
      url: urlEpisodio(credenciales, episodio),
    },
  };
}

/**
 * A catch-up programme of the live item being played, at its catch-up address (the guide's
 * `urlDiferido`): the live record keeps its logo and category.
 */
export function reproduccionDiferida(vivo: Canal, p: Programa, url: string): Reproduccion {
  return {
    tipo: "vod",
    canal: {
      ...vivo,
      id: idDeItem({ tipo: "diferido", canal: vivo.id, inicio: p.inicio.getTime() }),
      nombre: `${p.titulo} · ${vivo.nombre}`,
      url,
    },
  };
}

const GRUPO_ALLDEBRID = "AllDebrid";

/** The channel-shaped record of an AllDebrid file at its direct link. */
export function itemAllDebrid(nombre: string, enlace: string, logo: string | null = null): Canal {
  return {
    id: idDeItem({ tipo: "alldebrid", enlace }),
    nombre,
    logo,
    grupo: GRUPO_ALLDEBRID,
    url: enlace,
  };
}

/** An AllDebrid file chosen on its screen (its record from `itemAllDebrid`, maybe with a poster). */
export function reproduccionAllDebrid(item: Canal): Reproduccion {
  return { tipo: "vod", canal: item };
}
