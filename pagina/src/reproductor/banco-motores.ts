// Test build only: the two live libraries with the engines' own settings but reading the
// stream straight from its address, without the proxy, so that a benchmark can compare
// both ways in the same web view. They start and let go of their element as the player's
// engines do, so that the comparison measures the proxy and nothing else.
import Hls from "hls.js/dist/hls.js";
import mpegts from "mpegts.js";
import {
  ajustesMpegts,
  arrancarTrasElAnterior,
  destruirMpegts,
  vaciarElemento,
} from "./motores/motores";

/** Starts `tipo` on `video` with `url` read directly; returns its teardown. */
export function motorDirecto(
  tipo: "hls" | "mpegts",
  video: HTMLVideoElement,
  url: string,
): () => void {
  return arrancarTrasElAnterior(video, () => iniciarDirecto(tipo, video, url));
}

function iniciarDirecto(tipo: "hls" | "mpegts", video: HTMLVideoElement, url: string): () => void {
  const alDatos = () => void video.play().catch(() => {});
  video.addEventListener("loadeddata", alDatos);
  let detener: () => void;
  if (tipo === "hls") {
    const h = new Hls({ enableWorker: true });
    h.loadSource(url);
    h.attachMedia(video);
    detener = () => h.destroy();
  } else {
    const j = mpegts.createPlayer({ type: "mse", isLive: true, url }, ajustesMpegts(true));
    j.attachMediaElement(video);
    j.load();
    detener = () => destruirMpegts(j);
  }
  return () => {
    video.removeEventListener("loadeddata", alDatos);
    vaciarElemento(video);
    detener();
  };
}
