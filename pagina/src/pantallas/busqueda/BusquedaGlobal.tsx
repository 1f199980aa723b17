import {
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { useAtras } from "../../navegacion/atras";
import { TituloDeslizante } from "../comun/TituloDeslizante";
import { useDeslizar } from "../comun/usarDeslizar";
import { useNavegador } from "../raiz/contexto";
import { prepararVistaDeSeccion, vistaDeSeccion } from "../vod/reglas";
import { enTareas } from "../../datos/indice-nombres";
import {
  buscarEnTodo,
  canalesDeBusqueda,
  pasosDeBusqueda,
  sinResultados,
  textoSinResultados,
} from "./reglas";
import "./busqueda.css";

/** The search box of the section bar: channels, films and series of the active list at once. */
export function BusquedaGlobal() {
  const [abierta, setAbierta] = useState(false);
  const [termino, setTermino] = useState("");
  const cerrar = () => {
    setAbierta(false);
    setTermino("");
  };
  useAtras(abierta, cerrar);
  usePrepararBusqueda();
  const caja = useRef<HTMLDivElement>(null);
  // Down from the field goes to the first result: the results float over the screen, and
  // the rows beneath them must not take the focus first.
  const alPulsar = (ev: KeyboardEvent<HTMLInputElement>) => {
    if (ev.key !== "ArrowDown" || ev.altKey || ev.ctrlKey || ev.metaKey) return;
    const primera = caja.current?.querySelector<HTMLElement>(".busqueda-fila");
    if (!primera) return;
    ev.preventDefault();
    ev.stopPropagation();
    primera.focus();
  };

  if (!abierta)
    return (
      <button
        type="button"
        className="barra-boton busqueda-abrir"
        title="Buscar en toda la lista"
        aria-label="Buscar en toda la lista"
        onClick={() => setAbierta(true)}
      >
        🔍
      </button>
    );
  return (
    <div className="busqueda" ref={caja}>
      <div className="busqueda-campo">
        <input
          type="search"
          autoFocus
          className="campo busqueda-entrada"
          placeholder="Buscar canales, películas o series…"
          aria-label="Buscar canales, películas o series"
          value={termino}
          onChange={(e) => setTermino(e.target.value)}
          onKeyDown={alPulsar}
        />
        <button
          type="button"
          className="barra-boton"
          title="Cerrar buscador"
          aria-label="Cerrar buscador"
          onClick={cerrar}
        >
          ✕
        </button>
      </div>
      <Resultados termino={termino} alElegir={cerrar} />
    </div>
  );
}

/** Delay before the search's views and indexes are made ahead: after the section is drawn. */
const ESPERA_PREPARAR_MS = 1500;

/**
 * Makes the views and name indexes the first letter needs once the list and catalogues are
 * there, in short tasks after the section is drawn: with 150 000 films, making them on the
 * first letter would hold that letter for a long task.
 */
function usePrepararBusqueda() {
  const nav = useNavegador();
  const cargador = useSyncExternalStore(nav.catalogo.suscribir, nav.catalogo.obtenerInstantanea);
  const config = nav.listas.configActiva;
  const canales = nav.listas.listaActiva?.canales;
  useEffect(() => {
    const { disponible, peliculas, series } = cargador;
    return enTareas(
      pasosDeBusqueda([
        () => (canales ? canalesDeBusqueda(canales, config) : []),
        () => (disponible ? prepararVistaDeSeccion("peliculas", peliculas, config) : []),
        () => (disponible ? prepararVistaDeSeccion("series", series, config) : []),
      ]),
      ESPERA_PREPARAR_MS,
    );
  }, [canales, config, cargador]);
}

function Resultados({ termino, alElegir }: { termino: string; alElegir(): void }) {
  const nav = useNavegador();
  const cargador = useSyncExternalStore(nav.catalogo.suscribir, nav.catalogo.obtenerInstantanea);
  const config = nav.listas.configActiva;
  const canales = nav.listas.listaActiva?.canales;
  // The same views the film and series sections show, made once per catalogue.
  const colecciones = useMemo(
    () => ({
      canales: canales ? canalesDeBusqueda(canales, config) : [],
      peliculas: cargador.disponible ? vistaDeSeccion("peliculas", cargador.peliculas, config) : [],
      series: cargador.disponible ? vistaDeSeccion("series", cargador.series, config) : [],
    }),
    [canales, config, cargador],
  );
  const r = useMemo(() => buscarEnTodo(termino, colecciones), [termino, colecciones]);
  if (!r) return null;
  if (sinResultados(r))
    return (
      <div className="busqueda-resultados" data-termino={termino}>
        <p className="busqueda-nada">{textoSinResultados(termino)}</p>
      </div>
    );
  const elegir = (f: () => void) => () => {
    alElegir();
    f();
  };
  return (
    // data-termino: the text these results were found for.
    <div
      className="busqueda-resultados"
      role="listbox"
      aria-label="Resultados"
      data-termino={termino}
    >
      {r.canales.length > 0 && (
        <Grupo titulo="Canales">
          {r.canales.map((c, i) => (
            <Fila
              key={`${c.id}:${i}`}
              nombre={c.nombreMostrado}
              alElegir={elegir(() => nav.buscarCanal(c))}
            >
              {c.logo ? (
                <img className="busqueda-logo" src={c.logo} alt="" />
              ) : (
                <span className="busqueda-logo" aria-hidden="true" />
              )}
            </Fila>
          ))}
        </Grupo>
      )}
      {r.peliculas.length > 0 && (
        <Grupo titulo="Películas">
          {r.peliculas.map((p) => (
            <Fila
              key={p.id}
              nombre={p.nombreMostrado}
              alElegir={elegir(() => nav.buscarPelicula(p))}
            />
          ))}
        </Grupo>
      )}
      {r.series.length > 0 && (
        <Grupo titulo="Series">
          {r.series.map((s) => (
            <Fila
              key={s.id}
              nombre={s.nombreMostrado}
              alElegir={elegir(() => nav.buscarSerie(s))}
            />
          ))}
        </Grupo>
      )}
    </div>
  );
}

function Grupo({ titulo, children }: { titulo: string; children: ReactNode }) {
  return (
    <section className="busqueda-grupo">
      <h3 className="busqueda-grupo-titulo">{titulo}</h3>
      {children}
    </section>
  );
}

function Fila({
  nombre,
  alElegir,
  children,
}: {
  nombre: string;
  alElegir(): void;
  children?: ReactNode;
}) {
  const { deslizar, manejadores } = useDeslizar();
  return (
    <button type="button" className="busqueda-fila" onClick={alElegir} {...manejadores}>
      {children}
      <TituloDeslizante texto={nombre} deslizar={deslizar} />
    </button>
  );
}
