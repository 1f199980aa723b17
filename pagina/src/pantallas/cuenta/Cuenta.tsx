import { useEffect, useRef } from "react";
import { useAtras } from "../../navegacion/atras";
import { useNavegador } from "../raiz/contexto";
import { MiDispositivo } from "./MiDispositivo";
import { TarjetaCuenta } from "./TarjetaCuenta";
import "./cuenta.css";

/**
 * «Mi cuenta»: the device panel, the active list's account card and the way into the
 * AllDebrid screen (no other control of the shell leads there).
 */
export function Cuenta() {
  const { irA, listas, cuenta } = useNavegador();
  const volver = useRef<HTMLButtonElement>(null);
  useEffect(() => volver.current?.focus(), []);
  useAtras(true, () => irA("inicio"));

  return (
    <div className="cuenta">
      <button
        ref={volver}
        type="button"
        className="boton cuenta-volver"
        onClick={() => irA("inicio")}
      >
        ← Volver al inicio
      </button>
      <MiDispositivo />
      {listas.listaActiva ? (
        <TarjetaCuenta cuenta={cuenta} />
      ) : (
        <p className="cuenta-sin-lista texto-apagado">
          Añade una lista para ver aquí su caducidad y sus ajustes.
        </p>
      )}
      <section className="cuenta-tarjeta cuenta-alldebrid" aria-labelledby="titulo-alldebrid">
        <div>
          <h2 id="titulo-alldebrid" className="cuenta-titulo">
            AllDebrid
          </h2>
          <p className="texto-apagado">
            Reproduce aquí enlaces de descarga y magnets con tu cuenta de AllDebrid.
          </p>
        </div>
        <button type="button" className="boton" onClick={() => irA("alldebrid")}>
          Abrir AllDebrid →
        </button>
      </section>
    </div>
  );
}
