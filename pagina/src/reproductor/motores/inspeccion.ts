// Stream inspection: which elementary streams an MPEG-TS program carries, from its program
// map table. Both live engines drop a video stream they cannot demultiplex without a word
// (MPEG-2 video, still common on standard-definition broadcast relays): the channel then
// plays its sound over a black picture, or loads for ever. The table tells that case apart
// from a channel that simply has no picture (a radio station).
import { textoErrorMpegts } from "../reglas";

/** Shown (and kept as the last playback error) for such a channel, by either engine. */
export const TEXTO_FORMATO_NO_ADMITIDO = textoErrorMpegts("MediaError", "CodecUnsupported");

// Video stream types neither engine demultiplexes: MPEG-1, MPEG-2, MPEG-4 Part 2, VC-1.
const VIDEO_NO_ADMITIDO = new Set([0x01, 0x02, 0x10, 0xea]);
// Video stream types they play: H.264, HEVC.
const VIDEO_ADMITIDO = new Set([0x1b, 0x24]);

/** Whether a program with these stream types has a picture that cannot be shown. */
export function videoNoAdmitido(tipos: readonly number[]): boolean {
  return tipos.some((t) => VIDEO_NO_ADMITIDO.has(t)) && !tipos.some((t) => VIDEO_ADMITIDO.has(t));
}

const PAQUETE = 188;
const SINCRONIA = 0x47;
const MAX_SECCION = 1024; // a PSI section is at most 1021 bytes after its length field

/** Offset of the first packet: a sync byte followed by more a packet apart. */
function inicioDePaquetes(d: Uint8Array): number {
  for (let i = 0; i < PAQUETE && i < d.length; i++) {
    let ok = d[i] === SINCRONIA;
    for (let k = 1; ok && k < 3 && i + k * PAQUETE < d.length; k++)
      ok = d[i + k * PAQUETE] === SINCRONIA;
    if (ok) return i;
  }
  return -1;
}

/**
 * Stream types listed by the first program map table found whole in `datos` (MPEG-TS
 * packets, as a segment or the start of a stream), in table order; null when there is none
 * (not MPEG-TS, or the table has not arrived yet). Reads nothing outside `datos`.
 */
export function tiposDeFlujoPmt(datos: Uint8Array): number[] | null {
  const inicio = inicioDePaquetes(datos);
  if (inicio < 0) return null;
  const pidsPmt = new Set<number>();
  const secciones = new Map<number, number[]>();
  for (let p = inicio; p + PAQUETE <= datos.length; p += PAQUETE) {
    if (datos[p] !== SINCRONIA) return null; // lost sync: not something to guess about
    const pid = ((datos[p + 1]! & 0x1f) << 8) | datos[p + 2]!;
    if (pid !== 0 && !pidsPmt.has(pid)) continue;
    const empieza = (datos[p + 1]! & 0x40) !== 0;
    const control = (datos[p + 3]! >> 4) & 0x3;
    if ((control & 0x1) === 0) continue; // no payload
    let c = p + 4 + ((control & 0x2) !== 0 ? 1 + datos[p + 4]! : 0);
    const fin = p + PAQUETE;
    if (c >= fin) continue;
    let seccion = secciones.get(pid);
    if (empieza) {
      c += 1 + datos[c]!; // pointer field
      seccion = [];
      secciones.set(pid, seccion);
    }
    if (!seccion || c >= fin) continue;
    for (; c < fin && seccion.length < MAX_SECCION; c++) seccion.push(datos[c]!);
    if (seccion.length < 3) continue;
    const total = 3 + (((seccion[1]! & 0x0f) << 8) | seccion[2]!);
    if (seccion.length < total) continue;
    secciones.delete(pid);
    if (pid === 0 && seccion[0] === 0x00) {
      for (let i = 8; i + 4 <= total - 4; i += 4) {
        const programa = (seccion[i]! << 8) | seccion[i + 1]!;
        if (programa !== 0) pidsPmt.add(((seccion[i + 2]! & 0x1f) << 8) | seccion[i + 3]!);
      }
    } else if (pid !== 0 && seccion[0] === 0x02) {
      return tiposDeSeccionPmt(seccion, total);
    }
  }
  return null;
}

function tiposDeSeccionPmt(s: number[], total: number): number[] {
  const tipos: number[] = [];
  const fin = total - 4; // the CRC
  for (let i = 12 + (((s[10]! & 0x0f) << 8) | s[11]!); i + 5 <= fin;) {
    tipos.push(s[i]!);
    i += 5 + (((s[i + 3]! & 0x0f) << 8) | s[i + 4]!);
  }
  return tipos;
}

/**
 * The stream types of the program map table as mpegts.js 1.8 writes it to its log when its
 * demultiplexer (in a worker) has read it: "Parsed first PMT: " and the table as JSON. The
 * library tells the page nothing else about streams it leaves out. Null for any other line.
 */
export function tiposDelRegistroMpegts(linea: string): number[] | null {
  const m = /Parsed first PMT: (\{.*\})\s*$/s.exec(linea);
  if (!m) return null;
  try {
    const pmt: unknown = JSON.parse(m[1]!);
    const tipos = (pmt as { pid_stream_type?: unknown } | null)?.pid_stream_type;
    if (!tipos || typeof tipos !== "object") return null;
    return Object.values(tipos).filter((t): t is number => Number.isInteger(t));
  } catch {
    return null;
  }
}
