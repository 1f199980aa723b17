import { useEffect, useRef, useState, useSyncExternalStore, type FormEvent } from "react";
import { createPortal } from "react-dom";
import { useAtras } from "../../navegacion/atras";
import { dialogoActual, suscribirDialogos, type PeticionDialogo } from "./dialogos";
import "./dialogos.css";

/**
 * Draws the page's dialogs over everything, one at a time. While one is open the rest of
 * the page is inert, Escape answers it negatively, and afterwards the focus returns where it
 * was. Rendered once, beside the root.
 */
export function CapaDialogos() {
  const peticion = useSyncExternalStore(suscribirDialogos, dialogoActual);
  if (!peticion) return null;
  return createPortal(<Dialogo key={peticion.id} peticion={peticion} />, document.body);
}

function negar(p: PeticionDialogo): void {
  if (p.tipo === "confirmar") p.responder(false);
  else if (p.tipo === "pedirTexto") p.responder(null);
  else p.responder();
}

function Dialogo({ peticion: p }: { peticion: PeticionDialogo }) {
  const primero = useRef<HTMLButtonElement & HTMLInputElement>(null);
  const [texto, setTexto] = useState("");
  useAtras(true, () => negar(p));

  // The page below goes inert; the focus comes into the dialog and goes back afterwards.
  useEffect(() => {
    const antes = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const raiz = document.getElementById("root");
    const yaInerte = raiz?.hasAttribute("inert") ?? true;
    raiz?.setAttribute("inert", "");
    primero.current?.focus();
    return () => {
      if (!yaInerte) raiz?.removeAttribute("inert");
      if (antes?.isConnected) antes.focus();
    };
  }, []);

  const aceptar = (ev: FormEvent) => {
    ev.preventDefault();
    if (p.tipo === "confirmar") p.responder(true);
    else if (p.tipo === "pedirTexto") p.responder(texto);
    else p.responder();
  };

  return (
    <div className="velo" role="presentation">
      <form
        className="dialogo dialogo-pagina"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={`dialogo-${p.id}`}
        onSubmit={aceptar}
        onKeyDown={(ev) => {
          // Screens below may have redrawn their back handlers above ours meanwhile: the
          // dialog answers Escape itself, before the page-wide back action sees it.
          if (ev.key !== "Escape") return;
          ev.preventDefault();
          ev.stopPropagation();
          negar(p);
        }}
      >
        <p id={`dialogo-${p.id}`} className="dialogo-mensaje">
          {p.mensaje}
        </p>
        {p.tipo === "pedirTexto" && (
          <input
            ref={primero}
            className="dialogo-campo"
            type={p.secreto ? "password" : "text"}
            aria-labelledby={`dialogo-${p.id}`}
            autoComplete="off"
            value={texto}
            onChange={(e) => setTexto(e.target.value)}
          />
        )}
        <div className="dialogo-botones">
          {p.tipo !== "avisar" && (
            <button
              ref={p.tipo === "confirmar" ? primero : undefined}
              type="button"
              className="boton"
              onClick={() => negar(p)}
            >
              {p.tipo === "confirmar" ? p.no : p.cancelar}
            </button>
          )}
          <button
            ref={p.tipo === "avisar" ? primero : undefined}
            type="submit"
            className="boton boton-principal"
          >
            {p.tipo === "confirmar" ? p.si : p.aceptar}
          </button>
        </div>
      </form>
    </div>
  );
}
