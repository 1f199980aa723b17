import { useEffect, useRef, useState } from "react";
import { textoDeError } from "../../datos/errores";
import type { DetalleSerie as Detalle, ElementoVisible, Serie } from "../../datos/tipos";
import { useNavegador } from "../raiz/contexto";
import { TituloDeslizante } from "../comun/TituloDeslizante";
import { useDeslizar } from "../comun/usarDeslizar";
import "./detalle-serie.css";

export const ERROR_SERIE = "No se ha podido cargar la serie.";

type Carga = { serie: string; detalle: Detalle | null; error: string | null };

/** The open series: its plot, a button per season (lowest number first) and the episodes. */
export function DetalleSerie({ serie }: { serie: ElementoVisible<Serie> }) {
  const { catalogo, cerrarSerie, elegirEpisodio } = useNavegador();
  const [carga, setCarga] = useState<Carga>({ serie: serie.id, detalle: null, error: null });
  // The chosen season by its name: unique, unlike `numero`, which is NaN for every season
  // whose key is not a number ("Especiales", "S1").
  const [temporada, setTemporada] = useState<string | null>(null);
  // Opening a series (from its card or from the search) takes the focus into it.
  const volver = useRef<HTMLButtonElement>(null);
  useEffect(() => volver.current?.focus(), [serie.id]);

  useEffect(() => {
    let vigente = true;
    catalogo.obtenerDetalleSerie(serie).then(
      (detalle) => {
        if (!vigente) return;
        setCarga({ serie: serie.id, detalle, error: null });
        setTemporada(detalle.temporadas[0]?.nombre ?? null);
      },
      (e) =>
        vigente &&
        setCarga({ serie: serie.id, detalle: null, error: textoDeError(e, ERROR_SERIE) }),
    );
    return () => {
      vigente = false;
    };
  }, [catalogo, serie]);

  const vigente = carga.serie === serie.id;
  const detalle = vigente ? carga.detalle : null;
  const error = vigente ? carga.error : null;
  const elegida = detalle?.temporadas.find((t) => t.nombre === temporada) ?? detalle?.temporadas[0];

  return (
    <div className="detalle-serie">
      <header className="detalle-serie-barra">
        <button ref={volver} type="button" className="boton" data-autofoco="" onClick={cerrarSerie}>
          ← Volver
        </button>
        <h2 className="detalle-serie-nombre">{serie.nombreMostrado}</h2>
      </header>
      {error ? (
        <p className="texto-error">{error}</p>
      ) : !detalle ? (
        <p className="vod-aviso">Cargando…</p>
      ) : (
        <>
          {detalle.plot.trim() !== "" && <p className="detalle-serie-sinopsis">{detalle.plot}</p>}
          {detalle.temporadas.length > 1 && (
            <div className="detalle-serie-temporadas" role="group" aria-label="Temporadas">
              {detalle.temporadas.map((t) => (
                <button
                  key={t.nombre}
                  type="button"
                  className={t === elegida ? "boton temporada activa" : "boton temporada"}
                  aria-pressed={t === elegida}
                  onClick={() => setTemporada(t.nombre)}
                >
                  {t.nombre}
                </button>
              ))}
            </div>
          )}
          {elegida && (
            <ol className="detalle-serie-episodios">
              {elegida.episodios.map((ep) => (
                <li key={ep.id}>
                  <FilaEpisodio
                    numero={ep.numero}
                    titulo={ep.titulo}
                    alElegir={() => elegirEpisodio(ep)}
                  />
                </li>
              ))}
            </ol>
          )}
        </>
      )}
    </div>
  );
}

function FilaEpisodio({
  numero,
  titulo,
  alElegir,
}: {
  numero: number;
  titulo: string;
  alElegir(): void;
}) {
  const { deslizar, manejadores } = useDeslizar();
  return (
    <button type="button" className="fila-episodio" onClick={alElegir} {...manejadores}>
      <span className="fila-episodio-numero">{Number.isFinite(numero) ? numero : "·"}</span>
      <TituloDeslizante texto={titulo} deslizar={deslizar} />
    </button>
  );
}
