// Rules of the list settings hub and its sections: texts, counts and the rows the screens
// draw. Pure functions over the list's channels, catalogue and configuration.
import { type TipoCatalogo, type TipoReciente } from "../../datos/configuracion";
import {
  agruparCanales,
  categoriasCatalogo,
  vistaCanales,
  vistaCatalogo,
} from "../../datos/vistas";
import type {
  Canal,
  CanalVisible,
  ConfigLista,
  GrupoCanales,
  Pelicula,
  PoliticaRefresco,
  Serie,
} from "../../datos/tipos";

export type SeccionHub =
  | "hub"
  | "editar"
  | "categorias"
  | "misCategorias"
  | "canales"
  | "categoriasVod"
  | "categoriasSeries";

export const GUARDADO_SOLO = "Los cambios se guardan solos.";

// ---- Refresh card ----

export const POLITICAS: readonly { valor: PoliticaRefresco; etiqueta: string; ayuda: string }[] = [
  { valor: "cadaVez", etiqueta: "Cada vez", ayuda: "En cada arranque de la app." },
  { valor: "diario", etiqueta: "Cada día", ayuda: "Una vez al día, al abrir la app." },
  {
    valor: "cada2Dias",
    etiqueta: "Cada 2 días",
    ayuda: "Lo habitual: el proveedor no cambia la lista tan a menudo.",
  },
  {
    valor: "manual",
    etiqueta: "Solo a mano",
    ayuda: "No se actualiza sola; solo con el botón de aquí arriba.",
  },
];

/** The stored policy, or the default one when it is missing or unknown. */
export function politicaActual(config: Pick<ConfigLista, "refrescoAutomatico">) {
  return POLITICAS.find((p) => p.valor === config.refrescoAutomatico) ?? POLITICAS[2];
}

/** "Vuelve a descargar…", with " · última vez: 16 dic, 03:20" when the instant is readable. */
export function textoActualizar(actualizadaEn: string | undefined | null): string {
  const base = "Vuelve a descargar canales, películas y series del proveedor";
  const fecha = actualizadaEn ? new Date(actualizadaEn) : null;
  if (!fecha || Number.isNaN(fecha.getTime())) return base;
  const texto = fecha.toLocaleString("es-ES", {
    day: "numeric",
    month: "short",
    hour: "2-digit",
    minute: "2-digit",
  });
  return `${base} · última vez: ${texto}`;
}

// ---- Recents card ----

export const VACIAR: readonly { tipo: TipoReciente; etiqueta: string }[] = [
  { tipo: "canales", etiqueta: "Vaciar canales vistos" },
  { tipo: "peliculas", etiqueta: "Vaciar películas vistas" },
  { tipo: "series", etiqueta: "Vaciar series vistas" },
];

const RECIENTES = {
  canales: "canalesRecientes",
  peliculas: "peliculasRecientes",
  series: "seriesRecientes",
} as const;

/** "ninguno", or "3 guardados". */
export function textoGuardados(config: ConfigLista, tipo: TipoReciente): string {
  const n = config[RECIENTES[tipo]].length;
  return n ? `${n} guardados` : "ninguno";
}

// ---- Counts ----

export function textoCanales(n: number): string {
  return `${n} ${n === 1 ? "canal" : "canales"}`;
}

/**
 * How many of the marked ids belong to a channel of the list. Ids of channels the list no
 * longer has stay marked (a later refresh may bring them back) but are not counted.
 */
export function cuantosMarcados(
  marcados: ReadonlySet<string>,
  canales: readonly { id: string }[],
): number {
  let n = 0;
  for (const c of canales) if (marcados.has(c.id)) n++;
  return n;
}

export function textoMarcados(n: number): string {
  return `${n} ${n === 1 ? "canal marcado" : "canales marcados"}`;
}

// ---- Tiles ----

export interface Baldosa {
  seccion: SeccionHub;
  icono: string;
  titulo: string;
  texto: string;
}

const BALDOSAS: readonly Baldosa[] = [
  {
    seccion: "misCategorias",
    icono: "★",
    titulo: "Mis categorías",
    texto: "Crea tus propias listas y mete canales en bloque.",
  },
  {
    seccion: "categorias",
    icono: "🗂",
    titulo: "Categorías de canales",
    texto: "Ocultar, renombrar y ordenar categorías.",
  },
  {
    seccion: "canales",
    icono: "📺",
    titulo: "Canales",
    texto: "Marcar favoritos, renombrar y mover canales de categoría.",
  },
  {
    seccion: "editar",
    icono: "✎",
    titulo: "Editar lista",
    texto: "Cambia la URL o las credenciales de esta lista.",
  },
  {
    seccion: "categoriasVod",
    icono: "🗂",
    titulo: "Categorías de películas",
    texto: "Ocultar y renombrar categorías de películas.",
  },
  {
    seccion: "categoriasSeries",
    icono: "🗂",
    titulo: "Categorías de series",
    texto: "Ocultar y renombrar categorías de series.",
  },
];

/** The tiles of the hub; films and series only when the list gives panel access. */
export function baldosas(conCatalogo: boolean): Baldosa[] {
  return BALDOSAS.filter(
    (b) => conCatalogo || (b.seccion !== "categoriasVod" && b.seccion !== "categoriasSeries"),
  );
}

// ---- Live categories ("categorias") ----

export interface FilaCategoria {
  clave: string;
  nombre: string;
  cantidad: number;
  oculta: boolean;
}

/** Every category, hidden channels and hidden categories included, in display order. */
export function filasCategorias(canales: readonly Canal[], config: ConfigLista): FilaCategoria[] {
  const ocultas = new Set(config.gruposOcultos);
  return gruposCompletos(canales, config).map((g) => ({
    clave: g.clave,
    nombre: g.nombreMostrado,
    cantidad: g.canales.length,
    oculta: ocultas.has(g.clave),
  }));
}

/** The all-inclusive grouping the "categorias" and "canales" sections show. */
export function gruposCompletos(canales: readonly Canal[], config: ConfigLista): GrupoCanales[] {
  return agruparCanales(vistaCanales(canales, config, true), config, true);
}

/** "Ocultar todas las categorías" is ticked when there is a row and every row is hidden. */
export function todasOcultas(filas: readonly { oculta: boolean }[]): boolean {
  return filas.length > 0 && filas.every((f) => f.oculta);
}

// ---- Collapsible rows ("canales" and the chooser) ----

export type FilaDesplegable =
  | { tipo: "grupo"; grupo: GrupoCanales; abierto: boolean }
  | { tipo: "canal"; canal: CanalVisible; grupo: GrupoCanales };

/** A collapsible row's identity: its category, or its channel within its category. */
export function claveFilaDesplegable(f: FilaDesplegable): string {
  return f.tipo === "grupo" ? `grupo\n${f.grupo.clave}` : `canal\n${f.grupo.clave}\n${f.canal.id}`;
}

/** One row per category and, under each open one, one row per channel. */
export function filasDesplegables(
  grupos: readonly GrupoCanales[],
  abierto: (clave: string) => boolean,
): FilaDesplegable[] {
  const filas: FilaDesplegable[] = [];
  for (const grupo of grupos) {
    const a = abierto(grupo.clave);
    filas.push({ tipo: "grupo", grupo, abierto: a });
    if (a) for (const canal of grupo.canales) filas.push({ tipo: "canal", canal, grupo });
  }
  return filas;
}

/** Every category key a channel can be moved to (the move field's suggestions). */
export function clavesCategorias(grupos: readonly GrupoCanales[]): string[] {
  return grupos.map((g) => g.clave);
}

// ---- Own categories ----

/** The channels the chooser offers: visible channels of visible categories. */
export function gruposElegibles(canales: readonly Canal[], config: ConfigLista): GrupoCanales[] {
  return agruparCanales(vistaCanales(canales, config, false), config, false);
}

export function normalizarBusqueda(termino: string): string {
  return termino.trim().toLowerCase();
}

/**
 * The chooser's categories keeping the channels whose name or category name contains the
 * term (already normalised); categories left empty are dropped.
 */
export function filtrarElegibles(grupos: readonly GrupoCanales[], termino: string): GrupoCanales[] {
  if (!termino) return [...grupos];
  const r: GrupoCanales[] = [];
  for (const g of grupos) {
    const enGrupo = g.nombreMostrado.toLowerCase().includes(termino);
    const canales = enGrupo
      ? g.canales
      : g.canales.filter((c) => c.nombreMostrado.toLowerCase().includes(termino));
    if (canales.length) r.push({ ...g, canales });
  }
  return r;
}

/** Ticked and total channels of a chooser row; "Quitar todos" when every one is ticked. */
export function resumenGrupo(grupo: GrupoCanales, marcados: ReadonlySet<string>) {
  let n = 0;
  for (const c of grupo.canales) if (marcados.has(c.id)) n++;
  const total = grupo.canales.length;
  return { marcados: n, total, todos: total > 0 && n === total };
}

/** Ticks every channel of the row, or unticks them all when all are ticked. */
export function alternarGrupo(grupo: GrupoCanales, marcados: ReadonlySet<string>): Set<string> {
  const { todos } = resumenGrupo(grupo, marcados);
  const r = new Set(marcados);
  for (const c of grupo.canales) {
    if (todos) r.delete(c.id);
    else r.add(c.id);
  }
  return r;
}

/**
 * The selection as stored: the ids of the category's stored order first (those still
 * ticked, vanished ones included), then newly ticked ones in list order.
 */
export function seleccionOrdenada(
  previos: readonly string[],
  marcados: ReadonlySet<string>,
  orden: readonly { id: string }[],
): string[] {
  const r = previos.filter((id) => marcados.has(id));
  const ya = new Set(r);
  for (const { id } of orden)
    if (marcados.has(id) && !ya.has(id)) {
      ya.add(id);
      r.push(id);
    }
  for (const id of marcados) if (!ya.has(id)) r.push(id);
  return r;
}

// ---- Film and series categories ----

export interface FilaCatalogo {
  clave: string;
  nombre: string;
  cantidad: number;
  oculta: boolean;
}

/** Film (or series) categories, hidden items and categories included, in name order. */
export function filasCatalogo(
  items: readonly (Pelicula | Serie)[],
  nombresCategorias: Record<string, string>,
  tipo: TipoCatalogo,
  config: ConfigLista,
): FilaCatalogo[] {
  const vista = vistaCatalogo(items as (Pelicula | Serie)[], tipo, config, true);
  return categoriasCatalogo(vista, nombresCategorias, tipo, config, true).map((c) => ({
    clave: c.clave,
    nombre: c.nombreMostrado,
    cantidad: c.items.length,
    oculta: c.oculta,
  }));
}
