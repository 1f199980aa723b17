import { useEffect, useState } from "react";
import { alternarFavorito } from "../../datos/configuracion";
import { progresoPrograma } from "../../datos/guia";
import { useNavegador } from "../raiz/contexto";
import { useAtras } from "../../navegacion/atras";
import type { EstadoCapa } from "../../reproductor/Reproductor";
import { CajaNumero, ocultarInfo, useRotulos } from "./rotulos";
import { horaCorta, programasEnVivo } from "./reglas";
import { useCanalAnterior } from "./usarCanalAnterior";
import { useAhora, useGuia } from "./usarGuia";
import { useDatosVivo } from "./usarVivo";
import "./info-en-vivo.css";

const GUIA_CANAL = 4;
const REFRESCO_MS = 15_000;

function useResolucion(video: HTMLVideoElement | null | undefined) {
  const [tam, setTam] = useState<{ ancho: number; alto: number } | null>(null);
  useEffect(() => {
    if (!video) return;
    const leer = () =>
      setTam(video.videoWidth > 0 ? { ancho: video.videoWidth, alto: video.videoHeight } : null);
    leer();
    video.addEventListener("resize", leer);
    video.addEventListener("loadedmetadata", leer);
    video.addEventListener("emptied", leer);
    return () => {
      video.removeEventListener("resize", leer);
      video.removeEventListener("loadedmetadata", leer);
      video.removeEventListener("emptied", leer);
    };
  }, [video]);
  return video ? tam : null;
}

export interface PropsInfoEnVivo {
  /** Whether the player's controls are shown (the overlay goes with them). */
  controlesVisibles: boolean;
  /** The video element, for its size. */
  video?: HTMLVideoElement | null;
}

/**
 * The information overlay of a live request, drawn by the player at the bottom of the
 * video: category and size, number, name and favourite button, logo, current and next
 * programme.
 */
export function InfoEnVivo({ controlesVisibles, video }: PropsInfoEnVivo) {
  const { reproduccion, credenciales, cambiarConfig, vistos } = useNavegador();
  const irAlAnterior = useCanalAnterior();
  const { favoritos, numeros } = useDatosVivo();
  const { info } = useRotulos();
  const vivo = reproduccion?.tipo === "vivo" ? reproduccion.canal : null;
  const guia = useGuia(credenciales, vivo, GUIA_CANAL, false);
  const ahora = useAhora(REFRESCO_MS);
  const resolucion = useResolucion(video);
  const [logoRoto, setLogoRoto] = useState<string | null>(null);

  if (!vivo || !(controlesVisibles || info > 0)) return null;
  const favorito = favoritos.has(vivo.id);
  const numero = numeros.get(vivo.id);
  const { actual, siguiente } =
    guia.id === vivo.id
      ? programasEnVivo(guia.programas, ahora)
      : { actual: null, siguiente: null };

  return (
    <div className="info-en-vivo" data-info-en-vivo="">
      {vivo.logo && logoRoto !== vivo.logo && (
        <img
          className="info-en-vivo-logo"
          src={vivo.logo}
          alt=""
          onError={() => setLogoRoto(vivo.logo)}
        />
      )}
      <div className="info-en-vivo-cuerpo">
        <div className="info-en-vivo-grupo">
          <span className="versalitas">{vivo.grupo}</span>
          {resolucion && (
            <span className="info-en-vivo-resolucion">
              {" · "}
              {resolucion.ancho}×{resolucion.alto}
            </span>
          )}
        </div>
        <div className="info-en-vivo-titulo">
          {numero !== undefined && <span className="info-en-vivo-numero">{numero}</span>}
          <span className="info-en-vivo-nombre">{vivo.nombre}</span>
          <button
            type="button"
            className={`info-en-vivo-favorito${favorito ? " activo" : ""}`}
            title={favorito ? "Quitar de favoritos" : "Añadir a favoritos"}
            onClick={() => cambiarConfig((c) => alternarFavorito(c, vivo.id))}
          >
            {favorito ? "★ Favorito" : "☆ Favorito"}
          </button>
          {vistos.anterior && (
            <button
              type="button"
              className="info-en-vivo-anterior"
              title={`Volver a ${vistos.anterior.canal.nombreMostrado}`}
              onClick={irAlAnterior}
            >
              ⇄ Canal anterior
            </button>
          )}
        </div>
        {actual && (
          <div className="info-en-vivo-programa" data-programa="actual">
            <span className="info-en-vivo-hora">{horaCorta(actual.inicio)}</span>
            <span className="info-en-vivo-programa-titulo">{actual.titulo}</span>
            <span className="info-en-vivo-hora">{horaCorta(actual.fin)}</span>
            <span className="info-en-vivo-progreso" aria-hidden="true">
              <span style={{ width: `${Math.round(progresoPrograma(actual, ahora) * 100)}%` }} />
            </span>
          </div>
        )}
        {siguiente && (
          <div className="info-en-vivo-siguiente" data-programa="siguiente">
            {horaCorta(siguiente.inicio)} · A continuación: {siguiente.titulo}
          </div>
        )}
      </div>
    </div>
  );
}

/** The notice of the full-screen keys, at the top centre of the video. */
export function AvisoEnVivo() {
  const { aviso } = useRotulos();
  return aviso ? (
    <div className="aviso-en-vivo" role="status">
      {aviso}
    </div>
  ) : null;
}

/**
 * The live screen's layer inside the player frame (drawn over the picture, under the
 * controls): the information overlay and the notice. Takes the frame's state.
 */
export function CapaEnVivo({
  video,
  controlesVisibles,
  ocultarControles,
}: Pick<EstadoCapa, "video" | "controlesVisibles" | "ocultarControles">) {
  const { pantallaCompleta, reproduccion } = useNavegador();
  const { info } = useRotulos();
  // While the overlay is shown on its own timer (after full screen, a zap or ←), Back hides
  // it, with the controls, before anything else: it stays above the shell's handler even
  // when the shell redraws meanwhile.
  useAtras(
    info > 0 && reproduccion?.tipo === "vivo",
    () => {
      ocultarInfo();
      ocultarControles();
    },
    true,
  );
  return (
    <>
      <InfoEnVivo controlesVisibles={controlesVisibles} video={video} />
      <AvisoEnVivo />
      {pantallaCompleta && <CajaNumero />}
    </>
  );
}
