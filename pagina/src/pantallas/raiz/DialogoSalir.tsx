import { useEffect, useRef } from "react";
import { invocar } from "../../plataforma";
import { useAtras } from "../../navegacion/atras";

interface Props {
  onCerrar: () => void;
}

/** "¿Salir de Lumo Player?": "Cancelar" closes it, "Salir" ends the program. */
export function DialogoSalir({ onCerrar }: Props) {
  const cancelar = useRef<HTMLButtonElement>(null);
  // The focus goes to "Cancelar" and, when the dialog closes, back where it was.
  useEffect(() => {
    const antes = document.activeElement;
    cancelar.current?.focus();
    return () => {
      if (antes instanceof HTMLElement && antes.isConnected) antes.focus();
    };
  }, []);
  useAtras(true, onCerrar);

  const salir = () => {
    invocar("salir_app").catch(() => {
      // The host ends the process; an error leaves the dialog as it is.
    });
  };

  return (
    <div className="velo" role="presentation">
      <div className="dialogo" role="alertdialog" aria-modal="true" aria-labelledby="titulo-salir">
        <p id="titulo-salir" className="dialogo-titulo">
          ¿Salir de Lumo Player?
        </p>
        <div className="dialogo-botones">
          <button ref={cancelar} type="button" className="boton" onClick={onCerrar}>
            Cancelar
          </button>
          <button type="button" className="boton boton-principal" onClick={salir}>
            Salir
          </button>
        </div>
      </div>
    </div>
  );
}
