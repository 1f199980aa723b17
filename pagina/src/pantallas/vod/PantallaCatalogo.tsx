import {
  useCallback,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import type { TipoCatalogo } from "../../datos/configuracion";
import { elementosDeCategorias } from "../../datos/vistas";
import type { ElementoVisible, Pelicula, Serie } from "../../datos/tipos";
import { ColumnaCategorias } from "../comun/ColumnaCategorias";
import { useNavegador } from "../raiz/contexto";
import { DetalleSerie } from "./DetalleSerie";
import { RejillaPosters } from "./RejillaPosters";
import {
  TEXTOS,
  categoriasDeSeccion,
  type ElementoCatalogo,
  claveVigente,
  filtrarPorNombre,
} from "./reglas";
import { TarjetaPoster } from "./TarjetaPoster";
import "./vod.css";

type Item = ElementoCatalogo;

export interface PropsPantallaCatalogo {
  /** The list switcher, at the top of the category column. */
  selectorListas?: ReactNode;
}

/** The films or series section: the category column and the poster grid (or the open series). */
function PantallaCatalogo({
  tipo,
  selectorListas,
}: PropsPantallaCatalogo & { tipo: TipoCatalogo }) {
  const nav = useNavegador();
  const { estrecha, subVista, fijarSubVista, elegirCategoria, fijarCategoria, serieAbierta } = nav;
  const estadoCargador = useSyncExternalStore(
    nav.catalogo.suscribir,
    nav.catalogo.obtenerInstantanea,
  );
  const catalogo = estadoCargador[tipo];
  const config = nav.listas.configActiva;
  const categorias = useMemo(
    () => categoriasDeSeccion(tipo, catalogo, config),
    [tipo, catalogo, config],
  );
  const elementos = useMemo(() => elementosDeCategorias(categorias), [categorias]);
  const pedida = nav.categorias[tipo];
  const clave = claveVigente(categorias, pedida);
  useEffect(() => {
    if (clave !== pedida) fijarCategoria(tipo, clave);
  }, [clave, pedida, tipo, fijarCategoria]);
  const categoria = categorias.find((c) => c.clave === clave) ?? null;

  const alElegirCategoria = useCallback(
    (k: string) => {
      elegirCategoria(tipo, k);
      if (estrecha) fijarSubVista("items");
    },
    [elegirCategoria, estrecha, fijarSubVista, tipo],
  );

  const serie = tipo === "series" ? serieAbierta : null;
  const verColumna = !estrecha || subVista === "categorias";
  const verItems = !estrecha || subVista === "items";
  const textos = TEXTOS[tipo];

  let items: ReactNode;
  if (catalogo.cargando) items = <p className="vod-aviso">{textos.cargando}</p>;
  else if (serie) items = <DetalleSerie serie={serie} />;
  else
    items = (
      <Rejilla
        key={`${tipo}:${clave ?? ""}`}
        tipo={tipo}
        nombre={categoria?.nombreMostrado ?? null}
        items={categoria?.items ?? []}
      />
    );

  return (
    <div className={`vod${estrecha ? " vod-estrecha" : ""}`}>
      {verColumna && (
        <ColumnaCategorias
          elementos={elementos}
          seleccionada={clave}
          alElegir={alElegirCategoria}
          cabecera={selectorListas}
          error={catalogo.cargando ? null : catalogo.error}
        />
      )}
      {verItems && (
        <section className="vod-items" aria-label={textos.grupoPorDefecto}>
          {estrecha && !serie && (
            <button
              type="button"
              className="boton vod-volver"
              onClick={() => fijarSubVista("categorias")}
            >
              ← Categorías
            </button>
          )}
          {items}
        </section>
      )}
    </div>
  );
}

/** The grid of one category with its header and its own search field. */
function Rejilla({
  tipo,
  nombre,
  items,
}: {
  tipo: TipoCatalogo;
  nombre: string | null;
  items: Item[];
}) {
  const { elegirPelicula, elegirSerie } = useNavegador();
  const [termino, setTermino] = useState("");
  const filtrados = useMemo(() => filtrarPorNombre(items, termino), [items, termino]);
  const textos = TEXTOS[tipo];
  // The card chosen before the player covered this screen takes the focus back, once.
  const [recuperar] = useState(() => elegidas[tipo]);
  useEffect(() => {
    delete elegidas[tipo];
  }, [tipo]);
  const indiceRecuperar = useMemo(
    () => (recuperar === undefined ? -1 : filtrados.findIndex((i) => i.id === recuperar)),
    [filtrados, recuperar],
  );
  const elegir = useCallback(
    (item: Item) => {
      elegidas[tipo] = item.id;
      return tipo === "peliculas"
        ? elegirPelicula(item as ElementoVisible<Pelicula>)
        : elegirSerie(item as ElementoVisible<Serie>);
    },
    [tipo, elegirPelicula, elegirSerie],
  );
  return (
    <>
      {/* data-filtro: the text the grid drawn with this header was filtered with. */}
      <header className="vod-cabecera" data-filtro={termino}>
        <h2 className="vod-titulo">{nombre ?? ""}</h2>
        <input
          type="search"
          className="campo vod-buscar"
          placeholder={textos.buscar}
          aria-label={textos.buscar}
          value={termino}
          onChange={(e) => setTermino(e.target.value)}
        />
      </header>
      {items.length === 0 ? (
        <p className="vod-aviso">{textos.vacia}</p>
      ) : filtrados.length === 0 ? (
        <p className="vod-aviso">{textos.ninguna(termino)}</p>
      ) : (
        <RejillaPosters
          items={filtrados}
          clave={(i) => i.id}
          incluir={indiceRecuperar}
          tarjeta={(i) => (
            <TarjetaPoster
              titulo={i.nombreMostrado}
              poster={i.poster}
              tmdbId={"tmdbId" in i ? i.tmdbId : null}
              alElegir={() => elegir(i)}
              autofoco={recuperar === i.id}
            />
          )}
        />
      )}
    </>
  );
}

// The card chosen last on each screen. The player replaces the screen while it plays, so
// this outlives it: the card drawn again when the player closes takes the focus back.
const elegidas: Partial<Record<TipoCatalogo, string>> = {};

export function PantallaPeliculas(props: PropsPantallaCatalogo) {
  return <PantallaCatalogo tipo="peliculas" {...props} />;
}

export function PantallaSeries(props: PropsPantallaCatalogo) {
  return <PantallaCatalogo tipo="series" {...props} />;
}
