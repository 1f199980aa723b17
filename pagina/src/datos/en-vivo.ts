// The live column's data of a list: its categories (recents, favourites, own categories,
// then the list's), the channel view the numbers count, the numbers and the favourites.
// With 100 000 channels, building the channel view costs far more than a frame, so the
// data is built in layers, each rebuilt only when what it reads changes: names and moves
// (settings screens), hidden and ordered categories, and last the pseudo-categories, which
// change on every channel chosen or favourite toggled and cost one pass over the channels
// at most. Each layer is a pure function of the members it names; a `CanalesEnVivo` keeps
// the last result of each, so the page's one instance is warm for the screen once its
// start-up task has built the active list's data.
import { categoriasPropias } from "./configuracion";
import type { GestorListas } from "./gestor-listas";
import {
  CLAVE_FAVORITOS,
  CLAVE_RECIENTES,
  PREFIJO_PROPIA,
  conClaveDeFila,
  type Canal,
  type CanalMostrado,
  type ConfigLista,
  type GrupoCanales,
} from "./tipos";
import {
  NOMBRE_FAVORITOS,
  NOMBRE_RECIENTES_VIVO,
  agruparCanales,
  canalesMostrados,
  type AjustesVista,
} from "./vistas";

/** What the live data reads of a list's configuration. */
export type AjustesEnVivo = AjustesVista &
  Pick<
    ConfigLista,
    | "gruposOcultos"
    | "ordenGrupos"
    | "favoritos"
    | "canalesRecientes"
    | "misCategorias"
    | "ordenMisCategorias"
  >;

export type GrupoEnVivo = GrupoCanales<CanalMostrado>;

export interface DatosEnVivo {
  /** The live column's categories in order: pseudo-categories, then the list's. */
  grupos: GrupoEnVivo[];
  /** The channel view without hidden channels (what the numbers count). */
  vista: CanalMostrado[];
  /** Read lazily: see `Numeracion`. */
  numeros: Numeracion;
  favoritos: ReadonlySet<string>;
}

/** Channel numbers by channel id, as the rows, the overlay and the player frame ask for them. */
export interface Numeros {
  get(id: string): number | undefined;
}

/**
 * Channel numbers: the 1-based position of each channel in the channel view without
 * hidden channels. An id that appears twice keeps the number of its first appearance.
 * The view is read only as far as a question needs (the first rows ask for the first
 * numbers), and `completar` reads on in steps: a map of 100 000 ids built at once cost
 * 20-40 ms of the start, before any row was drawn.
 */
export class Numeracion implements Numeros {
  private readonly mapa = new Map<string, number>();
  private leidos = 0;

  constructor(private readonly vista: readonly Canal[]) {}

  get(id: string): number | undefined {
    return this.mapa.get(id) ?? this.leer(this.vista.length, id);
  }

  /** Reads up to `cuantos` more positions; true once the whole view has been read. */
  completar(cuantos: number): boolean {
    this.leer(Math.min(this.vista.length, this.leidos + cuantos), null);
    return this.leidos >= this.vista.length;
  }

  /** Reads positions up to `hasta`, stopping early at the one that numbers `buscado`. */
  private leer(hasta: number, buscado: string | null): number | undefined {
    while (this.leidos < hasta) {
      const id = this.vista[this.leidos++].id;
      if (this.mapa.has(id)) continue;
      this.mapa.set(id, this.leidos);
      if (id === buscado) return this.leidos;
    }
    return undefined;
  }
}

/** The channels of the view whose category is not hidden: what every live category holds. */
export function canalesEnCategoriasVisibles(
  vista: CanalMostrado[],
  gruposOcultos: readonly string[],
): CanalMostrado[] {
  const ocultos = new Set(gruposOcultos);
  return ocultos.size ? vista.filter((c) => !ocultos.has(c.grupoClave)) : vista;
}

/** A visible channel with its position among them. */
interface ConPosicion {
  c: CanalMostrado;
  i: number;
}

/**
 * The channels, with their positions, of the ids asked for: one pass over the visible
 * channels that keeps only those ids. A map of every id would cost tens of milliseconds and
 * megabytes at 100 000 channels the first time a favourite or a recent appears; a pass with
 * a set costs a few milliseconds each time one changes.
 */
function canalesDeIds(visibles: readonly CanalMostrado[], ids: ReadonlySet<string>) {
  const m = new Map<string, ConPosicion[]>();
  if (ids.size === 0) return m;
  for (let i = 0; i < visibles.length; i++) {
    const c = visibles[i];
    if (!ids.has(c.id)) continue;
    const l = m.get(c.id);
    if (l) l.push({ c, i });
    else m.set(c.id, [{ c, i }]);
  }
  return m;
}

/**
 * The pseudo-categories of the visible channels: recents in recents order, then favourites
 * and each own category (in creation order) in list order; empty ones are left out.
 */
export function especialesEnVivo(
  visibles: readonly CanalMostrado[],
  recientesIds: readonly string[],
  favoritos: ReadonlySet<string>,
  mis: Pick<ConfigLista, "misCategorias" | "ordenMisCategorias">,
): GrupoEnVivo[] {
  const propias = categoriasPropias(mis);
  const pedidos = new Set(recientesIds);
  for (const id of favoritos) pedidos.add(id);
  for (const [, ids] of propias) for (const id of ids) pedidos.add(id);
  const hallados = canalesDeIds(visibles, pedidos);
  const suyos = (id: string) => hallados.get(id) ?? [];
  const r: GrupoEnVivo[] = [];
  const recientes = [...new Set(recientesIds)].flatMap(suyos).map((e) => e.c);
  if (recientes.length)
    r.push({ clave: CLAVE_RECIENTES, nombreMostrado: NOMBRE_RECIENTES_VIVO, canales: recientes });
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
}

/** Keeps the last result of `f` for arguments compared by identity. */
function recordarUltimo<A extends readonly unknown[], R>(f: (...a: A) => R): (...a: A) => R {
  let previo: { a: A; r: R } | null = null;
  return (...a: A) => {
    if (!previo || previo.a.length !== a.length || previo.a.some((x, i) => x !== a[i]))
      previo = { a, r: f(...a) };
    return previo.r;
  };
}

/** The live data of one list at a time, each layer kept until what it reads changes. */
export class CanalesEnVivo {
  // The view leaves the favourite marks to a set: marking one rebuilds no record.
  private readonly vistaDe = recordarUltimo(
    (
      canales: readonly Canal[],
      canalesOcultos: string[],
      grupoDeCanal: Record<string, string>,
      nombresGrupos: Record<string, string>,
      nombresCanales: Record<string, string>,
    ) =>
      canalesMostrados(
        canales,
        { canalesOcultos, grupoDeCanal, nombresGrupos, nombresCanales },
        false,
      ),
  );
  private readonly numeracionDe = recordarUltimo(
    (vista: readonly CanalMostrado[]) => new Numeracion(vista),
  );
  private readonly visiblesDe = recordarUltimo(canalesEnCategoriasVisibles);
  private readonly gruposDe = recordarUltimo((visibles: CanalMostrado[], ordenGrupos: string[]) =>
    agruparCanales(visibles, { gruposOcultos: [], ordenGrupos }, true).map(conClaveDeFila),
  );
  private readonly favoritosDe = recordarUltimo((ids: string[]) => new Set(ids));
  private readonly especialesDe = recordarUltimo(
    (
      visibles: readonly CanalMostrado[],
      recientes: string[],
      favoritos: ReadonlySet<string>,
      misCategorias: Record<string, string[]>,
      ordenMisCategorias: string[],
    ) => especialesEnVivo(visibles, recientes, favoritos, { misCategorias, ordenMisCategorias }),
  );

  /** The live data of a list's channels and configuration. */
  datos(canales: readonly Canal[], config: AjustesEnVivo): DatosEnVivo {
    const vista = this.vistaDe(
      canales,
      config.canalesOcultos,
      config.grupoDeCanal,
      config.nombresGrupos,
      config.nombresCanales,
    );
    const visibles = this.visiblesDe(vista, config.gruposOcultos);
    const favoritos = this.favoritosDe(config.favoritos);
    const grupos = [
      ...this.especialesDe(
        visibles,
        config.canalesRecientes,
        favoritos,
        config.misCategorias,
        config.ordenMisCategorias,
      ),
      ...this.gruposDe(visibles, config.ordenGrupos),
    ];
    return { grupos, vista, numeros: this.numeracionDe(vista), favoritos };
  }

  /**
   * Builds the active list's data once its channels are read, in a task of its own, so that
   * the first visit to «En Vivo» draws at once even with 100 000 channels.
   */
  seguir(gestor: Pick<GestorListas, "suscribir" | "obtenerInstantanea">): void {
    let visto: readonly Canal[] | null = null;
    gestor.suscribir(() => {
      const { listaActiva, cargando } = gestor.obtenerInstantanea();
      if (cargando || !listaActiva || listaActiva.canales === visto) return;
      visto = listaActiva.canales;
      setTimeout(() => {
        const ahora = gestor.obtenerInstantanea();
        if (ahora.listaActiva) this.datos(ahora.listaActiva.canales, ahora.configActiva);
      }, 0);
    });
  }
}
