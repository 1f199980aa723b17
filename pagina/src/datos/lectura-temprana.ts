// The stored lists, asked for as soon as the page starts, from a small script of its own
// that runs before the app's bundle is loaded and run: with 100 000 channels the host
// spends a good part of a second sending them, and it can do so while the page's thread is
// still busy with the bundle. Loading the lists state takes what was read here, once.
import { almacenAjustes, almacenCanales } from "./almacenes";
import { esObjeto } from "./objeto";

export const CLAVE_ESTADO_LISTAS = "estadoListas";

/**
 * Channels values read at once, at most. A value of 1 MiB or more is handed over by path,
 * and the host keeps only 16 hand-overs not yet read, dropping the oldest: with every list
 * asked for at once, 17 big lists made the first ones unreadable. A few at a time keep the
 * host busy sending while staying far below that bound, whatever else the page reads.
 */
export const LECTURAS_A_LA_VEZ = 4;

/** Runs the functions given to it with at most `n` of them unfinished at any time. */
export function enTurnos(n: number) {
  let activas = 0;
  const cola: (() => void)[] = [];
  const soltar = () => {
    activas--;
    cola.shift()?.();
  };
  return <T>(fn: () => Promise<T>): Promise<T> =>
    new Promise<T>((resolver, rechazar) => {
      const correr = () => {
        activas++;
        fn().then(resolver, rechazar).finally(soltar);
      };
      if (activas < n) correr();
      else cola.push(correr);
    });
}

export interface LecturaTemprana {
  /** The stored "estadoListas", as read. */
  guardado: Promise<unknown>;
  /** By list id, the channels store's value for each list the stored state names. */
  canales: Promise<Map<string, Promise<unknown>>>;
}

let lectura: LecturaTemprana | null = null;

/** Ids of the stored lists whose channels live in the channels store. */
function idsEnAlmacen(guardado: unknown): string[] {
  const entradas = esObjeto(guardado) ? guardado.listas : undefined;
  if (typeof entradas !== "object" || entradas === null) return [];
  const ids: string[] = [];
  for (const entrada of Object.values(entradas)) {
    const lista = esObjeto(entrada) ? entrada.lista : undefined;
    if (esObjeto(lista) && typeof lista.id === "string" && !Array.isArray(lista.canales))
      ids.push(lista.id);
  }
  return ids;
}

/** Sends the reads of the stored lists; does nothing if they were sent already. */
export function empezarLecturaTemprana(): void {
  if (lectura) return;
  const guardado = almacenAjustes().then((a) => a.get(CLAVE_ESTADO_LISTAS));
  const canales = guardado.then(async (g) => {
    const porId = new Map<string, Promise<unknown>>();
    const ids = idsEnAlmacen(g);
    if (ids.length === 0) return porId;
    const almacen = await almacenCanales();
    const turno = enTurnos(LECTURAS_A_LA_VEZ);
    for (const id of new Set(ids)) {
      const valor = turno(() => almacen.get(id));
      // A failure shows where the value is used; unused, it is no unhandled rejection.
      valor.catch(() => {});
      porId.set(id, valor);
    }
    return porId;
  });
  guardado.catch(() => {});
  canales.catch(() => {});
  lectura = { guardado, canales };
}

/** What the early reading found, once: later calls (and a page that never started it) get null. */
export function tomarLecturaTemprana(): LecturaTemprana | null {
  const l = lectura;
  lectura = null;
  return l;
}
