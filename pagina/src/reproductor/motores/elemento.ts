// The plain element's engine: an on-demand file played by the element itself through the
// proxy.
import { urlPorProxy } from "../proxy";
import { TEXTOS } from "../reglas";
import {
  enlazarComun,
  enlazarReanudacion,
  vaciarElemento,
  type ArranqueMotor,
  type Detener,
} from "./comun";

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
    vaciarElemento(video);
  };
}
