import { useEffect, useRef } from "react";
import { useAtras } from "../../navegacion/atras";
import { useNavegador } from "../raiz/contexto";
import { MiDispositivo } from "./MiDispositivo";
import { TarjetaCuenta } from "./TarjetaCuenta";
import "./cuenta.css";

/** «Mi cuenta»: the device panel and, with an active list, its account card. */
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
    </div>
  );
}
