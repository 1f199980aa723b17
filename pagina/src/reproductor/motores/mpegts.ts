// The MPEG-TS engine: mpegts.js on the element, reading one endless body through the proxy,
// with quick retries when it drops.
import mpegts from "mpegts.js";
import { urlPorProxy, urlPorProxyYa } from "../proxy";
import { TEXTOS, textoErrorMpegts } from "../reglas";
import {
  enlazarComun,
  enlazarReanudacion,
  vaciarElemento,
  type ArranqueMotor,
  type Detener,
} from "./comun";
import { TEXTO_FORMATO_NO_ADMITIDO, tiposDelRegistroMpegts, videoNoAdmitido } from "./inspeccion";

/**
 * Ends an mpegts.js player at once. The library ends its demuxing worker only when the
 * worker answers the destroy message, so a busy worker goes on reading the stream it was
 * told to leave (the upstream connection stays open for a second or more); and the
 * worker's script stays registered under an object URL for as long as the page lives (a
 * copy of the library's code per player). The worker is terminated here, which cancels its
 * fetch, and its script URL revoked.
 */
export function destruirMpegts(j: mpegts.Player): void {
  const trabajador = trabajadorDe(j);
  try {
    j.destroy();
  } finally {
    if (trabajador) {
      trabajador.terminate();
      if (typeof trabajador.objectURL === "string") URL.revokeObjectURL(trabajador.objectURL);
    }
  }
}

interface Trabajador {
  terminate(): void;
  objectURL?: unknown;
}

/** The player's demuxing worker (a detail of mpegts.js 1.8's main-thread engine). */
function trabajadorDe(j: mpegts.Player): Trabajador | null {
  const interno = j as unknown as { _player_engine?: { _transmuxer?: { _worker?: unknown } } };
  const w = interno._player_engine?._transmuxer?._worker;
  return w && typeof (w as Trabajador).terminate === "function" ? (w as Trabajador) : null;
}

/** The library's settings for a stream, live or on demand. */
export function ajustesMpegts(enDirecto: boolean): mpegts.Config {
  return {
    enableWorker: true,
    lazyLoad: false,
    // A live body comes at the channel's own pace, and the library's stash would hold its
    // first 64 KiB (over half a second of a 1 Mbit/s channel) before demultiplexing any of
    // it; each chunk goes on as it comes instead. A file on demand comes as fast as the
    // network gives it, and the stash saves work there.
    enableStashBuffer: !enDirecto,
    autoCleanupSourceBuffer: true,
    autoCleanupMaxBackwardDuration: 60,
    autoCleanupMinBackwardDuration: 30,
  };
}

const REINTENTOS_TS = 3;
const MS_RESTAURAR_REINTENTOS = 20_000;
const MS_ANTES_DE_REINTENTAR = 200;
/** The detail given to an error of the element itself under mpegts.js. */
const DETALLE_ELEMENTO = "MediaElementError";

export function iniciarMpegts({ canal, video, informes: inf, aDemanda }: ArranqueMotor): Detener {
  const [informes, comun] = enlazarComun(video, inf);
  informes.cargando(true);
  informes.error(null);
  const reanudacion = aDemanda ? enlazarReanudacion(video, canal, true) : () => {};
  let vivo = true;
  let reintentos = 0;
  let jugador: mpegts.Player | null = null;
  let restaurar: ReturnType<typeof setTimeout> | undefined;
  let reintento: ReturnType<typeof setTimeout> | undefined;
  // WebKit's media source sometimes fails under the library right after a seek (the element
  // reports its source as unsupported and the library says nothing, so the spinner would
  // turn for ever), with a stream that plays on the next try. It counts as a drop, with the
  // same quick retries. An element emptied by a teardown (no data: ready state 0) is no fault.
  let fallarActual: ((tipo: string, detalle: string) => void) | null = null;
  const alErrorVideo = () => {
    if (video.readyState > 0) fallarActual?.(mpegts.ErrorTypes.MEDIA_ERROR, DETALLE_ELEMENTO);
  };
  video.addEventListener("error", alErrorVideo);

  const crear = async () => {
    let url: string;
    try {
      // At once when the address is known: the library then starts in this same turn.
      url = urlPorProxyYa(canal.url) ?? (await urlPorProxy(canal.url));
    } catch {
      if (!vivo) return;
      informes.error(TEXTOS.sinProxyCanal, true);
      informes.cargando(false);
      return;
    }
    if (!vivo) return;
    const j = mpegts.createPlayer(
      { type: "mse", isLive: !aDemanda, url },
      ajustesMpegts(!aDemanda),
    );
    jugador = j;
    restaurar = setTimeout(() => (reintentos = 0), MS_RESTAURAR_REINTENTOS);
    const alFallo = (tipo: string, detalle: string) => {
      clearTimeout(restaurar);
      if (!vivo) return;
      const caida = tipo === mpegts.ErrorTypes.NETWORK_ERROR || detalle === DETALLE_ELEMENTO;
      if (caida && reintentos < REINTENTOS_TS) {
        reintentos++;
        fallarActual = null;
        vaciarElemento(video);
        destruirMpegts(j);
        jugador = null;
        reintento = setTimeout(() => void crear(), MS_ANTES_DE_REINTENTAR);
        return;
      }
      informes.error(textoErrorMpegts(tipo, detalle), true);
      informes.cargando(false);
    };
    j.on(mpegts.Events.ERROR, alFallo);
    fallarActual = alFallo;
    escucharTablaDePrograma(j);
    // A live body that simply ends (the upstream closed or was reset) is a drop like any
    // other network failure; mpegts.js only reports it as loading complete.
    if (!aDemanda)
      j.on(mpegts.Events.LOADING_COMPLETE, () =>
        alFallo(mpegts.ErrorTypes.NETWORK_ERROR, "UnrecoverableEarlyEof"),
      );
    j.attachMediaElement(video);
    j.load();
  };
  // A video stream mpegts.js cannot demultiplex is dropped without a word; its demultiplexer
  // only names the stream types in its log (see tiposDelRegistroMpegts). Listened to from
  // a player's creation until that line comes or the player goes.
  let dejarDeEscuchar = () => {};
  const escucharTablaDePrograma = (j: mpegts.Player) => {
    dejarDeEscuchar();
    const alRegistro = (_nivel: string, linea: unknown) => {
      const tipos = typeof linea === "string" ? tiposDelRegistroMpegts(linea) : null;
      if (!tipos) return;
      dejarDeEscuchar();
      if (!vivo || jugador !== j || !videoNoAdmitido(tipos)) return;
      informes.error(TEXTO_FORMATO_NO_ADMITIDO, true);
      informes.cargando(false);
      clearTimeout(restaurar);
      // The sound would go on under the error veil.
      fallarActual = null;
      vaciarElemento(video);
      destruirMpegts(j);
      jugador = null;
    };
    mpegts.LoggingControl.addLogListener(alRegistro);
    dejarDeEscuchar = () => {
      mpegts.LoggingControl.removeLogListener(alRegistro);
      dejarDeEscuchar = () => {};
    };
  };
  void crear();

  return () => {
    vivo = false;
    clearTimeout(restaurar);
    clearTimeout(reintento);
    dejarDeEscuchar();
    reanudacion();
    comun();
    fallarActual = null;
    video.removeEventListener("error", alErrorVideo);
    // The element goes first: see vaciarElemento.
    vaciarElemento(video);
    if (jugador) destruirMpegts(jugador);
    jugador = null;
  };
}
