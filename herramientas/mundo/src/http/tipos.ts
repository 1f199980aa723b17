import type { IncomingMessage } from "node:http";
import type { Readable } from "node:stream";

/** What a route answers; the sender applies the fault knobs on the way out. */
export interface Respuesta {
  estado: number;
  cabeceras?: Record<string, string | number>;
  /** A Buffer or text is sent whole with Content-Length; a stream is sent chunk by chunk. */
  cuerpo?: Buffer | string | Readable | null;
}

export interface Peticion {
  req: IncomingMessage;
  metodo: string;
  /** Full address as the client asked for it, fault prefix already removed. */
  url: URL;
  /** Path parameters of the matched route, percent-decoded. */
  params: Record<string, string>;
  /** The world's own origin on the main port, for absolute addresses in answers. */
  origen: string;
  leerCuerpo(): Promise<Buffer>;
}

export type Manejador = (pet: Peticion) => Promise<Respuesta> | Respuesta;

export function json(valor: unknown, estado = 200, cabeceras: Record<string, string> = {}): Respuesta {
  return {
    estado,
    cabeceras: { "Content-Type": "application/json; charset=utf-8", ...cabeceras },
    cuerpo: JSON.stringify(valor),
  };
}

export function texto(cuerpo: string, estado = 200, tipo = "text/plain; charset=utf-8"): Respuesta {
  return { estado, cabeceras: { "Content-Type": tipo }, cuerpo };
}

export function html(cuerpo: string, estado = 200): Respuesta {
  return texto(cuerpo, estado, "text/html; charset=utf-8");
}

export function noEncontrado(): Respuesta {
  return texto("No encontrado\n", 404);
}

export function escaparHtml(s: string): string {
  return s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}
