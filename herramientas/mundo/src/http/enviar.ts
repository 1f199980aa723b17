import type { IncomingMessage, ServerResponse } from "node:http";
import { Readable } from "node:stream";
import type { Fallos } from "./fallos.ts";
import type { Respuesta } from "./tipos.ts";

function dormir(ms: number, res: ServerResponse): Promise<void> {
  return new Promise((resolver) => {
    const t = setTimeout(fin, ms);
    function fin() {
      clearTimeout(t);
      res.off("close", fin);
      resolver();
    }
    res.once("close", fin);
  });
}

function escribir(res: ServerResponse, trozo: Buffer): Promise<void> {
  return new Promise((resolver) => {
    if (res.destroyed || res.writableEnded) return resolver();
    const lleno = !res.write(trozo);
    if (!lleno) return resolver();
    const fin = () => {
      res.off("drain", fin);
      res.off("close", fin);
      resolver();
    };
    res.once("drain", fin);
    res.once("close", fin);
  });
}

/** The body over and over, as a server that never stops sending. */
function sinFin(cuerpo: Buffer): Readable {
  const trozo = cuerpo.length > 0 ? Buffer.concat(Array(Math.ceil((64 * 1024) / cuerpo.length)).fill(cuerpo)) : Buffer.alloc(64 * 1024, 32);
  return new Readable({
    read() {
      this.push(trozo);
    },
  });
}

function trozos(cuerpo: Buffer | Readable): AsyncIterable<Buffer> {
  if (Buffer.isBuffer(cuerpo)) {
    // Split a whole body so that the stall and slow knobs act in the middle of it.
    return (async function* () {
      for (let i = 0; i < cuerpo.length; i += 64 * 1024) yield cuerpo.subarray(i, i + 64 * 1024);
    })();
  }
  return cuerpo;
}

/** Sends an answer, applying the body-level fault knobs (delay, stall, cut, slow). */
export async function enviar(
  req: IncomingMessage,
  res: ServerResponse,
  r: Respuesta,
  f: Fallos = {},
): Promise<void> {
  let cuerpo = typeof r.cuerpo === "string" ? Buffer.from(r.cuerpo) : (r.cuerpo ?? null);
  const descartar = () => {
    if (cuerpo instanceof Readable) cuerpo.destroy();
  };
  if (f.retrasoMs) await dormir(f.retrasoMs, res);
  if (res.destroyed) return descartar();
  if (f.cortarBytes === 0) {
    descartar();
    req.socket.resetAndDestroy();
    return;
  }
  const cabeceras: Record<string, string | number> = { ...r.cabeceras };
  if (f.sinFin && Buffer.isBuffer(cuerpo)) {
    cuerpo = sinFin(cuerpo);
    for (const k of Object.keys(cabeceras)) if (k.toLowerCase() === "content-length") delete cabeceras[k];
  }
  if (f.cabeceraLarga) cabeceras["X-Relleno"] = "r".repeat(f.cabeceraLarga);
  if (Buffer.isBuffer(cuerpo) && !Object.keys(cabeceras).some((k) => k.toLowerCase() === "content-length")) {
    cabeceras["Content-Length"] = cuerpo.length;
  }
  res.writeHead(r.estado, cabeceras);
  if (req.method === "HEAD" || cuerpo === null) {
    descartar();
    res.end();
    return;
  }
  // A live source waiting for its next chunk learns at once that the client left.
  res.once("close", descartar);
  let enviados = 0;
  let estancado = false;
  try {
    for await (const trozo of trozos(cuerpo)) {
      if (res.destroyed) return;
      let resto: Buffer = trozo;
      while (resto.length > 0) {
        if (res.destroyed) return;
        if (f.estancar && !estancado && enviados >= f.estancar.bytes) {
          estancado = true;
          await dormir(f.estancar.ms, res);
          continue;
        }
        let n = resto.length;
        if (f.cortarBytes !== undefined) n = Math.min(n, f.cortarBytes - enviados);
        if (f.estancar && !estancado) n = Math.min(n, f.estancar.bytes - enviados);
        if (f.lentoBps) n = Math.min(n, Math.max(1, Math.floor(f.lentoBps / 10)));
        await escribir(res, resto.subarray(0, n));
        enviados += n;
        resto = resto.subarray(n);
        if (f.cortarBytes !== undefined && enviados >= f.cortarBytes) {
          // Let the bytes leave before the reset, so the client sees a body cut mid-way.
          await dormir(50, res);
          req.socket.resetAndDestroy();
          return;
        }
        if (f.lentoBps) await dormir((n * 1000) / f.lentoBps, res);
      }
    }
  } catch (e) {
    // The client went away and the source was closed under the loop: nothing to report.
    if (!res.destroyed) throw e;
    return;
  } finally {
    descartar();
  }
  if (!res.destroyed) res.end();
}
