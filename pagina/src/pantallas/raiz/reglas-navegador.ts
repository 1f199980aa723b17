// The browsing shell's rules as pure functions over its state: changing section, the
// step the back action takes in the browsing sections, and what choosing something to play
// does to the state (the requests themselves are built by datos/reproducciones). The
// component only stores the state and calls these.
import { formatearExpiracion } from "../../datos/catalogo";
import { reproduccionCanal } from "../../datos/reproducciones";
import { categoriasCatalogo, vistaCatalogo } from "../../datos/vistas";
import { anotarCanal, SIN_CANALES_VISTOS, type CanalesVistos } from "../en-vivo/canal-anterior";
import type {
  CanalMostrado,
  ConfigLista,
  ElementoVisible,
  EstadoCatalogo,
  InfoCuenta,
  Pelicula,
  Reproduccion,
  Serie,
} from "../../datos/tipos";
import type { Seccion, SeccionNavegable, SubVista } from "./contexto";

export interface EstadoNavegador {
  seccion: Seccion;
  subVista: SubVista;
  reproduccion: Reproduccion | null;
  pantallaCompleta: boolean;
  categorias: Record<SeccionNavegable, string | null>;
  serieAbierta: ElementoVisible<Serie> | null;
  /** The live channels started last, for the previous-channel key. */
  vistos: CanalesVistos;
}

export const SECCIONES_NAVEGABLES: readonly SeccionNavegable[] = ["canales", "peliculas", "series"];

export function esNavegable(s: Seccion): s is SeccionNavegable {
  return (SECCIONES_NAVEGABLES as readonly Seccion[]).includes(s);
}

export function estadoInicial(): EstadoNavegador {
  return {
    seccion: "inicio",
    subVista: "categorias",
    reproduccion: null,
    pantallaCompleta: false,
    categorias: { canales: null, peliculas: null, series: null },
    serieAbierta: null,
    vistos: SIN_CANALES_VISTOS,
  };
}

/** Changing section: a different target clears the request, full screen and the sub-view. */
export function irA(e: EstadoNavegador, seccion: Seccion): EstadoNavegador {
  if (seccion === e.seccion) return e;
  return { ...e, seccion, reproduccion: null, pantallaCompleta: false, subVista: "categorias" };
}

/** A new active list: everything but nothing else survives, back at home. */
export function alCambiarLista(): EstadoNavegador {
  return estadoInicial();
}

/**
 * A category becomes selected; in `series` another category closes the open series. (The
 * narrow layout's switch to the items is the screen's, through fijarSubVista.)
 */
export function elegirCategoria(
  e: EstadoNavegador,
  seccion: SeccionNavegable,
  clave: string | null,
): EstadoNavegador {
  if (e.categorias[seccion] === clave) return e;
  return {
    ...e,
    categorias: { ...e.categorias, [seccion]: clave },
    serieAbierta: seccion === "series" ? null : e.serieAbierta,
  };
}

/** Only replaces the selected key (a screen keeping its selection among its categories). */
export function fijarCategoria(
  e: EstadoNavegador,
  seccion: SeccionNavegable,
  clave: string | null,
): EstadoNavegador {
  if (e.categorias[seccion] === clave) return e;
  return { ...e, categorias: { ...e.categorias, [seccion]: clave } };
}

/** Whether the player replaces the columns and fills the content area. */
export function reproductorLlena(
  e: Pick<EstadoNavegador, "seccion" | "reproduccion">,
  estrecha: boolean,
) {
  return e.reproduccion !== null && (e.seccion !== "canales" || estrecha);
}

// ---- The browsing handler ----

export type PasoAtras =
  | "salirPantallaCompleta"
  | "salirPantallaCompletaYCerrar"
  | "cerrarReproductor"
  | "cerrarSerie"
  | "volverACategorias"
  | "enfocarColumna"
  | "irAInicio";

/** Where the focus is relative to the category column (absent: there is no column). */
export type FocoColumna = "dentro" | "fuera" | "sinColumna";

/** The first applicable step of the back action in `canales`, `peliculas` or `series`. */
export function pasoAtras(e: EstadoNavegador, estrecha: boolean, foco: FocoColumna): PasoAtras {
  if (e.pantallaCompleta)
    return e.reproduccion?.tipo === "vod"
      ? "salirPantallaCompletaYCerrar"
      : "salirPantallaCompleta";
  if (reproductorLlena(e, estrecha)) return "cerrarReproductor";
  if (e.seccion === "series" && e.serieAbierta) return "cerrarSerie";
  if (estrecha && e.subVista === "items") return "volverACategorias";
  if (!estrecha && foco === "fuera") return "enfocarColumna";
  return "irAInicio";
}

/** The state after a step (moving the focus changes nothing here). */
export function aplicarPaso(e: EstadoNavegador, paso: PasoAtras): EstadoNavegador {
  switch (paso) {
    case "salirPantallaCompleta":
      return { ...e, pantallaCompleta: false };
    case "salirPantallaCompletaYCerrar":
      return { ...e, pantallaCompleta: false, reproduccion: null };
    case "cerrarReproductor":
      return { ...e, reproduccion: null };
    case "cerrarSerie":
      return { ...e, serieAbierta: null };
    case "volverACategorias":
      return { ...e, subVista: "categorias" };
    case "enfocarColumna":
      return e;
    case "irAInicio":
      return irA(e, "inicio");
  }
}

// ---- Choosing things ----

/**
 * A live channel chosen from a list, by number or from the search: it plays in the window
 * (full screen ends); the same channel playing live only toggles full screen.
 */
export function elegirCanal(
  e: EstadoNavegador,
  canal: CanalMostrado,
): { estado: EstadoNavegador; reciente: boolean } {
  if (e.reproduccion?.tipo === "vivo" && e.reproduccion.canal.id === canal.id)
    return { estado: { ...e, pantallaCompleta: !e.pantallaCompleta }, reciente: false };
  return {
    estado: {
      ...e,
      pantallaCompleta: false,
      reproduccion: reproduccionCanal(canal),
      vistos: anotarCanal(e.vistos, canal, e.categorias.canales),
    },
    reciente: true,
  };
}

/**
 * Zapping in full screen to the next or previous channel: unlike a choice, full screen
 * stays on, and the channel is always the new request (the recents take it as well).
 */
export function zapear(e: EstadoNavegador, canal: CanalMostrado): EstadoNavegador {
  return {
    ...e,
    reproduccion: reproduccionCanal(canal),
    vistos: anotarCanal(e.vistos, canal, e.categorias.canales),
  };
}

/** The displayed name of a film's category among the visible categories, or null. */
export function nombreCategoriaVisible(
  pelicula: Pelicula,
  catalogo: EstadoCatalogo<Pelicula>,
  config: ConfigLista,
): string | null {
  const vista = vistaCatalogo(catalogo.items, "peliculas", config, false);
  const categorias = categoriasCatalogo(
    vista,
    catalogo.nombresCategorias,
    "peliculas",
    config,
    false,
  );
  return categorias.find((c) => c.clave === pelicula.categoriaId)?.nombreMostrado ?? null;
}

/** An on-demand request that starts in full screen (films and episodes). */
export function conVod(e: EstadoNavegador, r: Reproduccion | null): EstadoNavegador {
  return r ? { ...e, reproduccion: r, pantallaCompleta: true } : e;
}

// ---- What the shell shows ----

/** The tabs of the section bar: only «En Vivo» for a list without a film and series catalogue. */
export function pestanas(hayLista: boolean, catalogoDisponible: boolean): SeccionNavegable[] {
  return !hayLista || catalogoDisponible ? [...SECCIONES_NAVEGABLES] : ["canales"];
}

export const INVITACION_INICIO =
  "Todavía no has añadido ninguna lista — entra en «Cambiar lista» para añadir la primera.";

/** The line above the home tiles. */
export function lineaInicio(hayLista: boolean, cuenta: InfoCuenta): string | null {
  if (!hayLista) return INVITACION_INICIO;
  if (cuenta.expiracion) return `Tu lista vence el ${formatearExpiracion(cuenta.expiracion)}`;
  return null;
}

/**
 * Left and right inside the section bar walk its buttons in order. The spatial navigator
 * alone would leave the bar for the rows below the last tab (they lie to its right, nearer
 * than the search button at the far end), so the search could never be reached by keys.
 * Returns the index to focus, or null to leave the key to the navigator.
 */
export function vecinoEnBarra(actual: number, total: number, tecla: string): number | null {
  if (actual < 0) return null;
  const paso = tecla === "ArrowRight" ? 1 : tecla === "ArrowLeft" ? -1 : 0;
  const destino = actual + paso;
  return paso !== 0 && destino >= 0 && destino < total ? destino : null;
}
