import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { enviar } from "./enviar.ts";
import { ErrorDeFallo, escribirFallos, parsearFallos, type Fallos, type ReglasDeFallo } from "./fallos.ts";
import { html, texto, type Manejador, type Peticion, type Respuesta } from "./tipos.ts";

interface Ruta {
  metodos: string[];
  patron: RegExp;
  manejador: Manejador;
}

/** Method and path routing; ":nombre" in a pattern matches one path segment. */
export class Enrutador {
  private rutas: Ruta[] = [];

  agregar(metodos: string | string[], patron: string | RegExp, manejador: Manejador): void {
    const lista = (Array.isArray(metodos) ? metodos : [metodos]).map((m) => m.toUpperCase());
    if (lista.includes("GET")) lista.push("HEAD");
    const regex =
      typeof patron === "string"
        ? new RegExp(`^${patron.replace(/[.+?^${}()|[\]\\]/g, "\\$&").replace(/:(\w+)/g, "(?<$1>[^/]+)")}$`)
        : patron;
    this.rutas.push({ metodos: lista, patron: regex, manejador });
  }

  buscar(metodo: string, ruta: string): { manejador: Manejador; params: Record<string, string> } | "metodo" | undefined {
    let otroMetodo = false;
    for (const r of this.rutas) {
      const m = r.patron.exec(ruta);
      if (!m) continue;
      if (!r.metodos.includes(metodo)) {
        otroMetodo = true;
        continue;
      }
      const params: Record<string, string> = {};
      for (const [k, v] of Object.entries(m.groups ?? {})) {
        try {
          params[k] = decodeURIComponent(v ?? "");
        } catch {
          params[k] = v ?? "";
        }
      }
      return { manejador: r.manejador, params };
    }
    return otroMetodo ? "metodo" : undefined;
  }
}

export interface RegistroPeticion {
  instante: string;
  puerto: number;
  metodo: string;
  ruta: string;
  cabeceras: Record<string, string | string[] | undefined>;
  estado?: number;
  /** When the connection of this answer ended (sent whole, or the client went away). */
  cerrada?: string;
}

export interface ContextoServidor {
  enrutador: Enrutador;
  reglas: ReglasDeFallo;
  /** Origin of the main port and of the second port (redirect target of "otro-puerto"). */
  origen(): string;
  origenSecundario(): string;
  registrar(r: RegistroPeticion): void;
}

const PREFIJO_FALLO = "/__fallo/";

interface FallosDePeticion {
  fallos?: Fallos;
  /** Where the knobs came from; the query form is the only one whose last hop goes back to the plain address. */
  fuente: "prefijo" | "consulta" | "regla" | "ninguna";
  url: URL;
}

function extraerFallos(ctx: ContextoServidor, metodo: string, url: URL): FallosDePeticion {
  if (url.pathname.startsWith(PREFIJO_FALLO)) {
    const resto = url.pathname.slice(PREFIJO_FALLO.length);
    const barra = resto.indexOf("/");
    let spec: string;
    try {
      spec = decodeURIComponent(barra < 0 ? resto : resto.slice(0, barra));
    } catch {
      throw new ErrorDeFallo("Prefijo de fallo mal codificado.");
    }
    const limpia = new URL(url);
    limpia.pathname = barra < 0 ? "/" : resto.slice(barra);
    return { fallos: spec === "ninguno" ? {} : parsearFallos(spec), fuente: "prefijo", url: limpia };
  }
  const spec = url.searchParams.get("__fallo");
  if (spec !== null) {
    const limpia = new URL(url);
    limpia.searchParams.delete("__fallo");
    return { fallos: parsearFallos(spec), fuente: "consulta", url: limpia };
  }
  if (url.pathname.startsWith("/__mundo/")) return { fuente: "ninguna", url };
  const fallos = ctx.reglas.tomar(metodo, url);
  return { fallos, fuente: fallos ? "regla" : "ninguna", url };
}

/** Address of the next hop of a redirect knob: the remaining knobs travel in the path prefix. */
function siguienteSalto(p: FallosDePeticion, resto: Fallos, origen: string, relativo: boolean): string {
  const spec = escribirFallos(resto);
  // A rule would match the plain address again; "ninguno" keeps the last hop out of rules.
  const prefijo = spec ? `${PREFIJO_FALLO}${encodeURIComponent(spec)}` : p.fuente === "consulta" ? "" : `${PREFIJO_FALLO}ninguno`;
  const ruta = `${prefijo}${p.url.pathname}${p.url.search}`;
  return relativo ? ruta : `${origen}${ruta}`;
}

function respuestaDeFallo(ctx: ContextoServidor, p: FallosDePeticion): Respuesta | undefined {
  const f = p.fallos;
  if (!f) return undefined;
  if (f.redirigir || f.redirigirRelativo) {
    const relativo = !f.redirigir;
    const resto = { ...f };
    if (relativo) resto.redirigirRelativo = f.redirigirRelativo! - 1;
    else resto.redirigir = f.redirigir! - 1;
    const location = siguienteSalto(p, resto, ctx.origen(), relativo);
    return { estado: 302, cabeceras: { Location: location, "Content-Length": 0 } };
  }
  // The same knobs travel to the next hop, so the loop never ends.
  if (f.bucle) return { estado: 302, cabeceras: { Location: siguienteSalto(p, f, ctx.origen(), false), "Content-Length": 0 } };
  if (f.otroPuerto) {
    const location = siguienteSalto(p, { ...f, otroPuerto: false }, ctx.origenSecundario(), false);
    return { estado: 302, cabeceras: { Location: location, "Content-Length": 0 } };
  }
  if (f.sinLocation) return { estado: 302, cabeceras: { "Content-Length": 0 } };
  if (f.estado !== undefined) {
    return texto(`Error simulado por el mundo (${f.estado})\n`, f.estado);
  }
  if (f.html) {
    return html("<!doctype html><html><head><title>Portal</title></head><body><h1>Página de acceso</h1></body></html>\n");
  }
  return undefined;
}

function leerCuerpo(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolver, rechazar) => {
    const partes: Buffer[] = [];
    req.on("data", (c: Buffer) => partes.push(c));
    req.on("end", () => resolver(Buffer.concat(partes)));
    req.on("error", rechazar);
  });
}

async function atender(ctx: ContextoServidor, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const metodo = (req.method ?? "GET").toUpperCase();
  const puerto = req.socket.localPort ?? 0;
  const registro: RegistroPeticion = {
    instante: new Date().toISOString(),
    puerto,
    metodo,
    ruta: req.url ?? "/",
    cabeceras: { ...req.headers },
  };
  ctx.registrar(registro);
  res.once("finish", () => (registro.estado = res.statusCode));
  res.once("close", () => (registro.cerrada = new Date().toISOString()));

  let p: FallosDePeticion;
  try {
    p = extraerFallos(ctx, metodo, new URL(req.url ?? "/", `http://127.0.0.1:${puerto}`));
  } catch (e) {
    if (!(e instanceof ErrorDeFallo)) throw e;
    return enviar(req, res, texto(`${e.message}\n`, 400));
  }
  let r = respuestaDeFallo(ctx, p);
  if (!r) {
    if (metodo === "OPTIONS") {
      r = {
        estado: 204,
        cabeceras: {
          "Access-Control-Allow-Origin": "*",
          "Access-Control-Allow-Methods": "GET, POST, DELETE, OPTIONS",
          "Access-Control-Allow-Headers": "*",
        },
      };
    } else {
      const hallada = ctx.enrutador.buscar(metodo, p.url.pathname);
      if (hallada === undefined) r = texto("No encontrado\n", 404);
      else if (hallada === "metodo") r = texto("Método no permitido\n", 405);
      else {
        const pet: Peticion = {
          req,
          metodo,
          url: p.url,
          params: hallada.params,
          origen: ctx.origen(),
          leerCuerpo: () => leerCuerpo(req),
        };
        r = await hallada.manejador(pet);
      }
    }
  }
  await enviar(req, res, r, p.fallos);
}

export function crearServidor(ctx: ContextoServidor): Server {
  const servidor = createServer((req, res) => {
    atender(ctx, req, res).catch((e: unknown) => {
      console.error("mundo: error atendiendo", req.method, req.url?.split("?")[0], e);
      if (!res.headersSent) {
        res.writeHead(500, { "Content-Type": "text/plain; charset=utf-8" });
        res.end("Error interno del mundo\n");
      } else {
        res.destroy();
      }
    });
  });
  servidor.keepAliveTimeout = 5000;
  return servidor;
}
