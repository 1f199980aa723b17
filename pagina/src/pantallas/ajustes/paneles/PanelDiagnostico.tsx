// «Reproductor y diagnóstico»: the facts a support person needs from a photo of the screen.
// The block starts closed each time the panel is drawn; opening it asks the version and the
// device code again.
import { useEffect, useState, useSyncExternalStore } from "react";
import { useEffectVigente } from "../../usarVigente";
import { leerEvento, suscribirEventos } from "../../../datos/diagnostico";
import {
  leerErrorReproduccion,
  suscribirErrorReproduccion,
} from "../../../datos/error-reproduccion";
import { obtenerDeviceId } from "../../../nube/codigos";
import { invocar } from "../../../plataforma";
import {
  PENDIENTE,
  PISTA,
  VERSION_DESCONOCIDA,
  textoBotonDatos,
  textoErrorReproduccion,
  textoPantalla,
  valorEvento,
  versionDeRespuesta,
} from "./reglas-diagnostico";
import "./paneles.css";

interface Consultas {
  version(): Promise<string>;
  codigo(): Promise<string>;
}

const CONSULTAS: Consultas = {
  version: () => invocar("actualizacion_comprobar").then(versionDeRespuesta),
  codigo: obtenerDeviceId,
};

function Fila({ etiqueta, children }: { etiqueta: string; children: React.ReactNode }) {
  return (
    <div className="diagnostico-fila">
      <span className="diagnostico-etiqueta">{etiqueta}</span>
      <span className="diagnostico-valor">{children}</span>
    </div>
  );
}

/** A box the remote's arrows stop on, so a long block scrolls into view a group at a time. */
function Grupo({ titulo, children }: { titulo?: string; children: React.ReactNode }) {
  return (
    <div className="diagnostico-grupo" tabIndex={0} aria-label={titulo}>
      {titulo && <p className="diagnostico-grupo-titulo">{titulo}</p>}
      {children}
    </div>
  );
}

function usePantalla(): string {
  const leer = () => textoPantalla(window.innerWidth, window.innerHeight, window.devicePixelRatio);
  const [texto, setTexto] = useState(leer);
  useEffect(() => {
    const alCambiar = () => setTexto(leer());
    window.addEventListener("resize", alCambiar);
    return () => window.removeEventListener("resize", alCambiar);
  }, []);
  return texto;
}

function Datos({ consultas }: { consultas: Consultas }) {
  const [version, setVersion] = useState(PENDIENTE);
  const [codigo, setCodigo] = useState(PENDIENTE);
  const pantalla = usePantalla();
  const evento = useSyncExternalStore(suscribirEventos, () => leerEvento("listas"));
  const error = useSyncExternalStore(suscribirErrorReproduccion, leerErrorReproduccion);

  // Drawn afresh on every opening, so both questions are asked again each time.
  useEffectVigente(
    (si) => {
      consultas.version().then(
        si(setVersion),
        si(() => setVersion(VERSION_DESCONOCIDA)),
      );
      // A failed device-code query leaves "…".
      consultas.codigo().then(si(setCodigo), () => {});
    },
    [consultas],
  );

  const listas = valorEvento(evento);
  return (
    <div className="diagnostico-datos">
      <p className="panel-ajustes-texto">{PISTA}</p>
      <Grupo>
        <Fila etiqueta="Versión de la app">{version}</Fila>
        <Fila etiqueta="Código del aparato">{codigo}</Fila>
        <Fila etiqueta="Directo">reproductor web</Fila>
        <Fila etiqueta="Pantalla">{pantalla}</Fila>
      </Grupo>
      <Grupo titulo="Última vez que habló con el servidor">
        <Fila etiqueta="Listas al panel">
          <span className={listas.fallo ? "texto-error" : undefined}>{listas.texto}</span>
          {listas.hora && <span className="texto-apagado"> {listas.hora}</span>}
        </Fila>
      </Grupo>
      <Grupo titulo="Último error de reproducción">
        <p className="diagnostico-error">{textoErrorReproduccion(error)}</p>
      </Grupo>
    </div>
  );
}

interface Props {
  /** Tests: the version and device-code questions. */
  consultas?: Consultas;
}

export function PanelDiagnostico({ consultas = CONSULTAS }: Props) {
  const [abierto, setAbierto] = useState(false);
  return (
    <section className="panel-ajustes" aria-labelledby="titulo-diagnostico">
      <h2 id="titulo-diagnostico" className="panel-ajustes-titulo">
        Reproductor y diagnóstico
      </h2>
      <button
        type="button"
        className="boton panel-ajustes-ancho"
        aria-expanded={abierto}
        onClick={() => setAbierto((a) => !a)}
      >
        {textoBotonDatos(abierto)}
      </button>
      {abierto && <Datos consultas={consultas} />}
    </section>
  );
}
