import { useCallback, useEffect, useState } from "react";
import { atras } from "../navegacion/atras";
import { Cabecera } from "./Cabecera";
import { DialogoSalir } from "./DialogoSalir";
import { useConsultaMedios } from "./usarConsulta";

/** The page's root: the header, the main area and the exit dialog. */
export function Raiz() {
  const [salirAbierto, setSalirAbierto] = useState(false);
  const estrecha = useConsultaMedios("(max-width: 767px)");

  // The back action: the top handler of the stack, or else the exit dialog.
  useEffect(() => {
    const alPulsar = (ev: KeyboardEvent) => {
      if (ev.key !== "Escape") return;
      ev.preventDefault();
      if (!atras()) setSalirAbierto(true);
    };
    window.addEventListener("keydown", alPulsar);
    return () => window.removeEventListener("keydown", alPulsar);
  }, []);

  const cerrarSalir = useCallback(() => setSalirAbierto(false), []);

  return (
    <div className="raiz">
      <div className="raiz-contenido" inert={salirAbierto}>
        <Cabecera estrecha={estrecha} />
        <main className="raiz-principal" />
      </div>
      {salirAbierto && <DialogoSalir onCerrar={cerrarSalir} />}
    </div>
  );
}
