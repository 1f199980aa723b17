import { memo, useEffect, useRef, useState } from "react";
import { posterDeSerie, posterEnCache } from "../../datos/caratulas";
import { TituloDeslizante } from "../comun/TituloDeslizante";
import { useDeslizar } from "../comun/usarDeslizar";
import { inicialDe } from "./reglas";
import "./tarjeta-poster.css";

export interface PropsTarjetaPoster {
  titulo: string;
  subtitulo?: string | null;
  poster: string | null;
  tmdbId?: number | null;
  alElegir(): void;
  /** Takes the focus when drawn (the card chosen before the player covered the screen). */
  autofoco?: boolean;
}

type Imagen = { src: string; deTmdb: boolean } | null;

function primeraImagen(poster: string | null, tmdbId: number | null): Imagen {
  const cacheada = posterEnCache(tmdbId);
  if (cacheada) return { src: cacheada, deTmdb: true };
  return poster ? { src: poster, deTmdb: false } : null;
}

/**
 * A film, series or file as a 2:3 poster with its title below. The image box has its size
 * before any image arrives, so nothing moves when one loads or fails; a failed panel poster
 * falls back to TMDB, and then to the title's initial.
 */
export const TarjetaPoster = memo(function TarjetaPoster({
  titulo,
  subtitulo,
  poster,
  tmdbId = null,
  alElegir,
  autofoco = false,
}: PropsTarjetaPoster) {
  const [imagen, setImagen] = useState<Imagen>(() => primeraImagen(poster, tmdbId));
  const { deslizar, manejadores } = useDeslizar();
  const [buscando, setBuscando] = useState(false);
  const boton = useRef<HTMLButtonElement>(null);

  // Only when first drawn: the screen decides which card, once.
  const [enfocarAlDibujar] = useState(autofoco);
  useEffect(() => {
    if (!enfocarAlDibujar) return;
    boton.current?.focus({ preventScroll: true });
    // Centred rather than at an edge, so the rows around it show too.
    boton.current?.scrollIntoView?.({ block: "center" });
  }, [enfocarAlDibujar]);

  // A card reused for another item starts again from that item's images.
  const [origen, setOrigen] = useState({ poster, tmdbId });
  if (origen.poster !== poster || origen.tmdbId !== tmdbId) {
    setOrigen({ poster, tmdbId });
    setImagen(primeraImagen(poster, tmdbId));
    setBuscando(false);
  }

  useEffect(() => {
    if (!buscando) return;
    let vigente = true;
    void posterDeSerie(tmdbId).then((src) => {
      if (vigente) {
        setBuscando(false);
        setImagen(src ? { src, deTmdb: true } : null);
      }
    });
    return () => {
      vigente = false;
    };
  }, [buscando, tmdbId]);

  const alFallar = () => {
    if (!imagen || imagen.deTmdb || !tmdbId) setImagen(null);
    else {
      setImagen(null);
      setBuscando(true);
    }
  };

  return (
    <button
      type="button"
      className="tarjeta-poster"
      ref={boton}
      onClick={alElegir}
      {...manejadores}
    >
      <span className="tarjeta-poster-imagen">
        {imagen ? (
          <img src={imagen.src} alt="" loading="lazy" decoding="async" onError={alFallar} />
        ) : (
          <span className="tarjeta-poster-inicial" aria-hidden="true">
            {buscando ? "" : inicialDe(titulo)}
          </span>
        )}
      </span>
      <TituloDeslizante className="tarjeta-poster-titulo" texto={titulo} deslizar={deslizar} />
      {subtitulo ? <span className="tarjeta-poster-subtitulo">{subtitulo}</span> : null}
    </button>
  );
});
