import type { ReactNode } from "react";
import type { GestorListas } from "../../datos/gestor-listas";
import type { Lista } from "../../datos/tipos";
import { confirmar } from "../comun/dialogos";

interface Props {
  lista: Lista;
  activa: boolean;
  /** What follows the name: "(N canales)" or "(N)". */
  detalle: ReactNode;
  /** The delete button's text ("Eliminar" or "✕"); its tooltip is always "Eliminar lista". */
  textoBorrar: string;
  /** Delete buttons show on hover or keyboard focus of the row, and always on touch screens. */
  tactil: boolean;
  alElegir(): void;
  alBorrar(): void;
}

/** One list in the picker or the switcher: choose it, or delete it. */
export function FilaLista({
  lista,
  activa,
  detalle,
  textoBorrar,
  tactil,
  alElegir,
  alBorrar,
}: Props) {
  return (
    <li className={`fila-lista${activa ? " activa" : ""}${tactil ? " tactil" : ""}`}>
      <button
        type="button"
        className="fila-lista-elegir"
        aria-current={activa || undefined}
        onClick={alElegir}
      >
        <span className="fila-lista-nombre">{lista.nombre}</span>{" "}
        <span className="fila-lista-detalle">{detalle}</span>
      </button>
      <button
        type="button"
        className="fila-lista-borrar"
        title="Eliminar lista"
        aria-label={`Eliminar lista «${lista.nombre}»`}
        onClick={alBorrar}
      >
        {textoBorrar}
      </button>
    </li>
  );
}

/** Asks with `pregunta` and, on yes, removes the list (the manager may ask more). */
export async function borrarTrasConfirmar(gestor: GestorListas, id: string, pregunta: string) {
  if (await confirmar(pregunta, { si: "Eliminar", no: "Cancelar" })) await gestor.eliminarLista(id);
}
