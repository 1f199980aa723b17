// The player frame: picks the engine for the playback request, restarts it after a frozen
// picture, draws the picture with its title bar, spinner, error veil and control bar, and
// keeps the screen on while something plays. The controls' idle hiding (`usarControles.ts`)
// and the full-screen handshake (`usarPantallaCompleta.ts`) are hooks of their own.
import { useEffect, useLayoutEffect, useRef, useState, type ComponentType } from "react";
import { registrarErrorReproduccion } from "../datos/error-reproduccion";
import type { Reproduccion } from "../datos/tipos";
import { BarraADemanda, BarraEnDirecto } from "./Barras";
import {
  arrancarTrasElAnterior,
  iniciarADemanda,
  iniciarHls,
  iniciarMpegts,
  type Informes,
} from "./motores/motores";
import { usePantallaEncendida } from "./pantalla-encendida";
import { TEXTOS, VigiaCongelado, elegirMotor } from "./reglas";
import { useControles } from "./usarControles";
import { usePantallaCompleta } from "./usarPantallaCompleta";
import { restaurarVolumen } from "./volumen";
import { useTactil } from "../navegacion/tactil";
import "./Reproductor.css";

/** What the frame tells the live layer plugged into it (see `Capa`). */
export interface EstadoCapa {
  /** The element playing now, or null between engines. */
  video: HTMLVideoElement | null;
  controlesVisibles: boolean;
  /** Shows the controls and restarts the 4-second idle count. */
  mostrarControles(): void;
  /** Hides the controls at once (the frame's back step). */
  ocultarControles(): void;
}

export interface PropsReproductor {
  /** The one playback request of the browsing shell; null shows the empty frame. */
  reproduccion: Reproduccion | null;
  /** "Cerrar ✕": clears the playback request. */
  alCerrar(): void;
  /** The shell's full-screen flag and its toggle. */
  pantallaCompleta: boolean;
  alternarPantallaCompleta(): void;
  /**
   * Layer of the live TV screen drawn over the picture, under the control bar: the
   * information overlay with the programme lines, the favourite notice, zapping keys. The
   * frame passes its state as props; the layer draws with absolute positions inside the
   * picture area (which is also the full-screen element), and registers its own back step.
   */
  Capa?: ComponentType<EstadoCapa>;
}

/**
 * The loading ring appears only once loading has lasted this long. Drawn over the picture
 * from the first moment, it made this web view redraw the video area on every frame of its
 * turn while the engine was decoding its first data, and delayed the first picture of a
 * zap by a fifth to a half; a start that takes less than a second needs no ring.
 */
export const MS_ANTES_DEL_GIRO = 1000;

const GIF_VACIO = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// Each request object gets its own engine: choosing the same channel again restarts it.
const claves = new WeakMap<object, number>();
let siguienteClave = 1;
function claveDe(o: object): number {
  let n = claves.get(o);
  if (n === undefined) claves.set(o, (n = siguienteClave++));
  return n;
}

export function Reproductor(props: PropsReproductor) {
  const { reproduccion } = props;
  usePantallaEncendida(reproduccion !== null);
  if (!reproduccion)
    return (
      <div className="rp-marco rp-vacio">
        <p>Selecciona algo para empezar a reproducir.</p>
      </div>
    );
  return <MarcoConPeticion {...props} reproduccion={reproduccion} />;
}

type PropsMarcoConPeticion = PropsReproductor & { reproduccion: Reproduccion };

/**
 * The frame that outlives its requests: title bar and picture area (the full-screen
 * element), so that a zap in full screen keeps the window full screen. The engine and
 * everything drawn over the picture belong to each request (`ImagenDePeticion`).
 */
function MarcoConPeticion(props: PropsMarcoConPeticion) {
  const { reproduccion, pantallaCompleta, alternarPantallaCompleta } = props;
  const { motor } = elegirMotor(reproduccion);
  const refImagen = useRef<HTMLDivElement>(null);
  const [visibles, setVisibles] = useState(true);
  usePantallaCompleta(refImagen, pantallaCompleta, alternarPantallaCompleta);
  return (
    <div
      className={`rp-marco${pantallaCompleta ? " rp-completa" : ""}`}
      data-motor={motor}
      data-controles={visibles ? "si" : "no"}
    >
      {!pantallaCompleta && <BarraTitulo {...props} />}
      <div
        className={`rp-imagen${visibles ? "" : " rp-sin-cursor"}`}
        ref={refImagen}
        onDoubleClick={alternarPantallaCompleta}
      >
        <ImagenDePeticion
          {...props}
          alCambiarControles={setVisibles}
          key={claveDe(reproduccion.canal)}
        />
      </div>
    </div>
  );
}

/** One request's engine with what is drawn over its picture: spinner, veil, layer, bars. */
function ImagenDePeticion(
  props: PropsMarcoConPeticion & { alCambiarControles(visibles: boolean): void },
) {
  const { reproduccion, pantallaCompleta, alternarPantallaCompleta, Capa, alCambiarControles } =
    props;
  const { canal } = reproduccion;
  const { motor, aDemanda } = elegirMotor(reproduccion);
  const [cargando, setCargando] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [video, setVideo] = useState<HTMLVideoElement | null>(null);
  const [reinicios, setReinicios] = useState(0);
  const refVideo = useRef<HTMLVideoElement>(null);
  const pausado = usePausado(video);

  // ---- Engine: one per request, started again after a frozen picture ----
  // Started in the commit itself, not after the next paint: the first request leaves at once.
  useLayoutEffect(() => {
    const el = refVideo.current;
    if (!el) return;
    restaurarVolumen(el);
    setVideo(el);
    const informes: Informes = {
      cargando: setCargando,
      error(t, final) {
        setError(t);
        if (t && final) registrarErrorReproduccion(t);
      },
    };
    const iniciar = { hls: iniciarHls, mpegts: iniciarMpegts, vod: iniciarADemanda }[motor];
    const detener = arrancarTrasElAnterior(el, () =>
      iniciar({ canal, video: el, informes, aDemanda }),
    );
    return () => {
      detener();
      setVideo(null);
    };
  }, [canal, motor, aDemanda, reinicios]);

  // ---- A picture that stands still while it should play restarts the engine once ----
  useEffect(() => {
    if (!video) return;
    const vigia = new VigiaCongelado();
    const t = setInterval(() => {
      const b = video.buffered;
      const fin = b.length ? b.end(b.length - 1) : 0;
      const congelado = vigia.observar({
        ahora: performance.now(),
        posicion: video.currentTime,
        pausado: video.paused || video.ended,
        adelante: fin - video.currentTime,
      });
      // The picture that moves again takes the frozen-picture veil away (other texts are
      // the engine's, which clears them itself).
      if (vigia.avanza) setError((e) => (e === TEXTOS.congelado ? null : e));
      if (!congelado) return;
      if (reinicios === 0) setReinicios(1);
      else {
        setError(TEXTOS.congelado);
        registrarErrorReproduccion(TEXTOS.congelado);
      }
    }, 1000);
    return () => clearInterval(t);
  }, [video, reinicios]);

  // ---- Controls: shown on activity, hidden 4 s later unless paused or loading ----
  const esperando = pausado || (cargando && !error);
  const { visibles, mostrar, ocultar } = useControles(esperando);
  const girando = useRetrasado(cargando && !error, MS_ANTES_DEL_GIRO);
  // The frame's marks follow in the same commit (before anything reads the page).
  useLayoutEffect(() => alCambiarControles(visibles), [visibles, alCambiarControles]);

  const tactil = useTactil();
  const estadoCapa: EstadoCapa = {
    video,
    controlesVisibles: visibles,
    mostrarControles: mostrar,
    ocultarControles: ocultar,
  };

  return (
    <>
      <video key={reinicios} ref={refVideo} className="rp-video" playsInline poster={GIF_VACIO} />
      {girando && <div className="rp-girando" role="status" aria-label="Cargando" />}
      {error && (
        <div className="rp-velo" role="alert">
          <p>{error}</p>
        </div>
      )}
      {Capa && <Capa {...estadoCapa} />}
      {visibles && video && (
        <div className="rp-abajo">
          {aDemanda ? (
            <BarraADemanda
              video={video}
              pantallaCompleta={pantallaCompleta}
              alternarPantallaCompleta={alternarPantallaCompleta}
            />
          ) : (
            <BarraEnDirecto video={video} />
          )}
        </div>
      )}
      {tactil && pantallaCompleta && visibles && (
        <button
          type="button"
          className="rp-salir-tactil"
          aria-label="Salir de pantalla completa"
          onClick={alternarPantallaCompleta}
        >
          ✕ Salir
        </button>
      )}
    </>
  );
}

function BarraTitulo({ reproduccion, alCerrar }: PropsReproductor) {
  const [sinLogo, setSinLogo] = useState(false);
  const canal = reproduccion!.canal;
  return (
    <div className="rp-titulo">
      {canal.logo && !sinLogo && (
        <img className="rp-logo" src={canal.logo} alt="" onError={() => setSinLogo(true)} />
      )}
      <span className="rp-nombre">{canal.nombre}</span>
      {canal.grupo && <span className="rp-grupo">· {canal.grupo}</span>}
      <button type="button" className="rp-cerrar" onClick={alCerrar}>
        Cerrar ✕
      </button>
    </div>
  );
}

/** True once `activo` has stayed true for `ms`; false again as soon as it turns false. */
function useRetrasado(activo: boolean, ms: number): boolean {
  const [cumplido, setCumplido] = useState(false);
  useEffect(() => {
    if (!activo) return;
    const t = setTimeout(() => setCumplido(true), ms);
    return () => {
      clearTimeout(t);
      setCumplido(false);
    };
  }, [activo, ms]);
  return activo && cumplido;
}

/** The element's paused state, following "play" and "pause". */
export function usePausado(video: HTMLVideoElement | null): boolean {
  const [pausado, setPausado] = useState(false);
  useEffect(() => {
    if (!video) return;
    const seguir = () => setPausado(video.paused);
    seguir();
    video.addEventListener("play", seguir);
    video.addEventListener("pause", seguir);
    return () => {
      video.removeEventListener("play", seguir);
      video.removeEventListener("pause", seguir);
    };
  }, [video]);
  return pausado;
}
