// «Copia de seguridad»: saves the open list's configuration to the backend, encrypted, and
// brings it back. A restore writes only after the backup was fetched and decrypted.
import { useEffect, useRef, useState } from "react";
import type { ConfigLista } from "../../../datos/tipos";
import { useAtras } from "../../../navegacion/atras";
import {
  fusionarConfiguracion,
  guardarCopiaConfiguracion,
  obtenerCopiaConfiguracion,
  type CopiaConfiguracion,
} from "../../../nube/copia";
import {
  COPIA_INICIAL,
  NINGUNA_COPIA_AL_RESTAURAR,
  lineaEstado,
  lineaResultado,
  mensajeFallo,
  puedeGuardar,
  puedeRestaurar,
  textoBotonGuardar,
  type EstadoCopia,
} from "./reglas-copia";
import { useFocoTrasCambio, useVerEntero, type ClaveFoco } from "./useFocoTrasCambio";
import "./paneles.css";

export interface OperacionesCopia {
  guardar(config: ConfigLista): Promise<void>;
  obtener(): Promise<CopiaConfiguracion | null>;
}

const OPERACIONES: OperacionesCopia = {
  guardar: guardarCopiaConfiguracion,
  obtener: obtenerCopiaConfiguracion,
};

interface Props {
  /** The configuration of the list whose hub is open. */
  config: ConfigLista;
  /** Changes that configuration with a pure function; it saves itself. */
  cambiarConfig(cambio: (config: ConfigLista) => ConfigLista): void;
  /** Tests: the backend operations. */
  operaciones?: OperacionesCopia;
}

export function TarjetaCopia({ config, cambiarConfig, operaciones = OPERACIONES }: Props) {
  const [estado, setEstado] = useState<EstadoCopia>(COPIA_INICIAL);
  const [confirmando, setConfirmando] = useState(false);
  const montado = useRef(true);
  const { refs, pedirFoco } = useFocoTrasCambio([estado, confirmando]);
  const panel = useRef<HTMLElement>(null);
  useVerEntero(panel, estado);

  useEffect(() => {
    montado.current = true;
    // The first look hides its failures: the status line then says there is no backup.
    operaciones.obtener().then(
      (copia) => montado.current && setEstado({ fase: "lista", copia }),
      () => montado.current && setEstado({ fase: "lista", copia: null }),
    );
    return () => {
      montado.current = false;
    };
  }, [operaciones]);

  const cancelar = (): void => {
    setConfirmando(false);
    pedirFoco(["restaurar", "guardar"]);
  };
  useAtras(confirmando, cancelar);

  const guardar = async (): Promise<void> => {
    if (!puedeGuardar(estado)) return;
    setEstado({ fase: "trabajando", texto: "Guardando…" });
    pedirFoco(["guardar"]);
    try {
      await operaciones.guardar(config);
    } catch (e) {
      if (montado.current) setEstado({ fase: "error", texto: mensajeFallo(e) });
      pedirFoco(["guardar"]);
      return;
    }
    // Fetched again to learn the time the backend stored. The save itself succeeded: when
    // that read fails or finds nothing, the card speaks of this save at this device's time.
    const copia = await operaciones.obtener().catch(() => null);
    if (!montado.current) return;
    setEstado({
      fase: "hecho",
      texto: "Copia guardada.",
      copia: copia ?? { configuracion: config, guardadaEn: new Date().toISOString() },
    });
    pedirFoco(["guardar"]);
  };

  const restaurar = async (): Promise<void> => {
    setConfirmando(false);
    setEstado({ fase: "trabajando", texto: "Restaurando…" });
    pedirFoco(["restaurar", "guardar"]);
    try {
      const copia = await operaciones.obtener();
      if (!montado.current) return;
      if (!copia) {
        setEstado({ fase: "error", texto: NINGUNA_COPIA_AL_RESTAURAR });
        return;
      }
      cambiarConfig((actual) => fusionarConfiguracion(actual, copia.configuracion));
      setEstado({ fase: "hecho", texto: "Configuración restaurada.", copia });
    } catch (e) {
      if (montado.current) setEstado({ fase: "error", texto: mensajeFallo(e) });
    }
    // Without a backup after all, "Restaurar" turns disabled: the focus goes to its neighbour.
    pedirFoco(["restaurar", "guardar"]);
  };

  const resultado = lineaResultado(estado);
  // While working, the buttons refuse presses but stay focusable, so the remote's focus
  // stays where the user pressed.
  const trabajando = estado.fase === "trabajando";
  const boton = (clave: ClaveFoco) => (el: HTMLButtonElement | null) => {
    refs.current[clave] = el;
  };

  return (
    <section ref={panel} className="panel-ajustes" aria-labelledby="titulo-copia">
      <h2 id="titulo-copia" className="panel-ajustes-titulo">
        Copia de seguridad
      </h2>
      <p className="panel-ajustes-texto">
        Guarda tus favoritos, categorías propias, nombres cambiados y el orden. Si reinstalas la app
        o cambias de aparato, los recuperas aquí con el mismo código y clave de «Mi cuenta».
      </p>
      <p className="panel-copia-estado texto-apagado" aria-live="polite">
        {lineaEstado(estado)}
      </p>
      {resultado && (
        <p
          className={resultado.tono === "error" ? "texto-error" : "panel-texto-bien"}
          role={resultado.tono === "error" ? "alert" : "status"}
        >
          {resultado.texto}
        </p>
      )}
      <div className="panel-ajustes-botones">
        <button
          ref={boton("guardar")}
          type="button"
          className="boton boton-principal"
          disabled={!puedeGuardar(estado) && !trabajando}
          aria-disabled={!puedeGuardar(estado)}
          onClick={() => void guardar()}
        >
          {textoBotonGuardar(estado)}
        </button>
        {confirmando ? (
          <>
            <button
              ref={boton("confirmar")}
              type="button"
              className="boton boton-peligro"
              onClick={() => void restaurar()}
            >
              Sí, sustituir lo de este aparato
            </button>
            <button ref={boton("cancelar")} type="button" className="boton" onClick={cancelar}>
              Cancelar
            </button>
          </>
        ) : (
          <button
            ref={boton("restaurar")}
            type="button"
            className="boton"
            disabled={!puedeRestaurar(estado) && !trabajando}
            aria-disabled={!puedeRestaurar(estado)}
            onClick={() => {
              if (!puedeRestaurar(estado)) return;
              setConfirmando(true);
              pedirFoco(["cancelar"]);
            }}
          >
            Restaurar
          </button>
        )}
      </div>
    </section>
  );
}
