// The player frame: picks the engine for the playback request, draws the picture with its
// title bar, spinner, error veil and control bar, hides the controls when the user is idle,
// follows full screen and keeps the screen on while something plays.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentType,
  type RefObject,
} from "react";
import { registrarErrorReproduccion } from "../datos/error-reproduccion";
import { alSalirVentanaCompleta, ponerVentanaCompleta } from "../plataforma";
import type { CredencialesXtream, Reproduccion } from "../datos/tipos";
import { hayCapaEncima, useAtras } from "../navegacion/atras";
import { capaModalAbierta } from "../navegacion/escena";
import { BarraADemanda, BarraEnDirecto } from "./Barras";
import {
  arrancarTrasElAnterior,
  iniciarADemanda,
  iniciarHls,
  iniciarMpegts,
  type Informes,
} from "./motores/motores";
import { usePantallaEncendida } from "./pantalla-encendida";
import { TEXTOS, VigiaCongelado, elegirMotor, teclaMuestraControles } from "./reglas";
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
  /** Live requests: the active list's Xtream credentials (for the guide strip), or null. */
  credenciales: CredencialesXtream | null;
  /** Live requests: whether the channel is a favourite, its toggle, and its number. */
  esFavorito: boolean;
  alternarFavorito(): void;
  numeroCanal: number | null;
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
const MS_OCULTAR = 4000;

// Each request object gets its own engine: choosing the same channel again restarts it.
const numeros = new WeakMap<object, number>();
let siguiente = 1;
function numeroDe(o: object): number {
  let n = numeros.get(o);
  if (n === undefined) numeros.set(o, (n = siguiente++));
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
  return <Marco {...props} reproduccion={reproduccion} />;
}

type PropsMarco = PropsReproductor & { reproduccion: Reproduccion };

/**
 * The frame that outlives its requests: title bar and picture area (the full-screen
 * element), so that a zap in full screen keeps the window full screen. The engine and
 * everything drawn over the picture belong to each request (`Motor`).
 */
function Marco(props: PropsMarco) {
  const { reproduccion, pantallaCompleta, alternarPantallaCompleta } = props;
  const { motor } = elegirMotor(reproduccion);
  const refImagen = useRef<HTMLDivElement>(null);
  const [visibles, setVisibles] = useState(true);
  useCambiosPantallaCompleta(refImagen, pantallaCompleta, alternarPantallaCompleta);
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
        <Motor {...props} alCambiarControles={setVisibles} key={numeroDe(reproduccion.canal)} />
      </div>
    </div>
  );
}

/**
 * The picture area asks the platform for full screen; the platform's exit is followed.
 * When the platform refuses (the request came too long after the key that asked for it),
 * the host puts the window itself in full screen and the picture fills it; leaving undoes
 * it the same way.
 */
function useCambiosPantallaCompleta(
  refImagen: RefObject<HTMLDivElement | null>,
  pantallaCompleta: boolean,
  alternarPantallaCompleta: () => void,
) {
  const completa = useRef(pantallaCompleta);
  // An exit that comes while a request is pending is not the user leaving.
  const pidiendo = useRef(false);
  // Full screen of the window alone, asked of the host after a refusal.
  const porVentana = useRef(false);
  useEffect(() => {
    completa.current = pantallaCompleta;
    const imagen = refImagen.current;
    if (pantallaCompleta) {
      if (document.fullscreenElement !== imagen && imagen?.requestFullscreen) {
        pidiendo.current = true;
        imagen
          .requestFullscreen()
          .catch(() => {
            if (!completa.current || porVentana.current) return;
            porVentana.current = true;
            ponerVentanaCompleta(true).catch(() => (porVentana.current = false));
          })
          .finally(() => (pidiendo.current = false));
      }
    } else {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      dejarVentana(porVentana);
    }
  }, [pantallaCompleta, refImagen]);
  useEffect(() => {
    const alCambiar = () => {
      if (!document.fullscreenElement && completa.current && !pidiendo.current) {
        completa.current = false;
        alternarPantallaCompleta();
      }
    };
    // The window manager took the window out of a full screen of the window alone.
    const alSalirVentana = () => {
      porVentana.current = false;
      if (!completa.current) return;
      completa.current = false;
      alternarPantallaCompleta();
    };
    // Back in full screen (the host hands the page the Escape that WebKit would take to
    // leave an element's full screen) leaves it, unless a layer drawn over the picture (the
    // live overlay) or a dialog takes that Back first.
    const alPulsar = (ev: KeyboardEvent) => {
      if (ev.key !== "Escape" || !completa.current) return;
      if (capaModalAbierta() || hayCapaEncima()) return;
      ev.preventDefault();
      ev.stopPropagation();
      completa.current = false;
      alternarPantallaCompleta();
    };
    window.addEventListener("keydown", alPulsar, true);
    let dejar: (() => void) | null = null;
    let vivo = true;
    alSalirVentanaCompleta(alSalirVentana)
      .then((f) => (vivo ? (dejar = f) : f()))
      .catch(() => {});
    document.addEventListener("fullscreenchange", alCambiar);
    return () => {
      vivo = false;
      dejar?.();
      window.removeEventListener("keydown", alPulsar, true);
      document.removeEventListener("fullscreenchange", alCambiar);
    };
  }, [alternarPantallaCompleta]);
  // Leaving the player leaves platform full screen too.
  useEffect(
    () => () => {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      dejarVentana(porVentana);
    },
    [],
  );
}

function dejarVentana(porVentana: { current: boolean }) {
  if (!porVentana.current) return;
  porVentana.current = false;
  ponerVentanaCompleta(false).catch(() => {});
}

/** One request's engine with what is drawn over its picture: spinner, veil, layer, bars. */
function Motor(props: PropsMarco & { alCambiarControles(visibles: boolean): void }) {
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
  const [visibles, setVisibles] = useState(true);
  const visiblesAhora = useRef(visibles);
  useEffect(() => {
    visiblesAhora.current = visibles;
  });
  const [actividad, setActividad] = useState(0);
  const ultima = useRef(0);
  const mostrar = useCallback(() => {
    setVisibles(true);
    const ahora = performance.now();
    if (ahora - ultima.current > 250) {
      ultima.current = ahora;
      setActividad((n) => n + 1);
    }
  }, []);
  useEffect(() => {
    const alTecla = (e: KeyboardEvent) => {
      if (capaModalAbierta()) return;
      if (teclaMuestraControles(e.key, e.repeat, visiblesAhora.current)) mostrar();
    };
    window.addEventListener("keydown", alTecla, true);
    window.addEventListener("pointerdown", mostrar, true);
    window.addEventListener("mousemove", mostrar, true);
    return () => {
      window.removeEventListener("keydown", alTecla, true);
      window.removeEventListener("pointerdown", mostrar, true);
      window.removeEventListener("mousemove", mostrar, true);
    };
  }, [mostrar]);
  const esperando = pausado || (cargando && !error);
  const girando = useRetrasado(cargando && !error, MS_ANTES_DEL_GIRO);
  useEffect(() => {
    if (!visibles || esperando) return;
    const t = setTimeout(() => setVisibles(false), MS_OCULTAR);
    return () => clearTimeout(t);
  }, [visibles, esperando, actividad]);
  useAtras(visibles, () => setVisibles(false));
  // The frame's marks follow in the same commit (before anything reads the page).
  useLayoutEffect(() => alCambiarControles(visibles), [visibles, alCambiarControles]);

  const tactil = useTactil();
  const estadoCapa: EstadoCapa = {
    video,
    controlesVisibles: visibles,
    mostrarControles: mostrar,
    ocultarControles: () => setVisibles(false),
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
