// The `ajustes` section: the gate ("Un momento…", then the PIN entry when a PIN is set),
// then the settings screen with the active list's hub.
import { useEffect, useRef, useState } from "react";
import { useEffectVigente } from "../usarVigente";
import { hayPin } from "../../nube/pin";
import { useAtras } from "../../navegacion/atras";
import { EntradaPin } from "../comun/EntradaPin";
import { useNavegador } from "../raiz/contexto";
import { AjustesLista } from "./AjustesLista";
import { compuertaTrasRespuesta, type EstadoCompuerta } from "./compuerta";
import "./ajustes.css";

interface PropsCompuerta {
  alCancelar: () => void;
  children: React.ReactNode;
  /** Tests: the PIN question (the settings store by default). */
  preguntar?: () => Promise<boolean>;
}

/** Asks on every mount whether a PIN is set; the children show only once it is open. */
export function CompuertaAjustes({ alCancelar, children, preguntar = hayPin }: PropsCompuerta) {
  const [abierta, setAbierta] = useState<EstadoCompuerta>(null);
  useEffectVigente(
    (si) => {
      preguntar().then(
        si((hay) => setAbierta(compuertaTrasRespuesta(hay))),
        si(() => setAbierta(compuertaTrasRespuesta("error"))),
      );
    },
    [preguntar],
  );
  // While waiting or asking for the PIN, back goes where cancelling goes.
  useAtras(abierta !== true, alCancelar);

  if (abierta === null)
    return (
      <p className="ajustes-momento texto-apagado" tabIndex={-1} data-autofoco>
        Un momento…
      </p>
    );
  if (abierta === false)
    return <EntradaPin alAcertar={() => setAbierta(true)} alSalir={alCancelar} />;
  return <>{children}</>;
}

function PantallaAjustes() {
  const { irA, listas } = useNavegador();
  const volver = useRef<HTMLButtonElement>(null);
  useEffect(() => volver.current?.focus(), []);
  return (
    <div className="ajustes">
      <button ref={volver} type="button" className="boton" onClick={() => irA("inicio")}>
        ← Inicio
      </button>
      {listas.listaActiva ? (
        <AjustesLista alVolver={() => irA("inicio")} />
      ) : (
        <div className="ajustes-sin-lista">
          <p>No tienes ninguna lista para configurar todavía.</p>
          <button
            type="button"
            className="boton boton-principal"
            onClick={() => irA("cambiarLista")}
          >
            Añadir una lista
          </button>
        </div>
      )}
    </div>
  );
}

export function Ajustes() {
  const { irA } = useNavegador();
  return (
    <CompuertaAjustes alCancelar={() => irA("inicio")}>
      <PantallaAjustes />
    </CompuertaAjustes>
  );
}
