// What the film and series sections show, as pure rules: display categories with the
// recents first, the per-category filter, paging and the texts of each section.
import type { TipoCatalogo } from "../../datos/configuracion";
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

/** A search term as compared: trimmed and lower-cased with the locale's rules. */
export function normalizarTermino(termino: string): string {
  return termino.trim().toLocaleLowerCase();
}

/** The items whose shown name contains the term; all of them for a blank term. */
export function filtrarPorNombre<T extends { nombreMostrado: string }>(
  items: readonly T[],
  termino: string,
  limite = Infinity,
): T[] {
  const t = normalizarTermino(termino);
  if (!t) return limite === Infinity ? [...items] : items.slice(0, limite);
  const r: T[] = [];
  for (const item of items) {
    if (r.length >= limite) break;
    if (item.nombreMostrado.toLocaleLowerCase().includes(t)) r.push(item);
  }
  return r;
}

export type ElementoCatalogo = ElementoVisible<Pelicula> | ElementoVisible<Serie>;

/** The categories a section's column lists: the recents first when any is still shown. */
export function categoriasDeSeccion(
  tipo: TipoCatalogo,
  catalogo: EstadoCatalogo<Pelicula> | EstadoCatalogo<Serie>,
  config: ConfigLista,
): CategoriaCatalogoVisible<ElementoCatalogo>[] {
  const vista: ElementoCatalogo[] = vistaCatalogo<Pelicula | Serie>(
    catalogo.items,
    tipo,
    config,
    false,
  );
  const categorias = categoriasCatalogo(vista, catalogo.nombresCategorias, tipo, config, false).map(
    conClaveDeFila,
  );
  const visibles = categorias.flatMap((c) => c.items);
  const recientes = categoriaRecientes(visibles, tipo, config);
  return recientes ? [recientes, ...categorias] : categorias;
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
