import { useRef } from "react";
import type { GestorListas } from "../../datos/gestor-listas";
import type { EntradaLista, Lista } from "../../datos/tipos";
import { useTactil } from "../../navegacion/tactil";
import { confirmar } from "../comun/dialogos";

interface PropsFila {
  lista: Lista;
  activa: boolean;
  detalle: string;
  textoBorrar: string;
  tactil: boolean;
  alElegir(): void;
  alBorrar(): void;
}

/** One list: choose it, or delete it. */
function FilaLista({ lista, activa, detalle, textoBorrar, tactil, alElegir, alBorrar }: PropsFila) {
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

export interface PropsFilasListas {
  className: string;
  gestor: GestorListas;
  entradas: readonly EntradaLista[];
  activaId: string | null;
  /** What follows the name: "(N canales)" or "(N)". */
  detalle(lista: Lista): string;
  /** The delete button's text ("Eliminar" or "✕"); its tooltip is always "Eliminar lista". */
  textoBorrar: string;
  /** The confirmation asked before deleting the list of that name. */
  pregunta(nombre: string): string;
  alElegir(id: string): void;
}

/**
 * The lists of the picker and the switcher, one row each in stored order. Delete buttons
 * show on hover or keyboard focus of their row, and always on touch screens; they ask for
 * confirmation in the page and then remove the list through the manager (which may ask more).
 */
export function FilasListas({
  className,
  gestor,
  entradas,
  activaId,
  detalle,
  textoBorrar,
  pregunta,
  alElegir,
}: PropsFilasListas) {
  const tactil = useTactil();
  const ul = useRef<HTMLUListElement>(null);
  const borrar = async ({ id, nombre }: Lista, posicion: number) => {
    if (!(await confirmar(pregunta(nombre), { si: "Eliminar", no: "Cancelar" }))) return;
    if (!(await gestor.eliminarLista(id))) return;
    // The removal may end long after the key (the panel is asked first): the row that took
    // its place, or the one above, gets the focus if nothing else took it meanwhile.
    setTimeout(() => {
      const activo = document.activeElement;
      if (activo && activo !== document.body && activo.isConnected) return;
      const filas = ul.current?.querySelectorAll<HTMLElement>(".fila-lista-elegir");
      if (filas?.length) filas[Math.min(posicion, filas.length - 1)].focus();
    }, 0);
  };
  return (
    <ul ref={ul} className={className}>
      {entradas.map(({ lista }, i) => (
        <FilaLista
          key={lista.id}
          lista={lista}
          activa={lista.id === activaId}
          detalle={detalle(lista)}
          textoBorrar={textoBorrar}
          tactil={tactil}
          alElegir={() => alElegir(lista.id)}
          alBorrar={() => void borrar(lista, i)}
        />
      ))}
    </ul>
  );
}
