// The HLS engine: hls.js on the element, reading the playlist's address as it is (its loader
// goes through the proxy itself).
import Hls from "hls.js/dist/hls.js";
import { TEXTOS } from "../reglas";
import { cargadorQueMira } from "./cargador-hls";
import {
  enlazarComun,
  enlazarReanudacion,
  vaciarElemento,
  type ArranqueMotor,
  type Detener,
} from "./comun";
import { TEXTO_FORMATO_NO_ADMITIDO, tiposDeFlujoPmt, videoNoAdmitido } from "./inspeccion";
import { posicionGuardada } from "../../datos/historial";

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
        vaciarElemento(video);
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
        vaciarElemento(video);
        h.destroy();
        hls = null;
      }
    });
    // A live stream starts where hls.js would seek once its first segment is in (its media
    // time is the playlist's): the element is sent there before anything is appended, when
    // WebKit's seek only clears a queue. Made later, that seek flushes a pipeline still
    // building its chain from the page's thread, which can block the web process for good.
    if (!aDemanda)
      h.once(Hls.Events.LEVEL_LOADED, (_e, d) => {
        const inicio = h.liveSyncPosition;
        if (d.details.live && inicio !== null && video.buffered.length === 0)
          video.currentTime = inicio;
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
    vaciarElemento(video);
    hls?.destroy();
    hls = null;
  };
}

/** Seconds of an HLS live picture kept behind the playhead. */
export const SEGUNDOS_ATRAS_EN_DIRECTO = 60;

/** Segments whose program table is read when the first ones carry none (an HLS engine's). */
const SEGMENTOS_A_INSPECCIONAR = 3;
