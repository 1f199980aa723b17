import { useEffect, useRef, useState } from "react";
import { useAtras } from "../../navegacion/atras";
import { AjustesLista } from "../ajustes/AjustesLista";
import { CompuertaAjustes } from "../ajustes/Ajustes";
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
  const botonAjustes = useRef<HTMLButtonElement>(null);
  // The list settings hub opened from here, behind the same gate as «Ajustes».
  const [enAjustes, setEnAjustes] = useState(false);
  const [deAjustes, setDeAjustes] = useState(false);
  useEffect(() => {
    if (enAjustes) return;
    (deAjustes ? botonAjustes : volver).current?.focus();
  }, [enAjustes, deAjustes]);
  useAtras(!enAjustes, () => irA("inicio"));
  const cerrarAjustes = () => {
    setEnAjustes(false);
    setDeAjustes(true);
  };

  const lista = listas.listaActiva;
  if (enAjustes && lista)
    return (
      <div className="cuenta cuenta-ajustes">
        <CompuertaAjustes alCancelar={cerrarAjustes}>
          <VolverACuenta alVolver={cerrarAjustes} />
          <AjustesLista alVolver={cerrarAjustes} />
        </CompuertaAjustes>
      </div>
    );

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
      {lista ? (
        <>
          <TarjetaCuenta cuenta={cuenta} />
          <button
            ref={botonAjustes}
            type="button"
            className="boton cuenta-boton-ajustes"
            onClick={() => setEnAjustes(true)}
          >
            Ajustes de «{lista.nombre}» →
          </button>
        </>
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

function VolverACuenta({ alVolver }: { alVolver(): void }) {
  const boton = useRef<HTMLButtonElement>(null);
  useEffect(() => boton.current?.focus(), []);
  return (
    <button ref={boton} type="button" className="boton cuenta-volver" onClick={alVolver}>
      ← Volver a mi cuenta
    </button>
  );
}
