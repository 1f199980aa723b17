// The streaming proxy's address, asked of the host once per page: the pending or finished
// answer (a failure too) is shared by every later caller.
import { invocar } from "../plataforma";
import { urlProxy } from "./reglas";

export interface DireccionProxy {
  puerto: number;
  token: string;
}

let pedida: Promise<DireccionProxy> | null = null;
let conocida: DireccionProxy | null = null;

export function direccionProxy(): Promise<DireccionProxy> {
  pedida ??= invocar<unknown>("obtener_puerto_proxy").then((v) => {
    if (!Array.isArray(v) || typeof v[0] !== "number" || typeof v[1] !== "string")
      throw new Error("Respuesta inesperada del proxy.");
    return (conocida = { puerto: v[0], token: v[1] });
  });
  return pedida;
}

/**
 * The proxy URL at once when the address is already known, else null. A caller that waits
 * even one turn for a known answer lets the work queued behind it go first: hls.js attaches
 * the video element right after asking for the playlist, and WebKit's media load that
 * follows holds the page's thread for 70-150 ms, with the request not yet sent.
 */
export function urlPorProxyYa(url: string): string | null {
  return conocida && urlProxy(conocida.puerto, conocida.token, url);
}

export async function urlPorProxy(url: string): Promise<string> {
  const d = await direccionProxy();
  return urlProxy(d.puerto, d.token, url);
}

/** Tests: forget the answer. */
export function olvidarDireccionProxy(): void {
  pedida = null;
  conocida = null;
}
