// "PIN de Ajustes": set, change or remove the four-digit PIN that closes the settings.
import { useEffect, useRef, useState } from "react";
import { useEffectVigente } from "../../usarVigente";
import { hayPin, quitarPin, ponerPin } from "../../../nube/pin";
import {
  MENSAJE_PIN_GUARDADO,
  MENSAJE_PIN_QUITADO,
  estadoTextoPin,
  limpiarPin,
  validarPin,
} from "./reglas-pin";
import { teclaEnFila } from "../teclas-fila";
import "./panel-pin.css";

/** What the panel needs from the settings store; tests replace it. */
export interface ServiciosPin {
  hayPin(): Promise<boolean>;
  ponerPin(pin: string): Promise<void>;
  quitarPin(): Promise<void>;
}

const serviciosReales: ServiciosPin = { hayPin, ponerPin, quitarPin };

export function PanelPin({ servicios = serviciosReales }: { servicios?: ServiciosPin }) {
  const [hay, setHay] = useState<boolean | null>(null);
  const [editando, setEditando] = useState(false);
  const [campo, setCampo] = useState("");
  const [mensaje, setMensaje] = useState("");
  const [error, setError] = useState(false);
  // Leaving the editing mode gives the focus back to the panel's main button.
  const principal = useRef<HTMLButtonElement>(null);
  const editado = useRef(false);
  useEffect(() => {
    if (editando) editado.current = true;
    else if (editado.current) principal.current?.focus();
  }, [editando]);

  useEffectVigente(
    (si) => {
      servicios.hayPin().then(
        si(setHay),
        si(() => setHay(false)),
      );
    },
    [servicios],
  );

  const avisar = (texto: string, esError = false) => {
    setMensaje(texto);
    setError(esError);
  };

  const editar = () => {
    setEditando(true);
    avisar("");
  };
  const cancelar = () => {
    setEditando(false);
    setCampo("");
    avisar("");
  };
  const guardar = async () => {
    const fallo = validarPin(campo);
    if (fallo) return avisar(fallo, true);
    try {
      await servicios.ponerPin(campo);
    } catch {
      return avisar("No se ha podido guardar el PIN. Inténtalo otra vez.", true);
    }
    setHay(true);
    setEditando(false);
    setCampo("");
    avisar(MENSAJE_PIN_GUARDADO);
  };
  const quitar = async () => {
    try {
      await servicios.quitarPin();
    } catch {
      return avisar("No se ha podido quitar el PIN. Inténtalo otra vez.", true);
    }
    setHay(false);
    avisar(MENSAJE_PIN_QUITADO);
    principal.current?.focus();
  };

  return (
    <section className="hub-tarjeta panel-pin" aria-labelledby="titulo-panel-pin">
      <h2 id="titulo-panel-pin" className="hub-tarjeta-titulo">
        PIN de Ajustes
      </h2>
      <p className="texto-apagado hub-tarjeta-texto">
        Ocultar categorías no sirve de mucho si cualquiera puede entrar aquí y volver a mostrarlas.
        Con un PIN, esta pantalla queda cerrada.
      </p>
      {mensaje && (
        <p className={error ? "panel-pin-mensaje texto-error" : "panel-pin-mensaje"} role="status">
          {mensaje}
        </p>
      )}
      {editando ? (
        <form
          className="panel-pin-edicion"
          onKeyDown={teclaEnFila}
          onSubmit={(ev) => {
            ev.preventDefault();
            void guardar();
          }}
        >
          <input
            className="campo panel-pin-campo"
            type="tel"
            inputMode="numeric"
            autoComplete="off"
            placeholder="0000"
            aria-label="PIN nuevo"
            value={campo}
            autoFocus
            onChange={(ev) => {
              setCampo(limpiarPin(ev.target.value));
              avisar("");
            }}
          />
          <button type="submit" className="boton boton-principal">
            Guardar
          </button>
          <button type="button" className="boton" onClick={cancelar}>
            Cancelar
          </button>
        </form>
      ) : (
        <div className="panel-pin-normal">
          <span className="panel-pin-estado">{estadoTextoPin(hay)}</span>
          <button ref={principal} type="button" className="boton" onClick={editar}>
            {hay ? "Cambiar PIN" : "Poner PIN"}
          </button>
          {hay && (
            <button type="button" className="boton" onClick={() => void quitar()}>
              Quitar
            </button>
          )}
        </div>
      )}
    </section>
  );
}
