import { spawn, type ChildProcess } from "node:child_process";
import type { Readable } from "node:stream";
import type { Fuente } from "./generar.ts";

/** Segments listed in a live playlist, and how far back a segment can still be fetched. */
export const VENTANA = 6;
const RETENCION = 30;

function duracionNominal(f: Fuente): number {
  return f.segmentos.reduce((s, x) => s + x.duracion, 0) / f.segmentos.length;
}

/** Sequence number of the segment being "recorded" now: the clock decides, so every world agrees. */
export function secuenciaActual(f: Fuente, ahoraMs: number): number {
  return Math.floor(ahoraMs / 1000 / duracionNominal(f));
}

/**
 * A live sliding playlist: the last VENTANA finished segments of a loop of K segments. Segment s
 * plays loop file s mod K; the loop restarts its timestamps, so each wrap carries a
 * discontinuity tag and the discontinuity sequence counts the tags that left the window.
 */
export function listaEnDirecto(f: Fuente, ahoraMs: number, uri: (secuencia: number) => string): string {
  const k = f.segmentos.length;
  const primera = secuenciaActual(f, ahoraMs) - VENTANA;
  const lineas = [
    "#EXTM3U",
    "#EXT-X-VERSION:3",
    `#EXT-X-TARGETDURATION:${Math.ceil(Math.max(...f.segmentos.map((s) => s.duracion)))}`,
    `#EXT-X-MEDIA-SEQUENCE:${primera}`,
    `#EXT-X-DISCONTINUITY-SEQUENCE:${Math.floor((primera - 1) / k) + 1}`,
  ];
  for (let s = primera; s < primera + VENTANA; s++) {
    if (s % k === 0) lineas.push("#EXT-X-DISCONTINUITY");
    lineas.push(`#EXTINF:${f.segmentos[s % k]!.duracion.toFixed(3)},`, uri(s));
  }
  return lineas.join("\n") + "\n";
}

/** File of segment `secuencia`, or undefined when it is in the future or too old. */
export function archivoSegmento(f: Fuente, secuencia: number, ahoraMs: number): string | undefined {
  const actual = secuenciaActual(f, ahoraMs);
  if (!Number.isInteger(secuencia) || secuencia >= actual || secuencia < actual - RETENCION) return undefined;
  return f.segmentos[secuencia % f.segmentos.length]!.ruta;
}

const procesos = new Set<ChildProcess>();

/**
 * A continuous MPEG-TS stream at real-time rate: ffmpeg loops the source file without
 * re-encoding and keeps the timestamps rising across loops. Every track goes out, not only
 * ffmpeg's pick of one sound track: the two-language sources carry two.
 */
export function flujoTs(f: Fuente): Readable {
  const p = spawn(
    "ffmpeg",
    ["-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-stream_loop", "-1", "-i", f.bucleTs, "-map", "0", "-c", "copy", "-f", "mpegts", "pipe:1"],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  procesos.add(p);
  p.once("exit", () => procesos.delete(p));
  const salida = p.stdout!;
  salida.once("close", () => p.kill("SIGKILL"));
  return salida;
}

export function detenerFlujos(): void {
  for (const p of procesos) p.kill("SIGKILL");
  procesos.clear();
}
