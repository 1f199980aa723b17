// «Actualizaciones»: check, download and install, one press of the one button per step. The
// installer started is only ever the file the host downloaded and verified in this card.
import { useEffect, useRef, useState } from "react";
import { invocar, type Invocador } from "../../../plataforma";
import {
  ACTUALIZACIONES_INICIAL,
  CONSERVA_DATOS,
  alEmpezar,
  leerNovedad,
  mensajeError,
  pasoDelBoton,
  textoBoton,
  textoExtra,
  trasComprobar,
  trasDescargar,
  type EstadoActualizaciones,
} from "./reglas-actualizaciones";
import { useVerEntero } from "./useFocoTrasCambio";
import "./paneles.css";

interface Props {
  /** Tests: the host's commands. */
  invocador?: Invocador;
}

export function PanelActualizaciones({ invocador = invocar }: Props) {
  const [estado, setEstado] = useState<EstadoActualizaciones>(ACTUALIZACIONES_INICIAL);
  const ocupado = useRef(false);
  const montado = useRef(true);
  const panel = useRef<HTMLElement>(null);
  useVerEntero(panel, estado);
  useEffect(() => {
    montado.current = true;
    return () => {
      montado.current = false;
    };
  }, []);

  const pulsar = async (): Promise<void> => {
    const paso = pasoDelBoton(estado);
    // One step at a time; the install keeps its phase while it runs, so it is guarded here.
    if (paso === null || ocupado.current) return;
    ocupado.current = true;
    setEstado(alEmpezar(estado, paso));
    try {
      let siguiente: EstadoActualizaciones;
      if (paso === "comprobar") {
        siguiente = trasComprobar(leerNovedad(await invocador("actualizacion_comprobar")));
      } else if (paso === "descargar") {
        siguiente = trasDescargar(
          alEmpezar(estado, paso),
          await invocador("actualizacion_descargar"),
        );
      } else {
        if (estado.fase !== "lista") return;
        // On success the program ends; nothing after this runs.
        await invocador("actualizacion_instalar", { ruta: estado.ruta });
        siguiente = estado;
      }
      if (montado.current) setEstado(siguiente);
    } catch (e) {
      if (montado.current) setEstado({ fase: "error", mensaje: mensajeError(e) });
    } finally {
      ocupado.current = false;
    }
  };

  const extra = textoExtra(estado);
  const ocupadoAhora = estado.fase === "buscando" || estado.fase === "descargando";
  return (
    <section ref={panel} className="panel-ajustes" aria-labelledby="titulo-actualizaciones">
      <h2 id="titulo-actualizaciones" className="panel-ajustes-titulo">
        Actualizaciones
      </h2>
      <p className="panel-ajustes-texto">{CONSERVA_DATOS}</p>
      <button
        type="button"
        className={`boton panel-ajustes-ancho${estado.fase === "hay" || estado.fase === "lista" ? " boton-principal" : ""}`}
        aria-busy={ocupadoAhora}
        onClick={() => void pulsar()}
      >
        {textoBoton(estado)}
      </button>
      {extra && (
        <p
          className={`panel-actualizaciones-extra${extra.error ? " texto-error" : " texto-apagado"}`}
          role={extra.error ? "alert" : undefined}
        >
          {extra.texto}
        </p>
      )}
    </section>
  );
}
