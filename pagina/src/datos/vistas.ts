// Rules that turn a list and its configuration into what the screens show. Channel ids
// are not unique within a list (the same address may appear twice): every rule here keeps
// all channels of an id.
import { propio, type TipoCatalogo } from "./configuracion";
import { canalesDirectos } from "./m3u";
import {
  CLAVE_RECIENTES,
  type Canal,
  type CanalMostrado,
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

/**
 * Looks keys up in one of the user's records (names, moves). An empty one answers without
 * looking: with 100 000 channels and no renames, three lookups per channel by a key that is
 * not yet an interned text cost tens of milliseconds in WebKit's engine.
 */
function buscador<T>(registro: Record<string, T>): (clave: string) => T | undefined {
  return Object.keys(registro).length ? (clave) => propio(registro, clave) : () => undefined;
}

/** What the channel view reads of a list's configuration. */
export type AjustesVista = Pick<
  ConfigLista,
  "canalesOcultos" | "grupoDeCanal" | "nombresGrupos" | "nombresCanales"
>;

/**
 * The live channels with the user's names, moves and hidden marks, and their favourite marks
 * when `favoritos` is given.
 */
function construirVista(
  canales: readonly Canal[],
  ajustes: AjustesVista,
  incluirOcultos: boolean,
  favoritos: ReadonlySet<string> | null,
): CanalMostrado[] | CanalVisible[] {
  const ocultos = new Set(ajustes.canalesOcultos);
  const grupoDe = buscador(ajustes.grupoDeCanal);
  const nombreDeGrupo = buscador(ajustes.nombresGrupos);
  const nombreDe = buscador(ajustes.nombresCanales);
  const vista: (CanalMostrado | CanalVisible)[] = [];
  for (const c of canalesDirectos(canales)) {
    const oculto = ocultos.has(c.id);
    if (oculto && !incluirOcultos) continue;
    const grupoClave = grupoDe(c.id) ?? c.grupo;
    const grupoMostrado = nombreDeGrupo(grupoClave) ?? grupoClave;
    const nombreMostrado = nombreDe(c.id) ?? c.nombre;
    vista.push(
      favoritos
        ? { ...c, grupoClave, grupoMostrado, nombreMostrado, favorito: favoritos.has(c.id), oculto }
        : { ...c, grupoClave, grupoMostrado, nombreMostrado, oculto },
    );
  }
  return vista;
}

/**
 * The live channels with the user's names, moves and hidden marks, without favourite marks
 * (the live screen reads them from a set).
 */
export function canalesMostrados(
  canales: readonly Canal[],
  ajustes: AjustesVista,
  incluirOcultos: boolean,
): CanalMostrado[] {
  return construirVista(canales, ajustes, incluirOcultos, null);
}

/** The live channels with the user's names, moves, favourites and hidden marks. */
export function vistaCanales(
  canales: readonly Canal[],
  config: AjustesVista & Pick<ConfigLista, "favoritos">,
  incluirOcultos: boolean,
): CanalVisible[] {
  return construirVista(
    canales,
    config,
    incluirOcultos,
    new Set(config.favoritos),
  ) as CanalVisible[];
}

/**
 * Groups a channel view by category: first the user's order, then the other categories
 * in order of first appearance.
 */
export function agruparCanales<C extends CanalMostrado>(
  vista: readonly C[],
  config: Pick<ConfigLista, "gruposOcultos" | "ordenGrupos">,
  incluirGruposOcultos: boolean,
): GrupoCanales<C>[] {
  const ocultos = new Set(config.gruposOcultos);
  const grupos = new Map<string, GrupoCanales<C>>();
  for (const c of vista) {
    if (!incluirGruposOcultos && ocultos.has(c.grupoClave)) continue;
    let g = grupos.get(c.grupoClave);
    if (!g) {
      g = { clave: c.grupoClave, nombreMostrado: c.grupoMostrado, canales: [] };
      grupos.set(c.grupoClave, g);
    }
    g.canales.push(c);
  }
  const ordenados: GrupoCanales<C>[] = [];
  for (const clave of config.ordenGrupos) {
    const g = grupos.get(clave);
    if (g) {
      ordenados.push(g);
      grupos.delete(clave);
    }
  }
  return [...ordenados, ...grupos.values()];
}

// The live column's categories (recents, favourites, own categories, then these) are built
// by datos/en-vivo.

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
