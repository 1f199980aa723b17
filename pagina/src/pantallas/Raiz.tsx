import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import type { GestorListas } from "../datos/gestor-listas";
import { atras } from "../navegacion/atras";
import { incidenciasAlmacen, type IncidenciaAlmacen } from "../plataforma";
import { Cabecera } from "./Cabecera";
import { DialogoSalir } from "./DialogoSalir";
import { useConsultaMedios } from "./usarConsulta";

/** The page's root: the header, the main area and the exit dialog. */
export function Raiz({ gestor }: { gestor: GestorListas }) {
  const [salirAbierto, setSalirAbierto] = useState(false);
  const estrecha = useConsultaMedios("(max-width: 767px)");
  const listas = useSyncExternalStore(gestor.suscribir, gestor.obtenerInstantanea);
  const [apartados, setApartados] = useState<IncidenciaAlmacen[]>([]);

  // The lists start loading when the root is first shown.
  useEffect(() => {
    void gestor.iniciar().then(
      () => incidenciasAlmacen().then(setApartados, () => {}),
      () => {},
    );
  }, [gestor]);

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
        <main className="raiz-principal">
          {listas.cargando ? (
            <p className="cargando">Cargando…</p>
          ) : (
            <div className="avisos">
              {listas.errorCarga && <p className="texto-error">{listas.errorCarga}</p>}
              {apartados.map((a) => (
                <p key={a.apartadoComo} className="texto-apagado">
                  Un archivo de datos estaba dañado: se ha apartado como «{a.apartadoComo}» y se ha
                  empezado de nuevo.
                </p>
              ))}
            </div>
          )}
        </main>
      </div>
      {salirAbierto && <DialogoSalir onCerrar={cerrarSalir} />}
    </div>
  );
}
