// An in-memory stand-in for the host, for page tests: the store operations behave as the
// host's do, and program commands are answered by the handlers a test supplies.
import { emitirCallbackLocal, sustituirPuente, type Invocador } from "./puente";
import { olvidarAlmacenes } from "./almacen";

export type Manejador = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface PuenteFalso {
  invocar: Invocador;
  /** Store contents as last saved to "disk", by file name. */
  archivos: Map<string, Record<string, unknown>>;
  /** Every call made, in order. */
  llamadas: { nombre: string; args: Record<string, unknown> }[];
  comandos: Map<string, Manejador>;
}

interface AlmacenFalso {
  archivo: string;
  datos: Map<string, unknown>;
}

// Resource and listener ids are unique across bridges, as a host's are across a run: a
// store handle or a late save left over from an earlier test then fails with "unknown
// resource" instead of writing into the next test's files.
let siguiente = 1;

export function crearPuenteFalso(comandos: Record<string, Manejador> = {}): PuenteFalso {
  const archivos = new Map<string, Record<string, unknown>>();
  const porRid = new Map<number, AlmacenFalso>();
  const porArchivo = new Map<string, number>();
  const oyentes = new Map<number, number>(); // eventId -> handler
  const llamadas: PuenteFalso["llamadas"] = [];
  const mapa = new Map(Object.entries(comandos));

  const almacen = (args: Record<string, unknown>) => {
    const a = porRid.get(args.rid as number);
    if (!a) throw "recurso desconocido";
    return a;
  };
  const avisar = (rid: number, key: string, exists: boolean, value: unknown) => {
    for (const handler of oyentes.values())
      emitirCallbackLocal(handler, {
        event: "store://change",
        payload: { resourceId: rid, key, exists, value },
      });
  };

  const operaciones: Record<string, Manejador> = {
    "plugin:store|load": (args) => {
      const archivo = args.path as string;
      const existente = porArchivo.get(archivo);
      if (existente !== undefined) return existente;
      const rid = siguiente++;
      porRid.set(rid, {
        archivo,
        datos: new Map(Object.entries(structuredClone(archivos.get(archivo) ?? {}))),
      });
      porArchivo.set(archivo, rid);
      return rid;
    },
    "plugin:store|get": (args) => {
      const d = almacen(args).datos;
      const k = args.key as string;
      return d.has(k) ? [structuredClone(d.get(k)), true] : [null, false];
    },
    "plugin:store|set": (args) => {
      almacen(args).datos.set(args.key as string, structuredClone(args.value));
      avisar(args.rid as number, args.key as string, true, args.value);
      return null;
    },
    "plugin:store|has": (args) => almacen(args).datos.has(args.key as string),
    "plugin:store|delete": (args) => {
      const borrado = almacen(args).datos.delete(args.key as string);
      if (borrado) avisar(args.rid as number, args.key as string, false, null);
      return borrado;
    },
    "plugin:store|keys": (args) => [...almacen(args).datos.keys()],
    "plugin:store|entries": (args) => [...almacen(args).datos.entries()],
    "plugin:store|clear": (args) => {
      almacen(args).datos.clear();
      return null;
    },
    "plugin:store|save": (args) => {
      const a = almacen(args);
      archivos.set(a.archivo, structuredClone(Object.fromEntries(a.datos)));
      return null;
    },
    "plugin:store|incidencias": () => [],
    "plugin:resources|close": () => null,
    "plugin:event|listen": (args) => {
      const id = siguiente++;
      oyentes.set(id, args.handler as number);
      return id;
    },
    "plugin:event|unlisten": (args) => {
      oyentes.delete(args.eventId as number);
      return null;
    },
  };

  const invocar: Invocador = async (nombre, args = {}) => {
    llamadas.push({ nombre, args });
    const f = mapa.get(nombre) ?? operaciones[nombre];
    if (!f) throw `Comando desconocido: «${nombre}».`;
    return await f(args);
  };
  return { invocar, archivos, llamadas, comandos: mapa };
}

/** Installs a fresh fake bridge for one test and forgets open store handles. */
export function instalarPuenteFalso(comandos: Record<string, Manejador> = {}): PuenteFalso {
  olvidarAlmacenes();
  const p = crearPuenteFalso(comandos);
  sustituirPuente(p.invocar);
  return p;
}
