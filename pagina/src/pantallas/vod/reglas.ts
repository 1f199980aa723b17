// What the film and series sections show, as pure rules: display categories with the
// recents first, the per-category filter, paging and the texts of each section.
import type { TipoCatalogo } from "../../datos/configuracion";
import { buscarPorNombre } from "../../datos/indice-nombres";
import { categoriaRecientes, categoriasCatalogo, vistaCatalogo } from "../../datos/vistas";
import {
  conClaveDeFila,
  type CategoriaCatalogoVisible,
  type ConfigLista,
  type ElementoVisible,
  type EstadoCatalogo,
  type Pelicula,
  type Serie,
} from "../../datos/tipos";

export const TAMANO_PAGINA = 60;
export const MARGEN_PAGINA_PX = 600;

export const TEXTOS = {
  peliculas: {
    cargando: "Cargando películas…",
    buscar: "Buscar película…",
    vacia: "Esta categoría no tiene películas.",
    ninguna: (t: string) => `Ninguna película coincide con «${t}».`,
    grupoPorDefecto: "Películas",
  },
  series: {
    cargando: "Cargando series…",
    buscar: "Buscar serie…",
    vacia: "Esta categoría no tiene series.",
    ninguna: (t: string) => `Ninguna serie coincide con «${t}».`,
    grupoPorDefecto: "Series",
  },
} as const;

export { normalizarTermino } from "../../datos/indice-nombres";

/**
 * The items whose shown name contains the term; all of them for a blank term. A category's
 * items are one array while its catalogue and configuration stay, so its index is made on
 * the first letter and each later letter is one substring search.
 */
export const filtrarPorNombre = buscarPorNombre;

export type ElementoCatalogo = ElementoVisible<Pelicula> | ElementoVisible<Serie>;

/** The members of a list's configuration that a section's view reads, apart from its recents. */
const MIEMBROS_VISTA = {
  peliculas: [
    "peliculasOcultas",
    "nombresPeliculas",
    "categoriasVodOcultas",
    "nombresCategoriasVod",
  ],
  series: ["seriesOcultas", "nombresSeries", "categoriasSeriesOcultas", "nombresCategoriasSeries"],
} as const satisfies Record<TipoCatalogo, readonly (keyof ConfigLista)[]>;
const MIEMBRO_RECIENTES = { peliculas: "peliculasRecientes", series: "seriesRecientes" } as const;

/** A section's view of its catalogue, with what it was made from. */
interface Seccion {
  tipo: TipoCatalogo;
  nombresCategorias: Record<string, string>;
  miembros: unknown[];
  /** Every item not hidden, hidden categories included (what the global search looks in). */
  vista: ElementoCatalogo[];
  /** The panel's categories as shown, without the recents. */
  categorias: CategoriaCatalogoVisible<ElementoCatalogo>[];
  recientes: {
    de: readonly string[];
    categorias: CategoriaCatalogoVisible<ElementoCatalogo>[];
  } | null;
}

// One view per catalogue array (a load replaces the array, never changes it), made again only
// when one of the configuration members it reads changes: with 150 000 films, making it takes
// a long task, and every opening of the section would otherwise pay for it.
const secciones = new WeakMap<readonly (Pelicula | Serie)[], Seccion>();

/** Items made into the view per step of `prepararSeccion`. */
const POR_PASO = 20000;

/**
 * Makes a section's view if it is not made yet for this catalogue and configuration, a
 * slice of items per step (yielding between them), so that it can be made ahead in short
 * tasks; the view is the same as made at once.
 */
function* prepararSeccion(
  tipo: TipoCatalogo,
  catalogo: EstadoCatalogo<Pelicula> | EstadoCatalogo<Serie>,
  config: ConfigLista,
): Generator<void, Seccion, void> {
  const miembros = MIEMBROS_VISTA[tipo].map((k) => config[k]);
  const previa = secciones.get(catalogo.items);
  if (
    previa &&
    previa.tipo === tipo &&
    previa.nombresCategorias === catalogo.nombresCategorias &&
    miembros.every((m, i) => m === previa.miembros[i])
  )
    return previa;
  const vista: ElementoCatalogo[] = [];
  for (let desde = 0; desde < catalogo.items.length; desde += POR_PASO) {
    if (desde > 0) yield;
    const trozo = catalogo.items.slice(desde, desde + POR_PASO);
    for (const item of vistaCatalogo<Pelicula | Serie>(trozo, tipo, config, false))
      vista.push(item);
  }
  if (catalogo.items.length > POR_PASO) yield;
  const categorias = categoriasCatalogo(vista, catalogo.nombresCategorias, tipo, config, false).map(
    conClaveDeFila,
  );
  const nueva: Seccion = {
    tipo,
    nombresCategorias: catalogo.nombresCategorias,
    miembros,
    vista,
    categorias,
    recientes: null,
  };
  secciones.set(catalogo.items, nueva);
  return nueva;
}

function seccion(
  tipo: TipoCatalogo,
  catalogo: EstadoCatalogo<Pelicula> | EstadoCatalogo<Serie>,
  config: ConfigLista,
): Seccion {
  const pasos = prepararSeccion(tipo, catalogo, config);
  for (;;) {
    const r = pasos.next();
    if (r.done) return r.value;
  }
}

/** `vistaDeSeccion` made a slice per step, for making it ahead in short tasks. */
export function* prepararVistaDeSeccion(
  tipo: TipoCatalogo,
  catalogo: EstadoCatalogo<Pelicula> | EstadoCatalogo<Serie>,
  config: ConfigLista,
): Generator<void, ElementoCatalogo[], void> {
  return (yield* prepararSeccion(tipo, catalogo, config)).vista;
}

/** Every film or series not hidden, with the user's names, for the global search. */
export function vistaDeSeccion(
  tipo: "peliculas",
  catalogo: EstadoCatalogo<Pelicula>,
  config: ConfigLista,
): ElementoVisible<Pelicula>[];
export function vistaDeSeccion(
  tipo: "series",
  catalogo: EstadoCatalogo<Serie>,
  config: ConfigLista,
): ElementoVisible<Serie>[];
export function vistaDeSeccion(
  tipo: TipoCatalogo,
  catalogo: EstadoCatalogo<Pelicula> | EstadoCatalogo<Serie>,
  config: ConfigLista,
): ElementoCatalogo[] {
  return seccion(tipo, catalogo, config).vista;
}

/** The categories a section's column lists: the recents first when any is still shown. */
export function categoriasDeSeccion(
  tipo: TipoCatalogo,
  catalogo: EstadoCatalogo<Pelicula> | EstadoCatalogo<Serie>,
  config: ConfigLista,
): CategoriaCatalogoVisible<ElementoCatalogo>[] {
  const s = seccion(tipo, catalogo, config);
  const de = config[MIEMBRO_RECIENTES[tipo]];
  if (s.recientes?.de === de) return s.recientes.categorias;
  // Only the items of categories shown count as recents.
  const visibles = de.length ? s.categorias.flatMap((c) => c.items) : [];
  const recientes = categoriaRecientes(visibles, tipo, config);
  const categorias = recientes ? [recientes, ...s.categorias] : s.categorias;
  s.recientes = { de, categorias };
  return categorias;
}

/** The selected key if it is still listed, else the first category's (null with none). */
export function claveVigente(
  categorias: readonly { clave: string }[],
  seleccionada: string | null,
): string | null {
  if (seleccionada !== null && categorias.some((c) => c.clave === seleccionada))
    return seleccionada;
  return categorias[0]?.clave ?? null;
}

/** How many cards are shown after `paginas` pages, never more than there are. */
export function cartasVisibles(total: number, paginas: number): number {
  return Math.min(total, Math.max(1, paginas) * TAMANO_PAGINA);
}

/** Pages needed to draw the card at `indice` (one page when there is none, −1). */
export function paginasHasta(indice: number): number {
  return indice < 0 ? 1 : Math.floor(indice / TAMANO_PAGINA) + 1;
}

/** The mark a card shows when it has no image: the title's first character, or "?". */
export function inicialDe(titulo: string): string {
  const t = titulo.trim();
  return t ? [...t][0]!.toLocaleUpperCase() : "?";
}
