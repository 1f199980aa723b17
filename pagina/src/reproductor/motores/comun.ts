// What the engines share: the reports they give, the element's common listeners, the
// saved position of on-demand items, and the order in which an engine lets its element go.
import type { Canal } from "../../datos/tipos";
import { guardarPosicion, posicionGuardada } from "../../datos/historial";
import {
  MS_SALTO_ATASCADO,
  REPETICIONES_SALTO,
  destinoSaltoAtascado,
  esTextoDeReintento,
} from "../reglas";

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

export type Detener = () => void;

/**
 * What every engine does with its element: play once data is there, follow "playing" (which
 * also clears the library's retry notices), and make a seek again when the media source
 * leaves it stuck over buffered data. Returns the reports the engine must use.
 */
export function enlazarComun(video: HTMLVideoElement, inf: Informes): [Informes, Detener] {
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
 * Saves the position of an on-demand item every 10 s of playback and once more at the end,
 * and seeks to the saved one on "loadedmetadata" (unless the engine starts there itself).
 */
export function enlazarReanudacion(
  video: HTMLVideoElement,
  canal: Canal,
  buscar: boolean,
): Detener {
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

/**
 * Empties the element: its source goes and the load that follows closes the media source
 * a library attached to it. Done before a library is destroyed, so that the library finds
 * its media source closed and neither removes its buffers nor ends its stream. WebKit
 * (GStreamer) answers an end of stream with nothing buffered by bringing the pipeline to
 * READY from the page's thread, at once; on a pipeline still linking its tracks, that
 * locks against the track's own start-up and the web process's main thread waits for
 * ever — which a fast zap away from a channel that has only just started did. The next
 * library also finds the element with no data (ready state 0), and so does not seek it back
 * to 0 on the pipeline being torn down.
 */
export function vaciarElemento(video: HTMLMediaElement): void {
  video.removeAttribute("src");
  video.load();
}

/**
 * Starts an engine on `video` at once and returns its teardown, which does nothing the
 * second time. Each engine's own teardown empties the element before it lets go of its
 * library (see `vaciarElemento`), after it has read what it keeps of the element (the
 * position of an on-demand item).
 */
export function arrancarTrasElAnterior(_video: HTMLMediaElement, iniciar: () => Detener): Detener {
  let detener: Detener | null = iniciar();
  return () => {
    const d = detener;
    if (!d) return;
    detener = null;
    d();
  };
}
