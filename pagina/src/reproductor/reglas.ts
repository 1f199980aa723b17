// Pure rules of the player: engine choice, proxy address, texts, time format, stored volume
// and the frozen-picture test. No DOM, no React.
import type { Reproduccion } from "../datos/tipos";

export type TipoMotor = "hls" | "mpegts" | "vod";

/** ".m3u8" followed by "?" or by the end of the address, in any case. */
export function esListaHls(url: string): boolean {
  return /\.m3u8(\?|$)/i.test(url);
}

/**
 * An MPEG-TS file handed over as on-demand (catch-up archives, some hoster files): a path
 * ending in ".ts", or a panel's catch-up address (which often has no extension at all).
 */
export function esArchivoTs(url: string): boolean {
  const ruta = url.split(/[?#]/, 1)[0]!;
  return /\.ts$/i.test(ruta) || /\/timeshift(\/|\.php$)/i.test(ruta);
}

/**
 * Which engine plays a request. A <video> cannot play an HLS playlist or an MPEG-TS file in
 * this web view, so such on-demand items go to the matching live engine (`aDemanda` keeps
 * the resume rules).
 */
export function elegirMotor(r: Reproduccion): { motor: TipoMotor; aDemanda: boolean } {
  const url = r.canal.url;
  if (r.tipo === "vivo") return { motor: esListaHls(url) ? "hls" : "mpegts", aDemanda: false };
  if (esListaHls(url)) return { motor: "hls", aDemanda: true };
  if (esArchivoTs(url)) return { motor: "mpegts", aDemanda: true };
  return { motor: "vod", aDemanda: true };
}

/** The loopback address through which the page reads a remote stream. */
export function urlProxy(puerto: number, token: string, url: string): string {
  return `http://127.0.0.1:${puerto}/stream?t=${token}&url=${encodeURIComponent(url)}`;
}

export const TEXTOS = {
  hlsRed: "Error de red al cargar el canal. Reintentando…",
  hlsMedio: "Error de reproducción. Intentando recuperar…",
  hlsFatal: "No se ha podido reproducir este canal.",
  sinSoporte: "Este dispositivo no soporta la reproducción de este canal.",
  sinProxyCanal: "No se ha podido conectar con el canal.",
  contenido: "No se ha podido reproducir este contenido.",
  congelado: "La imagen se ha quedado congelada y no se ha podido recuperar.",
} as const;

/** Texts that say the library is still trying: they go away once the picture moves again. */
export function esTextoDeReintento(texto: string | null): boolean {
  return texto === TEXTOS.hlsRed || texto === TEXTOS.hlsMedio;
}

/** mpegts.js's final error text for an error type and detail as the library gives them. */
export function textoErrorMpegts(tipo: string, detalle: string): string {
  if (tipo === "NetworkError") return `Error de red al cargar el canal. (${detalle})`;
  if (detalle === "CodecUnsupported" || detalle === "FormatUnsupported")
    return `Este canal usa un formato de vídeo o audio que este aparato no admite en el reproductor web. (${detalle})`;
  return `No se ha podido reproducir este canal. (${detalle})`;
}

/** "5:09", "59:59", "1:05:09"; anything not finite or negative is "0:00". */
export function formatearTiempo(segundos: number): string {
  if (!Number.isFinite(segundos) || segundos < 0) return "0:00";
  const total = Math.floor(segundos);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

export const CLAVE_VOLUMEN = "lumo_volumen";
export const CLAVE_SILENCIADO = "lumo_silenciado";

/** The stored volume: its longest leading decimal number clamped to 0..1, else 1. */
export function leerVolumen(texto: string | null): number {
  const m = texto === null ? null : /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/.exec(texto);
  const v = m ? Number(m[0]) : NaN;
  return Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 1;
}

export function leerSilenciado(texto: string | null): boolean {
  return texto === "1";
}

/** Seconds the position may stand still, with data buffered ahead, before the engine restarts. */
export const SEGUNDOS_CONGELADO = 8;

export interface MuestraVideo {
  /** Milliseconds (any monotonic clock). */
  ahora: number;
  posicion: number;
  pausado: boolean;
  /** Seconds buffered ahead of the position. */
  adelante: number;
}

/**
 * Follows the position and tells when the picture has been frozen while it should play:
 * not paused, data buffered ahead, position unmoved for `SEGUNDOS_CONGELADO`.
 */
export class VigiaCongelado {
  private desde: number | null = null;
  private ultima = NaN;
  /**
   * Whether the last sample found the picture moving: playing, with the position changed
   * since the sample before. A frozen-picture notice then no longer holds.
   */
  avanza = false;

  /** True once when the picture counts as frozen (it then starts counting again). */
  observar(m: MuestraVideo): boolean {
    this.avanza = !m.pausado && !Number.isNaN(this.ultima) && m.posicion !== this.ultima;
    if (m.pausado || m.adelante < 0.5 || m.posicion !== this.ultima) {
      this.ultima = m.posicion;
      this.desde = m.pausado || m.adelante < 0.5 ? null : m.ahora;
      return false;
    }
    if (this.desde === null) {
      this.desde = m.ahora;
      return false;
    }
    if (m.ahora - this.desde >= SEGUNDOS_CONGELADO * 1000) {
      this.desde = null;
      return true;
    }
    return false;
  }
}

/**
 * A seek into data that is already buffered ends at once; WebKit's media source sometimes
 * leaves it running for ever (the element stays "seeking" with the data there, and nothing
 * plays). Such a seek is made again, slightly further on, after this long.
 */
export const MS_SALTO_ATASCADO = 1500;
/** How many times one engine makes a stuck seek again. */
export const REPETICIONES_SALTO = 3;

/**
 * Where to seek again when a seek has not ended: a little after the position (within the
 * same buffered range) when the position lies in buffered data, otherwise null (the seek is
 * waiting for data, which is no fault). `rangos` are the element's buffered ranges.
 */
export function destinoSaltoAtascado(
  posicion: number,
  rangos: ReadonlyArray<readonly [number, number]>,
): number | null {
  const rango = rangos.find(([ini, fin]) => posicion >= ini - 0.1 && posicion < fin);
  if (!rango) return null;
  const [ini, fin] = rango;
  const destino = Math.max(posicion, ini) + 0.05;
  return destino < fin ? destino : null;
}

/**
 * Whether a key press shows the controls. Auto-repeated Enter and Space do not; nor does
 * Escape while they are hidden, so that it goes on to the layers below (a remote's Back
 * always gets the user out) instead of only showing and hiding them again.
 */
export function teclaMuestraControles(tecla: string, repeticion: boolean, visibles: boolean) {
  if (repeticion && (tecla === "Enter" || tecla === " ")) return false;
  return tecla !== "Escape" || visibles;
}
