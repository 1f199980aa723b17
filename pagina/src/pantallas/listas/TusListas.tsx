import { useEffect, useRef } from "react";
import { useNavegador } from "../raiz/contexto";
import { FilasListas } from "./FilasListas";
import { preguntaBorrarEnTusListas } from "./textos";
import "./listas.css";

/**
 * «Tus listas» (section `cambiarLista`): choosing a list makes it active and goes home;
 * each list can be deleted after a confirmation; "+ Añadir otra lista" opens the editor.
 */
export function TusListas() {
  const { listas, gestor, irA, anadirLista } = useNavegador();
  const raiz = useRef<HTMLElement>(null);
  const activaId = listas.listaActiva?.id ?? null;

  // Opening the picker puts the focus on the active list (or the first thing to do).
  useEffect(() => {
    const r = raiz.current;
    const destino =
      r?.querySelector<HTMLElement>(".fila-lista.activa .fila-lista-elegir") ??
      r?.querySelector<HTMLElement>(".fila-lista-elegir") ??
      r?.querySelector<HTMLElement>(".tus-listas-anadir") ??
      r?.querySelector<HTMLElement>("button");
    destino?.focus();
  }, []);

  const elegir = (id: string) => {
    gestor.establecerListaActiva(id);
    irA("inicio");
  };

  return (
    <section ref={raiz} className="tus-listas" aria-labelledby="titulo-tus-listas">
      <div className="tus-listas-columna">
        <button type="button" className="boton boton-volver" onClick={() => irA("inicio")}>
          ← Volver al inicio
        </button>
        <h2 id="titulo-tus-listas">Tus listas</h2>
        <p className="texto-apagado">Elige con cuál quieres navegar.</p>
        {listas.listas.length === 0 ? (
          <p className="tus-listas-vacia">Todavía no has añadido ninguna lista.</p>
        ) : (
          <FilasListas
            className="tus-listas-filas"
            gestor={gestor}
            entradas={listas.listas}
            activaId={activaId}
            detalle={(l) => `(${l.canales.length} canales)`}
            textoBorrar="Eliminar"
            pregunta={preguntaBorrarEnTusListas}
            alElegir={elegir}
          />
        )}
        <button type="button" className="boton tus-listas-anadir" onClick={anadirLista}>
          + Añadir otra lista
        </button>
      </div>
    </section>
  );
}
