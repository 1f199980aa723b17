// Reading and writing the lists state. Channels live in their own store under each list
// id and are written only when a list's array was replaced (compared by identity), so the
// frequent configuration changes touch only the small settings store.
import type { Almacen } from "../plataforma";
import { almacenAjustes, almacenCanales } from "./almacenes";
import { formaGuardadaCanales, leerCanalesGuardados } from "./canales-guardados";
import { completarConfig } from "./configuracion";
import {
  GRUPO_POR_DEFECTO,
  NOMBRE_CANAL_POR_DEFECTO,
  esDirecto,
  hacerIdsUnicos,
  idDeCanal,
} from "./m3u";
import {
  configPorDefecto,
  type Canal,
  type ConfigLista,
  type EntradaLista,
  type EstadoListas,
  type Lista,
  type OrigenLista,
} from "./tipos";
import { CLAVE_ESTADO_LISTAS, tomarLecturaTemprana } from "./lectura-temprana";
import { esObjeto } from "./objeto";

export { CLAVE_ESTADO_LISTAS };

export function estadoVacio(): EstadoListas {
  return { listaActivaId: null, listas: {} };
}

export interface ListasCargadas {
  estado: EstadoListas;
  /**
   * Keys of the channels store by list id: the array whose channels are stored there exactly
   * as they stand in memory (in either stored form), or null for a key whose stored content
   * differs (it is rewritten or deleted).
   */
  guardados: Map<string, Canal[] | null>;
  /** What the file holds that this version cannot use: kept in the file, out of the screens. */
  intactos?: Intactos;
  /** Names of the lists whose channels could not be read: shown empty, kept in the file. */
  canalesIlegibles?: string[];
  /**
   * The channel arrays read here: each record was checked on the way in, and only live
   * streams were kept (see `anotarDirectos`).
   */
  directos: Canal[][];
}

/**
 * Stored data that this version does not understand. It is never shown, and it is written
 * back as it was, so that a damaged or newer file loses nothing by being opened here.
 */
export interface Intactos {
  /** Entries of "estadoListas" whose list cannot be read, by their stored key. */
  listas: Record<string, unknown>;
  /**
   * Channel entries that cannot be read, by list id, written after the list's channels as
   * long as the list still has the array they were loaded with (`junto`); a new download
   * replaces them with the provider's list.
   */
  canales: Map<string, { junto: Canal[]; extra: unknown[] }>;
  /**
   * Configuration members stored with another shape than the one read (a wrong type, items
   * that are not text, a policy this version does not know), by list id: the stored value
   * is written back while the member is still the one read (`leida`).
   */
  config: Map<string, { leida: ConfigLista; crudos: Record<string, unknown> }>;
  /** Members of the stored state beside `listaActivaId` and `listas`, written back beside them. */
  estado: Record<string, unknown>;
  /** Members of an entry beside `lista` and `config`, by list id, written back in the entry. */
  entradas: Map<string, Record<string, unknown>>;
  /**
   * A stored state that holds no `listas` object (another shape, a later version's): while
   * the page has no list it is not written over at all; the first save with a list keeps its
   * members beside the new ones, and a value that cannot be kept so (not an object, or a
   * `listas` member of another type) is kept whole under CLAVE_ESTADO_APARTADO.
   */
  estadoIlegible?: { valor: unknown };
}

/** The settings key where a stored lists state that had to be replaced is kept as it was. */
export const CLAVE_ESTADO_APARTADO = "estadoListasIlegible";

function intactosVacios(): Intactos {
  return { listas: {}, canales: new Map(), config: new Map(), estado: {}, entradas: new Map() };
}

/** The members of `v` other than `conocidos`. */
function otrosMiembros(v: Record<string, unknown>, conocidos: readonly string[]) {
  const otros: Record<string, unknown> = {};
  for (const [k, x] of Object.entries(v)) if (!conocidos.includes(k)) otros[k] = x;
  return otros;
}

const MIEMBROS_ESTADO = ["listaActivaId", "listas"] as const;
const MIEMBROS_ENTRADA = ["lista", "config"] as const;

/** A stored text: itself, "" when missing or null, undefined when it is something else. */
function textoGuardado(v: unknown, porDefecto = ""): string | undefined {
  if (v === undefined || v === null) return porDefecto;
  return typeof v === "string" ? v : undefined;
}

function leerOrigen(v: unknown): OrigenLista | null {
  if (!esObjeto(v)) return null;
  if (v.tipo === "m3u_url") {
    const url = textoGuardado(v.url);
    return url === undefined ? null : { tipo: "m3u_url", url };
  }
  if (v.tipo === "xtream" && esObjeto(v.credenciales)) {
    const servidor = textoGuardado(v.credenciales.servidor);
    const usuario = textoGuardado(v.credenciales.usuario);
    const contrasena = textoGuardado(v.credenciales.contrasena);
    if (servidor !== undefined && usuario !== undefined && contrasena !== undefined)
      return { tipo: "xtream", credenciales: { servidor, usuario, contrasena } };
  }
  return null;
}

/**
 * A stored channel with missing members filled in (an id from its address, the parser's
 * name and group, no logo); "descartar" for one that is not a live stream; null for one
 * that cannot be read (no address, a member of another type).
 */
function leerCanal(c: unknown): Canal | "descartar" | null {
  if (!esObjeto(c) || typeof c.url !== "string") return null;
  if (!esDirecto(c.url)) return "descartar";
  const id = textoGuardado(c.id);
  const nombre = textoGuardado(c.nombre, NOMBRE_CANAL_POR_DEFECTO);
  const grupo = textoGuardado(c.grupo, GRUPO_POR_DEFECTO);
  if (id === undefined || nombre === undefined || grupo === undefined) return null;
  const logo = typeof c.logo === "string" ? c.logo : null;
  // A complete record is used as read: copying 100 000 of them costs a visible pause.
  if (id !== "" && c.nombre === nombre && c.grupo === grupo && c.logo === logo)
    return c as unknown as Canal;
  return { ...c, id: id || idDeCanal(c.url), nombre, logo, grupo, url: c.url };
}

/** A stored list record without its channels, or null when it cannot be used. */
function leerLista(v: unknown): Omit<Lista, "canales"> | null {
  if (!esObjeto(v) || typeof v.id !== "string" || v.id === "") return null;
  const origen = leerOrigen(v.origen);
  const nombre = textoGuardado(v.nombre);
  const creadaEn = textoGuardado(v.creadaEn);
  const actualizadaEn = textoGuardado(v.actualizadaEn);
  if (!origen || nombre === undefined || creadaEn === undefined || actualizadaEn === undefined)
    return null;
  const { canales: _canales, ...resto } = v;
  void _canales;
  const lista: Omit<Lista, "canales"> = {
    ...resto,
    id: v.id,
    nombre,
    origen,
    creadaEn,
    actualizadaEn,
  };
  if (typeof v.panelId !== "string" && typeof v.panelId !== "number") delete lista.panelId;
  return lista;
}

/** Stored configuration members whose stored form differs from what was read. */
function crudosDeConfig(guardada: unknown, leida: ConfigLista): Record<string, unknown> {
  const crudos: Record<string, unknown> = {};
  if (!esObjeto(guardada)) return crudos;
  for (const clave of Object.keys(configPorDefecto())) {
    const v = guardada[clave];
    if (v !== undefined && JSON.stringify(v) !== JSON.stringify(leida[clave as keyof ConfigLista]))
      crudos[clave] = v;
  }
  return crudos;
}

/**
 * Reads the lists state: channels attached, only live ones, configurations completed.
 * Missing members are filled in; what cannot be read is kept aside in `intactos`.
 */
export async function cargarEstadoListas(): Promise<ListasCargadas> {
  const guardados = new Map<string, Canal[] | null>();
  const intactos = intactosVacios();
  const pronto = tomarLecturaTemprana();
  const guardado = pronto
    ? await pronto.guardado
    : await (await almacenAjustes()).get(CLAVE_ESTADO_LISTAS);
  // An array of entries (keys 0, 1, …) is read like the object it stands for.
  const entradas = esObjeto(guardado) ? guardado.listas : undefined;
  if (!esObjeto(guardado) || typeof entradas !== "object" || entradas === null) {
    if (guardado !== undefined && guardado !== null) {
      intactos.estadoIlegible = { valor: guardado };
      if (esObjeto(guardado)) intactos.estado = otrosMiembros(guardado, MIEMBROS_ESTADO);
    }
    return { estado: estadoVacio(), guardados, intactos, directos: [] };
  }
  intactos.estado = otrosMiembros(guardado, MIEMBROS_ESTADO);

  let canalesAlmacen: Almacen | null = null;
  const ilegibles: string[] = [];
  const directos: Canal[][] = [];
  const adelantados = pronto ? await pronto.canales : null;
  const listas: Record<string, EntradaLista> = {};
  // Of two entries with the same list id, one is read and the other kept aside as it is:
  // the one stored under that id, else the first. Saving writes the one read under the id,
  // so the next start reads the same one again.
  const leidas = Object.entries(entradas).map(
    ([clave, entrada]) =>
      [clave, entrada, esObjeto(entrada) ? leerLista(entrada.lista) : null] as const,
  );
  const elegida = new Map<string, string>();
  for (const [clave, , lista] of leidas)
    if (lista && (!elegida.has(lista.id) || clave === lista.id)) elegida.set(lista.id, clave);
  for (const [clave, entrada, lista] of leidas) {
    if (!esObjeto(entrada) || !lista || elegida.get(lista.id) !== clave) {
      intactos.listas[clave] = entrada;
      continue;
    }
    const enLinea = esObjeto(entrada.lista) ? entrada.lista.canales : undefined;
    let leidos: unknown;
    let fallida = false;
    const adelantado = adelantados?.get(lista.id);
    adelantados?.delete(lista.id);
    try {
      if (Array.isArray(enLinea)) leidos = enLinea;
      else if (adelantado) leidos = await adelantado;
      else {
        canalesAlmacen ??= await almacenCanales();
        leidos = await canalesAlmacen.get(lista.id);
      }
    } catch {
      // This list's channels could not be read now: it shows empty and its stored value is
      // left as it is (counted as saved for this empty array); the other lists load.
      fallida = true;
    }
    const todos: unknown[] = (!fallida && leerCanalesGuardados(leidos)) || [];
    const canales: Canal[] = [];
    const extra: unknown[] = [];
    let descartados = 0;
    for (const c of todos) {
      const leido = leerCanal(c);
      if (leido === "descartar") descartados++;
      else if (leido) canales.push(leido);
      else extra.push(c);
    }
    directos.push(canales);
    // Lists stored before ids were made unique: the first of two colliding addresses keeps
    // the id, as it is written again the same way at every start.
    hacerIdsUnicos(canales);
    if (extra.length) intactos.canales.set(lista.id, { junto: canales, extra });
    // A stored array that lost nothing by being read need not be written again; one that
    // held films or series is written back without them.
    if (fallida) {
      guardados.set(lista.id, canales);
      ilegibles.push(lista.nombre);
    } else if (leidos !== undefined && !Array.isArray(enLinea))
      guardados.set(lista.id, descartados === 0 ? canales : null);
    const config = completarConfig(entrada.config);
    const crudos = crudosDeConfig(entrada.config, config);
    if (Object.keys(crudos).length) intactos.config.set(lista.id, { leida: config, crudos });
    const otros = otrosMiembros(entrada, MIEMBROS_ENTRADA);
    if (Object.keys(otros).length) intactos.entradas.set(lista.id, otros);
    listas[lista.id] = { lista: { ...lista, canales }, config };
  }
  const activa = guardado.listaActivaId;
  const listaActivaId = typeof activa === "string" && Object.hasOwn(listas, activa) ? activa : null;
  return {
    estado: { listaActivaId, listas },
    guardados,
    intactos,
    canalesIlegibles: ilegibles,
    directos,
  };
}

/** The stored form of the state: every list without its `canales` member. */
export function estadoSinCanales(estado: EstadoListas): unknown {
  const listas: Record<string, unknown> = {};
  for (const [id, { lista, config }] of Object.entries(estado.listas)) {
    const { canales: _canales, ...sinCanales } = lista;
    void _canales;
    listas[id] = { lista: sinCanales, config };
  }
  return { listaActivaId: estado.listaActivaId, listas };
}

/** The stored form with what this version could not read put back where it was. */
function formaGuardada(estado: EstadoListas, intactos: Intactos): unknown {
  const forma = estadoSinCanales(estado) as { listas: Record<string, { config: unknown }> };
  for (const [id, { leida, crudos }] of intactos.config) {
    const entrada = forma.listas[id];
    if (!entrada) continue;
    const config = { ...(entrada.config as Record<string, unknown>) };
    for (const [clave, crudo] of Object.entries(crudos))
      if (config[clave] === leida[clave as keyof ConfigLista]) config[clave] = crudo;
    entrada.config = config;
  }
  for (const [id, otros] of intactos.entradas) {
    const entrada = forma.listas[id];
    if (entrada) forma.listas[id] = { ...entrada, ...otros };
  }
  // An entry kept aside keeps its key unless a list read or added since is stored under it
  // (a second entry with a list's id, under that id): then it goes under a free key beside.
  for (const [clave, entrada] of Object.entries(intactos.listas)) {
    let libre = clave;
    for (let n = 2; Object.hasOwn(forma.listas, libre); n++) libre = `${clave}~${n}`;
    forma.listas[libre] = entrada as { config: unknown };
  }
  return { ...forma, ...intactos.estado };
}

/**
 * Writes the lists state. Saves run one after another; an array counts as saved only once
 * its store file was saved, so a failed save is retried by the next one.
 */
export class GuardadorListas {
  private cola: Promise<void> = Promise.resolve();

  constructor(
    private readonly guardados: Map<string, Canal[] | null>,
    private readonly intactos: Intactos = intactosVacios(),
  ) {}

  guardar(estado: EstadoListas): Promise<void> {
    const hecho = this.cola.then(() => this.escribir(estado));
    this.cola = hecho.catch(() => {});
    return hecho;
  }

  /** Resolves when every save asked for so far has ended (whatever its outcome). */
  terminado(): Promise<void> {
    return this.cola;
  }

  private async escribir(estado: EstadoListas): Promise<void> {
    const escritos = new Map<string, Canal[]>();
    const borrados: string[] = [];
    let canales: Almacen | null = null;
    for (const [id, { lista }] of Object.entries(estado.listas)) {
      if (this.guardados.get(id) === lista.canales) continue;
      canales ??= await almacenCanales();
      // Until the file is saved the key counts as present but not matching.
      this.guardados.set(id, null);
      const aparte = this.intactos.canales.get(id);
      if (aparte && aparte.junto !== lista.canales) this.intactos.canales.delete(id);
      const valor =
        aparte?.junto === lista.canales ? [...lista.canales, ...aparte.extra] : lista.canales;
      await canales.set(id, formaGuardadaCanales(valor));
      escritos.set(id, lista.canales);
    }
    for (const id of this.guardados.keys()) {
      if (Object.hasOwn(estado.listas, id)) continue;
      canales ??= await almacenCanales();
      await canales.delete(id);
      borrados.push(id);
    }
    if (canales) {
      await canales.save();
      for (const [id, arr] of escritos) this.guardados.set(id, arr);
      for (const id of borrados) this.guardados.delete(id);
    }
    const ilegible = this.intactos.estadoIlegible;
    // A stored state this version cannot read is not replaced by an empty one.
    if (ilegible && Object.keys(estado.listas).length === 0) return;
    const ajustes = await almacenAjustes();
    const { valor } = ilegible ?? {};
    if (ilegible && (!esObjeto(valor) || Object.hasOwn(valor, "listas")))
      await ajustes.set(CLAVE_ESTADO_APARTADO, valor);
    await ajustes.set(CLAVE_ESTADO_LISTAS, formaGuardada(estado, this.intactos));
    await ajustes.save();
    if (ilegible === this.intactos.estadoIlegible) delete this.intactos.estadoIlegible;
  }
}
