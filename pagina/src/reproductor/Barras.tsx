// The control bars over the picture: live (play/pause, "EN DIRECTO", volume) and
// on-demand (seek bar, play/pause, time, volume, full screen). They follow the element's
// own events, so changes made elsewhere show at once.
import { useEffect, useState } from "react";
import { formatearTiempo } from "./reglas";
import { alternarReproduccion, alternarSilencio, fijarVolumen, irA } from "./volumen";

/** A value of the element that follows some of its events. */
function useDelVideo<T>(video: HTMLVideoElement, eventos: string[], leer: () => T): T {
  const [valor, setValor] = useState(leer);
  useEffect(() => {
    const seguir = () => setValor(leer());
    seguir();
    for (const e of eventos) video.addEventListener(e, seguir);
    return () => {
      for (const e of eventos) video.removeEventListener(e, seguir);
    };
    // `leer` and `eventos` are fixed for each call site.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [video]);
  return valor;
}

/** A bar button whose tooltip is also its accessible name. */
function Boton({
  nombre,
  onClick,
  children,
}: {
  nombre: string;
  onClick(): void;
  children: string;
}) {
  return (
    <button type="button" className="rp-boton" title={nombre} aria-label={nombre} onClick={onClick}>
      {children}
    </button>
  );
}

function BotonReproducir({ video, pausa }: { video: HTMLVideoElement; pausa: string }) {
  const pausado = useDelVideo(video, ["play", "pause"], () => video.paused);
  return (
    <Boton nombre={pausado ? "Reproducir" : "Pausar"} onClick={() => alternarReproduccion(video)}>
      {pausado ? "▶" : pausa}
    </Boton>
  );
}

export function ControlVolumen({ video }: { video: HTMLVideoElement }) {
  const [volumen, silenciado] = useDelVideo(video, ["volumechange"], () => [
    video.volume,
    video.muted,
  ]);
  const callado = silenciado || volumen === 0;
  return (
    <div className="rp-volumen">
      <Boton
        nombre={callado ? "Activar sonido" : "Silenciar"}
        onClick={() => alternarSilencio(video)}
      >
        {callado ? "🔇" : "🔊"}
      </Boton>
      <input
        type="range"
        aria-label="Volumen"
        min={0}
        max={1}
        step={0.05}
        value={silenciado ? 0 : volumen}
        onChange={(e) => fijarVolumen(video, Number(e.target.value))}
      />
    </div>
  );
}

export function BarraEnDirecto({ video }: { video: HTMLVideoElement }) {
  return (
    <div className="rp-barra">
      <BotonReproducir video={video} pausa="❙❙" />
      <span className="rp-directo">
        <span className="rp-punto" aria-hidden="true" />
        EN DIRECTO
      </span>
      <span className="rp-hueco" />
      <ControlVolumen video={video} />
    </div>
  );
}

export function BarraADemanda({
  video,
  pantallaCompleta,
  alternarPantallaCompleta,
}: {
  video: HTMLVideoElement;
  pantallaCompleta: boolean;
  alternarPantallaCompleta(): void;
}) {
  const actual = useDelVideo(video, ["timeupdate", "seeked"], () => video.currentTime);
  const duracion = useDelVideo(video, ["durationchange", "loadedmetadata"], () =>
    Number.isFinite(video.duration) ? video.duration : 0,
  );
  const salir = pantallaCompleta ? "Salir de pantalla completa" : "Pantalla completa";
  return (
    <div className="rp-barra rp-barra-vod">
      <input
        type="range"
        className="rp-busqueda"
        aria-label="Posición"
        min={0}
        max={duracion}
        step={1}
        value={Math.min(actual, duracion)}
        onChange={(e) => irA(video, Number(e.target.value))}
      />
      <div className="rp-fila">
        <BotonReproducir video={video} pausa="❚❚" />
        <span className="rp-tiempo">
          {formatearTiempo(actual)} / {formatearTiempo(duracion)}
        </span>
        <span className="rp-hueco" />
        <ControlVolumen video={video} />
        <Boton nombre={salir} onClick={alternarPantallaCompleta}>
          {pantallaCompleta ? "⤡" : "⤢"}
        </Boton>
      </div>
    </div>
  );
}
