import { useCallback, useEffect, useRef, useState } from "react";
import { useAtras } from "../../navegacion/atras";
import { useNavegador } from "../raiz/contexto";
import { FilasListas } from "./FilasListas";
import { preguntaBorrarEnSelector } from "./textos";
import "./listas.css";

/** Whether an element belongs to one of the page's dialogs (drawn outside the root). */
const enDialogo = (el: EventTarget | null) =>
  el instanceof Element && el.closest('[aria-modal="true"]') !== null;

/**
 * The list switcher at the top of a category column: a button with the active list's name
 * that opens a drop-down over the column to choose, delete or add a list. Escape, a click
 * outside or the focus moving elsewhere closes it.
 */
export function SelectorLista() {
  const { listas, gestor, anadirLista } = useNavegador();
  const [abierto, setAbierto] = useState(false);
  const raiz = useRef<HTMLDivElement>(null);
  const boton = useRef<HTMLButtonElement>(null);
  const activa = listas.listaActiva;

  const cerrar = useCallback((devolverFoco: boolean) => {
    setAbierto(false);
    if (devolverFoco) boton.current?.focus();
  }, []);
  useAtras(abierto, () => cerrar(true));

  // Opening puts the focus on the active list, else on the first row or the add button.
  useEffect(() => {
    if (!abierto) return;
    const r = raiz.current;
    const destino =
      r?.querySelector<HTMLElement>(".fila-lista.activa .fila-lista-elegir") ??
      r?.querySelector<HTMLElement>(".selector-lista-menu button");
    destino?.focus();
  }, [abierto]);

  // A click outside, or the focus going elsewhere (not into a dialog), closes it.
  useEffect(() => {
    if (!abierto) return;
    const fuera = (ev: Event) => {
      if (!raiz.current?.contains(ev.target as Node) && !enDialogo(ev.target)) cerrar(false);
    };
    document.addEventListener("pointerdown", fuera, true);
    document.addEventListener("focusin", fuera, true);
    return () => {
      document.removeEventListener("pointerdown", fuera, true);
      document.removeEventListener("focusin", fuera, true);
    };
  }, [abierto, cerrar]);

  const elegir = (id: string) => {
    gestor.establecerListaActiva(id);
    cerrar(true);
  };

  return (
    <div ref={raiz} className={`selector-lista${abierto ? " abierto" : ""}`}>
      <button
        ref={boton}
        type="button"
        className="selector-lista-boton"
        aria-haspopup="true"
        aria-expanded={abierto}
        onClick={() => setAbierto((a) => !a)}
      >
        <span className="selector-lista-nombre">{activa?.nombre ?? "Sin lista"}</span>
        <span aria-hidden="true">▾</span>
      </button>
      {abierto && (
        <div className="selector-lista-menu">
          {listas.listas.length === 0 ? (
            <p className="texto-apagado selector-lista-vacia">No hay listas guardadas.</p>
          ) : (
            <FilasListas
              className="selector-lista-filas"
              gestor={gestor}
              entradas={listas.listas}
              activaId={activa?.id ?? null}
              detalle={(l) => `(${l.canales.length})`}
              textoBorrar="✕"
              pregunta={preguntaBorrarEnSelector}
              alElegir={elegir}
            />
          )}
          <button type="button" className="selector-lista-anadir" onClick={anadirLista}>
            + Añadir otra lista
          </button>
        </div>
      )}
    </div>
  );
}
