// The three engines. Each one turns one request into pictures in the video element it is
// given, reports loading and error texts, and returns its teardown. Nothing of an engine
// survives its request: a new request or a restart builds a new one.
import Hls from "hls.js/dist/hls.js";
import mpegts from "mpegts.js";
import type { Canal } from "../../datos/tipos";
import { guardarPosicion, posicionGuardada } from "../../datos/historial";
import { urlPorProxy, urlPorProxyYa } from "../proxy";
import {
  MS_SALTO_ATASCADO,
  REPETICIONES_SALTO,
  TEXTOS,
  destinoSaltoAtascado,
  esTextoDeReintento,
  esperaAntesDelMotor,
  textoErrorMpegts,
  type PeticionAnterior,
} from "../reglas";
import { cargadorQueMira } from "./cargador-hls";
import {
  TEXTO_FORMATO_NO_ADMITIDO,
  tiposDeFlujoPmt,
  tiposDelRegistroMpegts,
  videoNoAdmitido,
} from "./inspeccion";

export interface Informes {
  cargando(v: boolean): void;
  /** `final` texts are the engine's last word (the diagnostics keep them). */
  error(texto: string | null, final?: boolean): void;
}

export interface ArranqueMotor {
  canal: Canal;
  video: HTMLVideoElement;
  informes: Informes;
  /** On-demand item: the position is saved and resumed. */
  aDemanda: boolean;
}

type Detener = () => void;

/**
 * What every engine does with its element: play once data is there, follow "playing" (which
 * also clears the library's retry notices), and make a seek again when the media source
 * leaves it stuck over buffered data. Returns the reports the engine must use.
 */
function enlazarComun(video: HTMLVideoElement, inf: Informes): [Informes, Detener] {
  let texto: string | null = null;
  const informes: Informes = {
    cargando: inf.cargando,
    error(t, final) {
      texto = t;
      inf.error(t, final);
    },
  };
  const alDatos = () => {
    video.play().catch(() => inf.cargando(false));
  };
  const alReproducir = () => {
    inf.cargando(false);
    if (esTextoDeReintento(texto)) informes.error(null);
  };
  let esperaSalto: ReturnType<typeof setTimeout> | undefined;
  let repeticiones = 0;
  const alBuscar = () => {
    clearTimeout(esperaSalto);
    esperaSalto = setTimeout(() => {
      if (!video.seeking || repeticiones >= REPETICIONES_SALTO) return;
      const destino = destinoSaltoAtascado(video.currentTime, rangos(video.buffered));
      if (destino === null) return;
      repeticiones++;
      video.currentTime = destino;
    }, MS_SALTO_ATASCADO);
  };
  const alBuscado = () => clearTimeout(esperaSalto);
  video.addEventListener("loadeddata", alDatos);
  video.addEventListener("playing", alReproducir);
  video.addEventListener("seeking", alBuscar);
  video.addEventListener("seeked", alBuscado);
  return [
    informes,
    () => {
      clearTimeout(esperaSalto);
      video.removeEventListener("loadeddata", alDatos);
      video.removeEventListener("playing", alReproducir);
      video.removeEventListener("seeking", alBuscar);
      video.removeEventListener("seeked", alBuscado);
    },
  ];
}

function rangos(t: TimeRanges | undefined): [number, number][] {
  const r: [number, number][] = [];
  for (let i = 0; t && i < t.length; i++) r.push([t.start(i), t.end(i)]);
  return r;
}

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

/**
 * Saves the position of an on-demand item every 10 s of playback and once more at the end,
 * and seeks to the saved one on "loadedmetadata" (unless the engine starts there itself).
 */
function enlazarReanudacion(video: HTMLVideoElement, canal: Canal, buscar: boolean): Detener {
  let vivo = true;
  let ultimaGuardada = 0;
  const datos = { titulo: canal.nombre, poster: canal.logo, url: canal.url };
  const duracion = () => (Number.isFinite(video.duration) ? video.duration : null);
  const alMetadatos = () => {
    void posicionGuardada(canal.id, canal.url).then((s) => {
      if (vivo && s > 0) video.currentTime = s;
    });
  };
  const alTiempo = () => {
    const p = video.currentTime;
    if (p >= ultimaGuardada + 10) {
      ultimaGuardada = p;
      void guardarPosicion(canal.id, p, duracion(), datos);
    }
  };
  if (buscar) video.addEventListener("loadedmetadata", alMetadatos);
  video.addEventListener("timeupdate", alTiempo);
  return () => {
    vivo = false;
    video.removeEventListener("loadedmetadata", alMetadatos);
    video.removeEventListener("timeupdate", alTiempo);
    const p = video.currentTime;
    if (p > 0 && duracion() !== null) void guardarPosicion(canal.id, p, duracion(), datos);
  };
}

let anterior: PeticionAnterior | null = null;

/**
 * Starts an engine on `video` once the one before it (of any request) has been gone for the
 * gap `esperaAntesDelMotor` gives: a short one after a watched channel, a longer one while
 * the user passes channels over, none for the first or one long after the last. The
 * returned teardown also cancels a start still waiting (which then counts as passed over).
 */
export function arrancarTrasElAnterior(video: HTMLMediaElement, iniciar: () => Detener): Detener {
  const pedidaEn = Date.now();
  const espera = esperaAntesDelMotor(pedidaEn, anterior);
  let detener: Detener | null = null;
  let arranque: ReturnType<typeof setTimeout> | undefined;
  if (espera > 0) arranque = setTimeout(() => (detener = iniciar()), espera);
  else detener = iniciar();
  let soltada = false;
  return () => {
    if (soltada) return;
    soltada = true;
    clearTimeout(arranque);
    const conImagen = detener !== null && video.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA;
    detener?.();
    detener = null;
    anterior = { pedidaEn, soltadaEn: Date.now(), conImagen };
  };
}

export function iniciarHls({ canal, video, informes: inf, aDemanda }: ArranqueMotor): Detener {
  const [informes, comun] = enlazarComun(video, inf);
  informes.cargando(true);
  informes.error(null);
  let reanudacion: Detener = () => {};
  let hls: Hls | null = null;
  let vivo = true;

  const crear = (inicio: number) => {
    if (!vivo) return;
    // A video stream hls.js cannot demultiplex is dropped without a word: the program table
    // of the first segments tells, read in the loader before hls.js hands them to its worker.
    let porMirar = SEGMENTOS_A_INSPECCIONAR;
    const mirar = (datos: ArrayBuffer) => {
      if (porMirar <= 0 || hls !== h) return;
      const tipos = tiposDeFlujoPmt(new Uint8Array(datos));
      porMirar = tipos ? 0 : porMirar - 1;
      if (!tipos || !videoNoAdmitido(tipos)) return;
      informes.error(TEXTO_FORMATO_NO_ADMITIDO, true);
      informes.cargando(false);
      // Not from inside the library's own load: it goes on with this segment afterwards.
      setTimeout(() => {
        if (hls !== h) return;
        h.destroy();
        hls = null;
      });
    };
    const h = new Hls({
      enableWorker: true,
      loader: cargadorQueMira(mirar),
      // Live pictures already watched are let go past a minute, as the MPEG-TS engine does;
      // hls.js would otherwise keep every segment played in the media source for as long as
      // the channel plays, and the web process would grow by the stream's bitrate.
      ...(aDemanda ? {} : { backBufferLength: SEGUNDOS_ATRAS_EN_DIRECTO }),
      // The start position of a resumed item is given to hls.js: a seek right after the
      // media source opens can hang WebKit's web process.
      ...(inicio > 0 ? { startPosition: inicio } : {}),
    });
    hls = h;
    h.on(Hls.Events.ERROR, (_e, d) => {
      if (!d.fatal) return;
      if (d.type === Hls.ErrorTypes.NETWORK_ERROR) {
        informes.error(TEXTOS.hlsRed);
        h.startLoad();
      } else if (d.type === Hls.ErrorTypes.MEDIA_ERROR) {
        informes.error(TEXTOS.hlsMedio);
        h.recoverMediaError();
      } else {
        informes.error(TEXTOS.hlsFatal, true);
        informes.cargando(false);
        h.destroy();
        hls = null;
      }
    });
    h.loadSource(canal.url);
    h.attachMedia(video);
  };

  if (Hls.isSupported()) {
    if (aDemanda) {
      reanudacion = enlazarReanudacion(video, canal, false);
      void posicionGuardada(canal.id, canal.url).then(crear);
    } else crear(0);
  } else if (video.canPlayType("application/vnd.apple.mpegurl")) {
    if (aDemanda) reanudacion = enlazarReanudacion(video, canal, true);
    video.src = canal.url;
  } else {
    informes.cargando(false);
    informes.error(TEXTOS.sinSoporte, true);
  }

  return () => {
    vivo = false;
    reanudacion();
    comun();
    hls?.destroy();
    hls = null;
  };
}

/** Seconds of an HLS live picture kept behind the playhead. */
export const SEGUNDOS_ATRAS_EN_DIRECTO = 60;

/** Segments whose program table is read when the first ones carry none (an HLS engine's). */
const SEGMENTOS_A_INSPECCIONAR = 3;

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
      {
        enableWorker: true,
        lazyLoad: false,
        autoCleanupSourceBuffer: true,
        autoCleanupMaxBackwardDuration: 60,
        autoCleanupMinBackwardDuration: 30,
      },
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
    if (jugador) destruirMpegts(jugador);
    jugador = null;
  };
}

export function iniciarADemanda({ canal, video, informes: inf }: ArranqueMotor): Detener {
  const [informes, comun] = enlazarComun(video, inf);
  informes.cargando(true);
  informes.error(null);
  const reanudacion = enlazarReanudacion(video, canal, true);
  let vivo = true;
  const alError = () => {
    informes.error(TEXTOS.contenido, true);
    informes.cargando(false);
  };
  video.addEventListener("error", alError);
  urlPorProxy(canal.url).then(
    (url) => {
      if (!vivo) return;
      // The proxy allows every origin; a CORS read keeps the sound and picture readable by
      // the page (Web Audio, canvas) instead of tainted.
      video.crossOrigin = "anonymous";
      video.src = url;
      video.load();
    },
    () => vivo && alError(),
  );
  return () => {
    vivo = false;
    reanudacion();
    comun();
    video.removeEventListener("error", alError);
    // Dropping the source stops the download at once.
    video.removeAttribute("src");
    video.load();
  };
}
