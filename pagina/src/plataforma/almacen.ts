// Key-value stores kept by the host: one JSON file per store in the user's data folder.
import { escucharEvento, invocar } from "./puente";

export interface Almacen {
  readonly rid: number;
  get<T = unknown>(clave: string): Promise<T | undefined>;
  set(clave: string, valor: unknown): Promise<void>;
  has(clave: string): Promise<boolean>;
  delete(clave: string): Promise<boolean>;
  keys(): Promise<string[]>;
  entries<T = unknown>(): Promise<[string, T][]>;
  clear(): Promise<void>;
  save(): Promise<void>;
  close(): Promise<void>;
  /** Calls `fn` on every change of `clave` in this store; returns the unsubscribe function. */
  onKeyChange<T = unknown>(clave: string, fn: (valor: T | undefined) => void): Promise<() => void>;
}

export interface OpcionesAlmacen {
  autoSave: boolean;
}

/** A store file that could not be read at open: it was moved aside and the store started empty. */
export interface IncidenciaAlmacen {
  archivo: string;
  apartadoComo: string;
  /** "danado": not a JSON object; "grande": too large to be read at all. */
  motivo?: string;
  /** The file's size. */
  bytes?: number;
}

const abiertos = new Map<string, Promise<Almacen>>();

/** Opens a store once per run; later calls return the same handle. */
export function abrirAlmacen(archivo: string, opciones: OpcionesAlmacen): Promise<Almacen> {
  let p = abiertos.get(archivo);
  if (!p) {
    p = invocar<number>("plugin:store|load", { path: archivo, options: opciones }).then(crear);
    p.catch(() => abiertos.delete(archivo));
    abiertos.set(archivo, p);
  }
  return p;
}

/** Store files that the host found damaged and set aside during this run. */
export function incidenciasAlmacen(): Promise<IncidenciaAlmacen[]> {
  return invocar<IncidenciaAlmacen[]>("plugin:store|incidencias", {});
}

/** Tests: forget the open handles. */
export function olvidarAlmacenes(): void {
  abiertos.clear();
}

interface CambioAlmacen {
  resourceId: number;
  key: string;
  exists: boolean;
  value: unknown;
}

export const ERROR_LECTURA_ALMACEN = "No se ha podido leer el almacén.";

/** Times a value handed over by path is asked for before its read counts as failed. */
export const INTENTOS_ENTREGA = 3;

/**
 * A large value that the host handed over by path instead of in its answer (a list of
 * 100 000 channels: tens of MB). Read from the page's own origin, once; rejects with a
 * plain string like every store operation.
 */
async function leerEntregado<T>(ruta: string): Promise<T> {
  try {
    const r = await fetch(ruta, { cache: "no-store" });
    if (!r.ok) throw new Error(String(r.status));
    return (await r.json()) as T;
  } catch {
    throw ERROR_LECTURA_ALMACEN;
  }
}

function crear(rid: number): Almacen {
  return {
    rid,
    async get<T>(clave: string) {
      for (let intento = 1; ; intento++) {
        const [valor, existe, ruta] = await invocar<[T, boolean, string?]>("plugin:store|get", {
          rid,
          key: clave,
          entrega: true,
        });
        if (!existe) return undefined;
        if (typeof ruta !== "string") return valor;
        try {
          return await leerEntregado<T>(ruta);
        } catch (e) {
          // The host keeps a bounded number of hand-overs and drops the oldest unread one
          // when more are asked for: a value dropped that way is simply asked for again.
          if (intento >= INTENTOS_ENTREGA) throw e;
        }
      }
    },
    async set(clave, valor) {
      await invocar("plugin:store|set", { rid, key: clave, value: valor });
    },
    has: (clave) => invocar<boolean>("plugin:store|has", { rid, key: clave }),
    delete: (clave) => invocar<boolean>("plugin:store|delete", { rid, key: clave }),
    keys: () => invocar<string[]>("plugin:store|keys", { rid }),
    entries: <T>() => invocar<[string, T][]>("plugin:store|entries", { rid }),
    async clear() {
      await invocar("plugin:store|clear", { rid });
    },
    async save() {
      await invocar("plugin:store|save", { rid });
    },
    async close() {
      await invocar("plugin:resources|close", { rid });
    },
    onKeyChange<T>(clave: string, fn: (valor: T | undefined) => void) {
      return escucharEvento("store://change", (carga) => {
        const cambio = carga as CambioAlmacen | undefined;
        if (!cambio || cambio.resourceId !== rid || cambio.key !== clave) return;
        fn(cambio.exists ? (cambio.value as T) : undefined);
      });
    },
  };
}
