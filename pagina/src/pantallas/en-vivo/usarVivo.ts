// The live data of the active list, shared by the screen, the overlay and the key
// handlers: categories and channel numbers, each built once per change of what it reads.
import { useMemo } from "react";
import { vistaCanales, categoriasEnVivo, elementosDeCategorias } from "../../datos/vistas";
import type { Canal, CanalVisible, ConfigLista, GrupoCanales } from "../../datos/tipos";
import { useNavegador } from "../raiz/contexto";
import { mapaNumeros } from "./reglas";

const SIN_CANALES: Canal[] = [];

interface Numeracion {
  canales: readonly Canal[];
  ocultos: readonly string[];
  vista: CanalVisible[];
  numeros: Map<string, number>;
}

// Numbers depend only on the channels and the hidden ones, not on names or favourites, so
// they survive every other configuration change. One entry: the active list.
let numeracion: Numeracion | null = null;

export function numeracionDe(canales: readonly Canal[], config: ConfigLista): Numeracion {
  if (
    !numeracion ||
    numeracion.canales !== canales ||
    numeracion.ocultos !== config.canalesOcultos
  ) {
    const vista = vistaCanales(canales, config, false);
    numeracion = { canales, ocultos: config.canalesOcultos, vista, numeros: mapaNumeros(vista) };
  }
  return numeracion;
}

let categorias: { canales: readonly Canal[]; config: ConfigLista; grupos: GrupoCanales[] } | null =
  null;

export function categoriasDe(canales: readonly Canal[], config: ConfigLista): GrupoCanales[] {
  if (!categorias || categorias.canales !== canales || categorias.config !== config)
    categorias = { canales, config, grupos: categoriasEnVivo(canales, config) };
  return categorias.grupos;
}

/** The active list's live categories, their column rows and the channel numbers. */
export function useDatosVivo() {
  const { listas } = useNavegador();
  const canales = listas.listaActiva?.canales ?? SIN_CANALES;
  const config = listas.configActiva;
  const grupos = useMemo(() => categoriasDe(canales, config), [canales, config]);
  const elementos = useMemo(() => elementosDeCategorias(grupos), [grupos]);
  const { vista, numeros } = numeracionDe(canales, config);
  return { canales, config, grupos, elementos, vista, numeros };
}
