// The live data of the active list, shared by the screen, the overlay and the key
// handlers. With 100 000 channels, building the channel view costs far more than a frame,
// so the live categories are built in layers, each rebuilt only when what it reads
// changes: names and moves (settings screens), hidden and ordered categories, and last the
// pseudo-categories (recents, favourites, own categories), which change on every channel
// chosen or favourite toggled and cost one pass over the channels at most.
import { useMemo } from "react";
import { categoriasPropias } from "../../datos/configuracion";
import { agruparCanales, elementosDeCategorias, vistaCanales } from "../../datos/vistas";
import { NOMBRE_FAVORITOS, NOMBRE_RECIENTES_VIVO } from "../../datos/vistas";
import {
  CLAVE_FAVORITOS,
  CLAVE_RECIENTES,
  PREFIJO_PROPIA,
  type Canal,
  type CanalVisible,
  type ConfigLista,
  type GrupoCanales,
} from "../../datos/tipos";
import type { GestorListas } from "../../datos/gestor-listas";
import { useNavegador } from "../raiz/contexto";
import { mapaNumeros } from "./reglas";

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

const numeracion = ultimo((vista: readonly CanalVisible[]) => mapaNumeros(vista));

const pozoDe = ultimo((vista: CanalVisible[], gruposOcultos: string[]) => {
  const ocultos = new Set(gruposOcultos);
  return ocultos.size ? vista.filter((c) => !ocultos.has(c.grupoClave)) : vista;
});

const porIdDe = ultimo((pozo: readonly CanalVisible[]) => {
  const m = new Map<string, CanalVisible[]>();
  for (const c of pozo) {
    const l = m.get(c.id);
    if (l) l.push(c);
    else m.set(c.id, [c]);
  }
  return m;
});

const gruposDe = ultimo((pozo: CanalVisible[], ordenGrupos: string[]) =>
  agruparCanales(pozo, { gruposOcultos: [], ordenGrupos } as unknown as ConfigLista, true),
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
    // Built only when some id is looked up: a list without recents or favourites skips it.
    const suyos = (id: string) => porIdDe(pozo).get(id) ?? [];
    const r: GrupoCanales[] = [];
    const recientes = [...new Set(recientesIds)].flatMap(suyos);
    if (recientes.length)
      r.push({ clave: CLAVE_RECIENTES, nombreMostrado: NOMBRE_RECIENTES_VIVO, canales: recientes });
    // Favourites and own categories keep list order: walk the ids' channels in position order.
    const enOrden = (ids: Iterable<string>) => {
      const elegidos = [...new Set(ids)].flatMap(suyos);
      return elegidos.length > 1 ? pozoOrdenado(pozo, elegidos) : elegidos;
    };
    const fav = enOrden(favoritos);
    if (fav.length)
      r.push({ clave: CLAVE_FAVORITOS, nombreMostrado: NOMBRE_FAVORITOS, canales: fav });
    // Creation order: an object lists names that look like numbers first.
    const mis = { misCategorias, ordenMisCategorias } as ConfigLista;
    for (const [nombre, ids] of categoriasPropias(mis)) {
      const propios = enOrden(ids);
      if (propios.length)
        r.push({ clave: PREFIJO_PROPIA + nombre, nombreMostrado: nombre, canales: propios });
    }
    return r;
  },
);

const posiciones = ultimo((pozo: readonly CanalVisible[]) => {
  const m = new Map<CanalVisible, number>();
  pozo.forEach((c, i) => m.set(c, i));
  return m;
});

function pozoOrdenado(pozo: readonly CanalVisible[], elegidos: CanalVisible[]): CanalVisible[] {
  const pos = posiciones(pozo);
  return elegidos.sort((a, b) => (pos.get(a) ?? 0) - (pos.get(b) ?? 0));
}

export interface DatosVivo {
  canales: readonly Canal[];
  config: ConfigLista;
  /** The live column's categories in order: pseudo-categories, then the list's. */
  grupos: GrupoCanales[];
  /** Channel view without hidden channels (what the numbers count). */
  vista: CanalVisible[];
  numeros: Map<string, number>;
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
