// Reading and writing the lists state. Channels live in their own store under each list
// id and are written only when a list's array was replaced (compared by identity), so the
// frequent configuration changes touch only the small settings store.
import type { Almacen } from "../plataforma";
import { almacenAjustes, almacenCanales } from "./almacenes";
import { completarConfig } from "./configuracion";
import { esDirecto } from "./m3u";
import type { Canal, EntradaLista, EstadoListas, Lista, OrigenLista } from "./tipos";
import { esObjeto } from "./xtream";

export const CLAVE_ESTADO_LISTAS = "estadoListas";

export function estadoVacio(): EstadoListas {
  return { listaActivaId: null, listas: {} };
}

export interface ListasCargadas {
  estado: EstadoListas;
  /**
   * Keys of the channels store by list id: the array stored there exactly as it stands in
   * memory, or null for a key whose stored content differs (it is rewritten or deleted).
   */
  guardados: Map<string, Canal[] | null>;
}

function leerOrigen(v: unknown): OrigenLista | null {
  if (!esObjeto(v)) return null;
  if (v.tipo === "m3u_url" && typeof v.url === "string") return { tipo: "m3u_url", url: v.url };
  if (v.tipo === "xtream" && esObjeto(v.credenciales)) {
    const { servidor, usuario, contrasena } = v.credenciales;
    if (
      typeof servidor === "string" &&
      typeof usuario === "string" &&
      typeof contrasena === "string"
    )
      return { tipo: "xtream", credenciales: { servidor, usuario, contrasena } };
  }
  return null;
}

function esCanalValido(c: unknown): c is Canal {
  if (!esObjeto(c)) return false;
  return (
    typeof c.id === "string" &&
    typeof c.nombre === "string" &&
    typeof c.grupo === "string" &&
    typeof c.url === "string" &&
    (c.logo === null || typeof c.logo === "string")
  );
}

/** A stored list record without its channels, or null when it cannot be used. */
function leerLista(v: unknown): Omit<Lista, "canales"> | null {
  if (!esObjeto(v) || typeof v.id !== "string" || v.id === "") return null;
  const origen = leerOrigen(v.origen);
  if (!origen) return null;
  const { canales: _canales, ...resto } = v;
  void _canales;
  const lista: Omit<Lista, "canales"> = {
    ...resto,
    id: v.id,
    nombre: typeof v.nombre === "string" ? v.nombre : "",
    origen,
    creadaEn: typeof v.creadaEn === "string" ? v.creadaEn : "",
    actualizadaEn: typeof v.actualizadaEn === "string" ? v.actualizadaEn : "",
  };
  if (typeof v.panelId !== "string" && typeof v.panelId !== "number") delete lista.panelId;
  return lista;
}

/** Reads the lists state: channels attached, only live ones, configurations completed. */
export async function cargarEstadoListas(): Promise<ListasCargadas> {
  const guardados = new Map<string, Canal[] | null>();
  const guardado = await (await almacenAjustes()).get(CLAVE_ESTADO_LISTAS);
  if (!esObjeto(guardado) || !esObjeto(guardado.listas))
    return { estado: estadoVacio(), guardados };

  let canalesAlmacen: Almacen | null = null;
  const listas: Record<string, EntradaLista> = {};
  for (const entrada of Object.values(guardado.listas)) {
    if (!esObjeto(entrada)) continue;
    const lista = leerLista(entrada.lista);
    if (!lista || Object.hasOwn(listas, lista.id)) continue;
    const enLinea = esObjeto(entrada.lista) ? entrada.lista.canales : undefined;
    let leidos: unknown;
    if (Array.isArray(enLinea)) leidos = enLinea;
    else {
      canalesAlmacen ??= await almacenCanales();
      leidos = await canalesAlmacen.get(lista.id);
    }
    const todos = Array.isArray(leidos) ? leidos : [];
    const canales = todos.filter((c): c is Canal => esCanalValido(c) && esDirecto(c.url));
    // Only an array that is in the store exactly as it stands may skip the next write.
    if (leidos !== undefined && !Array.isArray(enLinea))
      guardados.set(lista.id, canales.length === todos.length ? canales : null);
    listas[lista.id] = { lista: { ...lista, canales }, config: completarConfig(entrada.config) };
  }
  const activa = guardado.listaActivaId;
  const listaActivaId = typeof activa === "string" && Object.hasOwn(listas, activa) ? activa : null;
  return { estado: { listaActivaId, listas }, guardados };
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

/**
 * Writes the lists state. Saves run one after another; an array counts as saved only once
 * its store file was saved, so a failed save is retried by the next one.
 */
export class GuardadorListas {
  private cola: Promise<void> = Promise.resolve();

  constructor(private readonly guardados: Map<string, Canal[] | null>) {}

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
      await canales.set(id, lista.canales);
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
    const ajustes = await almacenAjustes();
    await ajustes.set(CLAVE_ESTADO_LISTAS, estadoSinCanales(estado));
    await ajustes.save();
  }
}
