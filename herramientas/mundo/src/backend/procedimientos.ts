import { randomUUID } from "node:crypto";
import { json, type Peticion, type Respuesta } from "../http/tipos.ts";

/**
 * The hosted backend's remote procedures, kept in memory per device id. The gateway checks
 * the anonymous key as the hosted service does; the procedures answer rejections the way
 * the database raises them: status 400 and a JSON object with `message`.
 */

export interface FilaLista {
  id: string;
  tipo: string;
  nombre: string;
  datos: unknown;
  creada_en: string;
}

export interface Dispositivo {
  clave: string;
  pinBorrado: string | null;
  listas: Map<string, FilaLista>;
  copia: { datos: unknown; guardada_en: string } | null;
}

const CODIGO = /^[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;

class Rechazo extends Error {}

const ARGUMENTOS: Record<string, string[]> = {
  obtener_listas_dispositivo: ["p_device_id", "p_clave_gestion"],
  guardar_lista_dispositivo_id: ["p_device_id", "p_clave_gestion", "p_id", "p_nombre", "p_tipo", "p_datos"],
  hay_pin_borrado: ["p_device_id", "p_clave_gestion"],
  eliminar_lista_dispositivo: ["p_device_id", "p_clave_gestion", "p_id", "p_pin"],
  guardar_copia_configuracion: ["p_device_id", "p_clave_gestion", "p_datos"],
  obtener_copia_configuracion: ["p_device_id", "p_clave_gestion"],
};

function ahoraPostgres(): string {
  return new Date().toISOString().replace("Z", "+00:00");
}

export class Backend {
  readonly dispositivos = new Map<string, Dispositivo>();

  constructor(private readonly claveAnonima: string) {}

  reiniciar(): void {
    this.dispositivos.clear();
  }

  /** The device with these codes; `crear` registers a new one with this key. */
  dispositivo(id: unknown, clave: unknown, crear: boolean): Dispositivo | undefined {
    if (typeof id !== "string" || !CODIGO.test(id)) throw new Rechazo("Código de dispositivo no válido.");
    if (typeof clave !== "string" || !CODIGO.test(clave)) throw new Rechazo("Clave de gestión no válida.");
    let d = this.dispositivos.get(id);
    if (d && d.clave !== clave) throw new Rechazo("La clave de gestión no corresponde a este dispositivo.");
    if (!d && crear) {
      d = { clave, pinBorrado: null, listas: new Map(), copia: null };
      this.dispositivos.set(id, d);
    }
    return d;
  }

  private ejecutar(nombre: string, a: Record<string, unknown>): unknown {
    switch (nombre) {
      case "obtener_listas_dispositivo": {
        const d = this.dispositivo(a.p_device_id, a.p_clave_gestion, false);
        return [...(d?.listas.values() ?? [])].map(({ id, tipo, nombre: n, datos }) => ({ id, tipo, nombre: n, datos }));
      }
      case "guardar_lista_dispositivo_id": {
        const d = this.dispositivo(a.p_device_id, a.p_clave_gestion, true)!;
        if (a.p_tipo !== "m3u_url" && a.p_tipo !== "xtream") throw new Rechazo("Tipo de lista no válido.");
        if (typeof a.p_nombre !== "string") throw new Rechazo("Falta el nombre de la lista.");
        if (typeof a.p_datos !== "object" || a.p_datos === null) throw new Rechazo("Faltan los datos de la lista.");
        const previa = typeof a.p_id === "string" ? d.listas.get(a.p_id) : undefined;
        const id = previa?.id ?? randomUUID();
        d.listas.set(id, { id, tipo: a.p_tipo, nombre: a.p_nombre, datos: a.p_datos, creada_en: previa?.creada_en ?? ahoraPostgres() });
        return id;
      }
      case "hay_pin_borrado":
        return this.dispositivo(a.p_device_id, a.p_clave_gestion, false)?.pinBorrado != null;
      case "eliminar_lista_dispositivo": {
        const d = this.dispositivo(a.p_device_id, a.p_clave_gestion, false);
        if (d?.pinBorrado != null && a.p_pin !== d.pinBorrado) throw new Rechazo("El PIN de borrado no es correcto.");
        if (typeof a.p_id === "string") d?.listas.delete(a.p_id);
        return undefined;
      }
      case "guardar_copia_configuracion": {
        const d = this.dispositivo(a.p_device_id, a.p_clave_gestion, true)!;
        if (typeof a.p_datos !== "object" || a.p_datos === null) throw new Rechazo("Faltan los datos de la copia.");
        d.copia = { datos: a.p_datos, guardada_en: ahoraPostgres() };
        return undefined;
      }
      case "obtener_copia_configuracion": {
        const copia = this.dispositivo(a.p_device_id, a.p_clave_gestion, false)?.copia;
        return copia ? [copia] : [];
      }
      default:
        throw new Error(`procedimiento sin implementar: ${nombre}`);
    }
  }

  private puerta(pet: Peticion): Respuesta | undefined {
    const apikey = pet.req.headers.apikey;
    if (!apikey) {
      return json({ message: "No API key found in request", hint: "No `apikey` request header or url param was found." }, 401);
    }
    if (apikey !== this.claveAnonima) {
      return json({ message: "Invalid API key", hint: "Double check your Supabase `anon` or `service_role` API key." }, 401);
    }
    const auth = pet.req.headers.authorization;
    if (auth !== undefined && auth !== `Bearer ${this.claveAnonima}`) {
      return json({ code: "PGRST301", details: null, hint: null, message: "JWSError JWSInvalidSignature" }, 401);
    }
    return undefined;
  }

  async atender(pet: Peticion): Promise<Respuesta> {
    const negada = this.puerta(pet);
    if (negada) return negada;
    const nombre = pet.params.procedimiento!;
    let args: unknown;
    try {
      const crudo = (await pet.leerCuerpo()).toString("utf8");
      args = crudo.trim() === "" ? {} : JSON.parse(crudo);
    } catch {
      return json({ code: "PGRST102", details: null, hint: null, message: "Empty or invalid json" }, 400);
    }
    const esperados = ARGUMENTOS[nombre];
    const dados = typeof args === "object" && args !== null && !Array.isArray(args) ? Object.keys(args).sort() : [];
    if (!esperados || dados.join(",") !== [...esperados].sort().join(",")) {
      return json(
        {
          code: "PGRST202",
          details: `Searched for the function public.${nombre} with parameters ${dados.join(", ")} or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.`,
          hint: null,
          message: `Could not find the function public.${nombre}(${dados.join(", ")}) in the schema cache`,
        },
        404,
      );
    }
    try {
      const r = this.ejecutar(nombre, args as Record<string, unknown>);
      return r === undefined ? { estado: 204 } : json(r);
    } catch (e) {
      if (!(e instanceof Rechazo)) throw e;
      return json({ code: "P0001", details: null, hint: null, message: e.message }, 400);
    }
  }
}
