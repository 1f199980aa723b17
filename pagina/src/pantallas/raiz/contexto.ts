// What the browsing shell gives every screen drawn inside it: the list state, the current
// section and the one playback request, and the callbacks through which screens choose
// things to play. Screens read it with `useNavegador()`; only the shell provides it.
import { createContext, useContext } from "react";
import type { CargadorCatalogo } from "../../datos/catalogo";
import type { GestorListas, InstantaneaListas } from "../../datos/gestor-listas";
import type {
  Canal,
  CanalMostrado,
  ConfigLista,
  CredencialesXtream,
  ElementoVisible,
  Episodio,
  InfoCuenta,
  Pelicula,
  Programa,
  Reproduccion,
  Serie,
} from "../../datos/tipos";
import type { CanalesVistos } from "../en-vivo/canal-anterior";

export type Seccion =
  | "inicio"
  | "canales"
  | "peliculas"
  | "series"
  | "ajustes"
  | "cuenta"
  | "cambiarLista"
  | "alldebrid";

/** The three sections with a category column and the section bar. */
export type SeccionNavegable = "canales" | "peliculas" | "series";

/** What the narrow layout shows: the category column or the items of the chosen category. */
export type SubVista = "categorias" | "items";

export interface Navegador {
  // ---- Lists (owned by the list manager; screens change them only through it) ----
  gestor: GestorListas;
  listas: InstantaneaListas;
  /** The active list's Xtream credentials, or null (M3U list or no list). */
  credenciales: CredencialesXtream | null;
  /** Changes the active list's configuration with a pure function; saved by itself. */
  cambiarConfig(cambio: (config: ConfigLista) => ConfigLista): void;
  /** Films and series of the active list (loading starts when the list changes). */
  catalogo: CargadorCatalogo;
  /** Account expiry of the active list. */
  cuenta: InfoCuenta;
  /** Opens the list editor to add a list (the root's `anadir` view). */
  anadirLista(): void;

  // ---- Where the user is ----
  seccion: Seccion;
  /** Changes section with its clearing rules (request, full screen, narrow sub-view). */
  irA(seccion: Seccion): void;
  estrecha: boolean;
  subVista: SubVista;
  fijarSubVista(v: SubVista): void;
  /** Selected category key of each browsing section (null until chosen). */
  categorias: Record<SeccionNavegable, string | null>;
  elegirCategoria(seccion: SeccionNavegable, clave: string | null): void;
  /**
   * Only replaces the selected key, without the narrow sub-view change of a user's choice:
   * for a screen that keeps its selection among its current categories.
   */
  fijarCategoria(seccion: SeccionNavegable, clave: string | null): void;
  /** The open series of the series section. */
  serieAbierta: ElementoVisible<Serie> | null;
  cerrarSerie(): void;

  // ---- The one playback request ----
  reproduccion: Reproduccion | null;
  pantallaCompleta: boolean;
  /** The player replaces the columns and fills the content area (else, in `canales`, beside them). */
  reproductorLleno: boolean;
  fijarPantallaCompleta(v: boolean): void;
  alternarPantallaCompleta(): void;
  /** Clears the request (the player's close button). */
  cerrarReproductor(): void;

  // ---- Choosing things: every playback request is made here ----
  /**
   * A live channel from the list, by number or from the search: leaves full screen, or only
   * toggles it when that channel is already playing live. Records the recent.
   */
  elegirCanal(canal: CanalMostrado): void;
  /**
   * Zapping in full screen: the channel plays and full screen stays on (a choice would leave
   * it, or toggle it on the playing channel). Records the recent, as a choice does.
   */
  zapear(canal: CanalMostrado): void;
  /** The live channels started last (every choice and zap notes its channel). */
  vistos: CanalesVistos;
  elegirPelicula(pelicula: ElementoVisible<Pelicula>): void;
  elegirSerie(serie: ElementoVisible<Serie>): void;
  elegirEpisodio(episodio: Episodio): void;
  /** Catch-up of a past programme of the live request's channel. */
  elegirDiferido(programa: Programa): void;
  /** A file of the AllDebrid screen, as a channel-shaped record. */
  elegirAllDebrid(canal: Canal): void;
  /** From the global search: selects the item's category and section, then chooses it. */
  buscarCanal(canal: CanalMostrado): void;
  buscarPelicula(pelicula: ElementoVisible<Pelicula>): void;
  buscarSerie(serie: ElementoVisible<Serie>): void;
}

export const ContextoNavegador = createContext<Navegador | null>(null);

/** The browsing shell's state; throws outside the shell. */
export function useNavegador(): Navegador {
  const n = useContext(ContextoNavegador);
  if (!n) throw new Error("useNavegador fuera del navegador");
  return n;
}
