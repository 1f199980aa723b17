// The live data of the active list, shared by the screen, the overlay and the key
// handlers. With 100 000 channels, building the channel view costs far more than a frame,
// so the live categories are built in layers, each rebuilt only when what it reads
// changes: names and moves (settings screens), hidden and ordered categories, and last the
// pseudo-categories (recents, favourites, own categories), which change on every channel
// chosen or favourite toggled and cost one pass over the channels at most.
import { useEffect, useMemo } from "react";
import { categoriasPropias } from "../../datos/configuracion";
import { agruparCanales, elementosDeCategorias, vistaCanales } from "../../datos/vistas";
import { NOMBRE_FAVORITOS, NOMBRE_RECIENTES_VIVO } from "../../datos/vistas";
import {
  CLAVE_FAVORITOS,
  CLAVE_RECIENTES,
  PREFIJO_PROPIA,
  conClaveDeFila,
  type Canal,
  type CanalVisible,
  type ConfigLista,
  type GrupoCanales,
} from "../../datos/tipos";
import type { GestorListas } from "../../datos/gestor-listas";
import { useNavegador } from "../raiz/contexto";
import { Numeracion } from "./reglas";

const SIN_CANALES: Canal[] = [];

/** Caches the last result of `f` for inputs compared by identity. */
function ultimo<A extends readonly unknown[], R>(f: (...a: A) => R): (...a: A) => R {
  let previo: { a: A; r: R } | null = null;
  return (...a: A) => {
    if (!previo || previo.a.length !== a.length || previo.a.some((x, i) => x !== a[i]))
      previo = { a, r: f(...a) };
    return previo.r;
  };
}

// The channel view without hidden channels and without favourite marks: rows read the
// favourites from a set, so toggling one does not rebuild 100 000 records.
const vistaBase = ultimo(
  (
    canales: readonly Canal[],
    canalesOcultos: string[],
    grupoDeCanal: Record<string, string>,
    nombresGrupos: Record<string, string>,
    nombresCanales: Record<string, string>,
  ): CanalVisible[] =>
    vistaCanales(
      canales,
      {
        canalesOcultos,
        grupoDeCanal,
        nombresGrupos,
        nombresCanales,
        favoritos: [],
      } as unknown as ConfigLista,
      false,
    ),
);

const numeracion = ultimo((vista: readonly CanalVisible[]) => new Numeracion(vista));

const pozoDe = ultimo((vista: CanalVisible[], gruposOcultos: string[]) => {
  const ocultos = new Set(gruposOcultos);
  return ocultos.size ? vista.filter((c) => !ocultos.has(c.grupoClave)) : vista;
});

/** A channel of the pool with its position there. */
interface EnPozo {
  c: CanalVisible;
  i: number;
}

/**
 * The channels, with their positions, of the ids asked for: one pass over the pool that
 * keeps only those ids. A map of every id would cost tens of milliseconds and megabytes at
 * 100 000 channels the first time a favourite or a recent appears; a pass with a set costs
 * a few milliseconds each time one changes.
 */
function canalesDeIds(pozo: readonly CanalVisible[], ids: ReadonlySet<string>) {
  const m = new Map<string, EnPozo[]>();
  if (ids.size === 0) return m;
  for (let i = 0; i < pozo.length; i++) {
    const c = pozo[i];
    if (!ids.has(c.id)) continue;
    const l = m.get(c.id);
    if (l) l.push({ c, i });
    else m.set(c.id, [{ c, i }]);
  }
  return m;
}

const gruposDe = ultimo((pozo: CanalVisible[], ordenGrupos: string[]) =>
  agruparCanales(pozo, { gruposOcultos: [], ordenGrupos } as unknown as ConfigLista, true).map(
    conClaveDeFila,
  ),
);

const favoritosDe = ultimo((ids: string[]) => new Set(ids));

const especialesDe = ultimo(
  (
    pozo: readonly CanalVisible[],
    recientesIds: string[],
    favoritos: ReadonlySet<string>,
    misCategorias: Record<string, string[]>,
    ordenMisCategorias: string[],
  ): GrupoCanales[] => {
    // Creation order: an object lists names that look like numbers first.
    const mis = { misCategorias, ordenMisCategorias } as ConfigLista;
    const propias = categoriasPropias(mis);
    const pedidos = new Set(recientesIds);
    for (const id of favoritos) pedidos.add(id);
    for (const [, ids] of propias) for (const id of ids) pedidos.add(id);
    const hallados = canalesDeIds(pozo, pedidos);
    const suyos = (id: string) => hallados.get(id) ?? [];
    const r: GrupoCanales[] = [];
    const recientes = [...new Set(recientesIds)].flatMap(suyos).map((e) => e.c);
    if (recientes.length)
      r.push({ clave: CLAVE_RECIENTES, nombreMostrado: NOMBRE_RECIENTES_VIVO, canales: recientes });
    // Favourites and own categories keep list order.
    const enOrden = (ids: Iterable<string>) =>
      [...new Set(ids)]
        .flatMap(suyos)
        .sort((a, b) => a.i - b.i)
        .map((e) => e.c);
    const fav = enOrden(favoritos);
    if (fav.length)
      r.push({ clave: CLAVE_FAVORITOS, nombreMostrado: NOMBRE_FAVORITOS, canales: fav });
    for (const [nombre, ids] of propias) {
      const propios = enOrden(ids);
      if (propios.length)
        r.push({ clave: PREFIJO_PROPIA + nombre, nombreMostrado: nombre, canales: propios });
    }
    return r;
  },
);

export interface DatosVivo {
  canales: readonly Canal[];
  config: ConfigLista;
  /** The live column's categories in order: pseudo-categories, then the list's. */
  grupos: GrupoCanales[];
  /** Channel view without hidden channels (what the numbers count). */
  vista: CanalVisible[];
  /** Read lazily: see `Numeracion`. */
  numeros: Numeracion;
  favoritos: ReadonlySet<string>;
}

/** The live categories of a list and its configuration (same result as the data layer's). */
export function datosVivo(canales: readonly Canal[], config: ConfigLista): DatosVivo {
  const vista = vistaBase(
    canales,
    config.canalesOcultos,
    config.grupoDeCanal,
    config.nombresGrupos,
    config.nombresCanales,
  );
  const pozo = pozoDe(vista, config.gruposOcultos);
  const favoritos = favoritosDe(config.favoritos);
  const grupos = [
    ...especialesDe(
      pozo,
      config.canalesRecientes,
      favoritos,
      config.misCategorias,
      config.ordenMisCategorias,
    ),
    ...gruposDe(pozo, config.ordenGrupos),
  ];
  return { canales, config, grupos, vista, numeros: numeracion(vista), favoritos };
}

/** The active list's live data and the rows of its category column. */
export function useDatosVivo() {
  const { listas } = useNavegador();
  const canales = listas.listaActiva?.canales ?? SIN_CANALES;
  const config = listas.configActiva;
  const datos = useMemo(() => datosVivo(canales, config), [canales, config]);
  const elementos = useMemo(() => elementosDeCategorias(datos.grupos), [datos.grupos]);
  return { ...datos, elementos };
}

/** Positions of the view numbered per step once the live screen is drawn (a few ms each). */
const PASO_NUMERACION = 10_000;
const MS_ANTES_DE_NUMERAR = 100;

/**
 * Numbers the rest of the view in short steps after the screen has drawn its rows, so that
 * neither a filter letter nor a jump deep into the list has to number thousands of channels
 * at once. The rows ask only for what they show before that.
 */
export function useCompletarNumeracion(numeros: Numeracion): void {
  useEffect(() => {
    let paso: ReturnType<typeof setTimeout>;
    const seguir = () => {
      if (!numeros.completar(PASO_NUMERACION)) paso = setTimeout(seguir, 0);
    };
    paso = setTimeout(seguir, MS_ANTES_DE_NUMERAR);
    return () => clearTimeout(paso);
  }, [numeros]);
}

/**
 * Builds the live data of the active list once its channels are read, in a task of its
 * own, so that the first visit to «En Vivo» draws at once even with 100 000 channels.
 */
export function calentarVivo(gestor: GestorListas): void {
  let visto: readonly Canal[] | null = null;
  gestor.suscribir(() => {
    const { listaActiva, cargando } = gestor.obtenerInstantanea();
    if (cargando || !listaActiva || listaActiva.canales === visto) return;
    visto = listaActiva.canales;
    setTimeout(() => {
      const ahora = gestor.obtenerInstantanea();
      if (ahora.listaActiva) datosVivo(ahora.listaActiva.canales, ahora.configActiva);
    }, 0);
  });
}
