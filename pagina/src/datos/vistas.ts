// Rules that turn a list and its configuration into what the screens show. Channel ids
// are not unique within a list (the same address may appear twice): every rule here keeps
// all channels of an id.
import { categoriasPropias, propio, type TipoCatalogo } from "./configuracion";
import { esDirecto } from "./m3u";
import {
  CLAVE_FAVORITOS,
  CLAVE_RECIENTES,
  PREFIJO_PROPIA,
  conClaveDeFila,
  type Canal,
  type CanalVisible,
  type CategoriaCatalogoVisible,
  type ConfigLista,
  type ElementoCategoria,
  type ElementoVisible,
  type GrupoCanales,
  type Pelicula,
  type Serie,
} from "./tipos";
import { agruparCatalogo } from "./xtream";

export const NOMBRE_RECIENTES_VIVO = "🕒 Vistos hace poco";
export const NOMBRE_RECIENTES_CATALOGO = "🕒 Vistas hace poco";
export const NOMBRE_FAVORITOS = "★ Favoritos";

// Channel arrays are replaced only by a download, so the live filter (which parses every
// address) runs once per array.
const soloDirectos = new WeakMap<readonly Canal[], readonly Canal[]>();

function directos(canales: readonly Canal[]): readonly Canal[] {
  let r = soloDirectos.get(canales);
  if (!r) {
    const filtrados = canales.filter((c) => esDirecto(c.url));
    r = filtrados.length === canales.length ? canales : filtrados;
    soloDirectos.set(canales, r);
  }
  return r;
}

/** Records that every channel of `canales` is live (the store reader checked them one by one). */
export function marcarDirectos(canales: readonly Canal[]): void {
  soloDirectos.set(canales, canales);
}

/**
 * Looks keys up in one of the user's records (names, moves). An empty one answers without
 * looking: with 100 000 channels and no renames, three lookups per channel by a key that is
 * not yet an interned text cost tens of milliseconds in WebKit's engine.
 */
function buscador<T>(registro: Record<string, T>): (clave: string) => T | undefined {
  return Object.keys(registro).length ? (clave) => propio(registro, clave) : () => undefined;
}

/** The live channels with the user's names, moves, favourites and hidden marks. */
export function vistaCanales(
  canales: readonly Canal[],
  config: ConfigLista,
  incluirOcultos: boolean,
): CanalVisible[] {
  const ocultos = new Set(config.canalesOcultos);
  const favoritos = new Set(config.favoritos);
  const grupoDe = buscador(config.grupoDeCanal);
  const nombreDeGrupo = buscador(config.nombresGrupos);
  const nombreDe = buscador(config.nombresCanales);
  const vista: CanalVisible[] = [];
  for (const c of directos(canales)) {
    const oculto = ocultos.has(c.id);
    if (oculto && !incluirOcultos) continue;
    const grupoClave = grupoDe(c.id) ?? c.grupo;
    vista.push({
      ...c,
      grupoClave,
      grupoMostrado: nombreDeGrupo(grupoClave) ?? grupoClave,
      nombreMostrado: nombreDe(c.id) ?? c.nombre,
      favorito: favoritos.has(c.id),
      oculto,
    });
  }
  return vista;
}

/**
 * Groups a channel view by category: first the user's order, then the other categories
 * in order of first appearance.
 */
export function agruparCanales(
  vista: readonly CanalVisible[],
  config: ConfigLista,
  incluirGruposOcultos: boolean,
): GrupoCanales[] {
  const ocultos = new Set(config.gruposOcultos);
  const grupos = new Map<string, GrupoCanales>();
  for (const c of vista) {
    if (!incluirGruposOcultos && ocultos.has(c.grupoClave)) continue;
    let g = grupos.get(c.grupoClave);
    if (!g) {
      g = { clave: c.grupoClave, nombreMostrado: c.grupoMostrado, canales: [] };
      grupos.set(c.grupoClave, g);
    }
    g.canales.push(c);
  }
  const ordenados: GrupoCanales[] = [];
  for (const clave of config.ordenGrupos) {
    const g = grupos.get(clave);
    if (g) {
      ordenados.push(g);
      grupos.delete(clave);
    }
  }
  return [...ordenados, ...grupos.values()];
}

/** What the live column shows: recents, favourites, own categories, then the categories. */
export function categoriasEnVivo(canales: readonly Canal[], config: ConfigLista): GrupoCanales[] {
  const gruposOcultos = new Set(config.gruposOcultos);
  const pozo = vistaCanales(canales, config, false).filter((c) => !gruposOcultos.has(c.grupoClave));
  const especiales: GrupoCanales[] = [];

  const porId = new Map<string, CanalVisible[]>();
  for (const c of pozo) {
    const lista = porId.get(c.id);
    if (lista) lista.push(c);
    else porId.set(c.id, [c]);
  }
  const recientes = [...new Set(config.canalesRecientes)].flatMap((id) => porId.get(id) ?? []);
  if (recientes.length)
    especiales.push({
      clave: CLAVE_RECIENTES,
      nombreMostrado: NOMBRE_RECIENTES_VIVO,
      canales: recientes,
    });

  const favoritos = pozo.filter((c) => c.favorito);
  if (favoritos.length)
    especiales.push({
      clave: CLAVE_FAVORITOS,
      nombreMostrado: NOMBRE_FAVORITOS,
      canales: favoritos,
    });

  for (const [nombre, ids] of categoriasPropias(config)) {
    const suyos = new Set(ids);
    const propios = pozo.filter((c) => suyos.has(c.id));
    if (propios.length)
      especiales.push({ clave: PREFIJO_PROPIA + nombre, nombreMostrado: nombre, canales: propios });
  }
  return [...especiales, ...agruparCanales(pozo, config, true).map(conClaveDeFila)];
}

// ---- Films and series ----

const MIEMBROS = {
  peliculas: {
    ocultos: "peliculasOcultas",
    nombres: "nombresPeliculas",
    categoriasOcultas: "categoriasVodOcultas",
    nombresCategorias: "nombresCategoriasVod",
    recientes: "peliculasRecientes",
  },
  series: {
    ocultos: "seriesOcultas",
    nombres: "nombresSeries",
    categoriasOcultas: "categoriasSeriesOcultas",
    nombresCategorias: "nombresCategoriasSeries",
    recientes: "seriesRecientes",
  },
} as const;

/** Films or series with the user's names and hidden marks. */
export function vistaCatalogo<T extends Pelicula | Serie>(
  items: readonly T[],
  tipo: TipoCatalogo,
  config: ConfigLista,
  incluirOcultos: boolean,
): ElementoVisible<T>[] {
  const m = MIEMBROS[tipo];
  const ocultos = new Set(config[m.ocultos]);
  const nombres = config[m.nombres];
  const vista: ElementoVisible<T>[] = [];
  for (const item of items) {
    const oculta = ocultos.has(item.id);
    if (oculta && !incluirOcultos) continue;
    vista.push({ ...item, nombreMostrado: propio(nombres, item.id) ?? item.nombre, oculta });
  }
  return vista;
}

/** The categories of a catalogue view, by name, with the user's names and hidden marks. */
export function categoriasCatalogo<T extends { categoriaId: string }>(
  vista: readonly T[],
  nombresCategorias: Record<string, string>,
  tipo: TipoCatalogo,
  config: ConfigLista,
  incluirOcultas: boolean,
): CategoriaCatalogoVisible<T>[] {
  const m = MIEMBROS[tipo];
  const ocultas = new Set(config[m.categoriasOcultas]);
  const nombres = config[m.nombresCategorias];
  const categorias: CategoriaCatalogoVisible<T>[] = [];
  for (const g of agruparCatalogo(vista, nombresCategorias)) {
    const oculta = ocultas.has(g.clave);
    if (oculta && !incluirOcultas) continue;
    categorias.push({ ...g, nombreMostrado: propio(nombres, g.clave) ?? g.nombre, oculta });
  }
  return categorias;
}

/**
 * The recents category put before a catalogue's categories: the recent ids, in recents
 * order, found among the items shown (`visibles`); null when none is found.
 */
export function categoriaRecientes<T extends { id: string }>(
  visibles: readonly T[],
  tipo: TipoCatalogo,
  config: ConfigLista,
): CategoriaCatalogoVisible<T> | null {
  const porId = new Map<string, T>();
  for (const item of visibles) if (!porId.has(item.id)) porId.set(item.id, item);
  const items = config[MIEMBROS[tipo].recientes].flatMap((id) => porId.get(id) ?? []);
  if (!items.length) return null;
  const nombre = NOMBRE_RECIENTES_CATALOGO;
  return { clave: CLAVE_RECIENTES, nombre, nombreMostrado: nombre, oculta: false, items };
}

/** Rows of a category column. */
export function elementosDeCategorias(
  categorias: readonly {
    clave: string;
    nombreMostrado: string;
    items?: unknown[];
    canales?: unknown[];
  }[],
): ElementoCategoria[] {
  return categorias.map((c) => ({
    clave: c.clave,
    nombre: c.nombreMostrado,
    cantidad: (c.items ?? c.canales ?? []).length,
  }));
}
