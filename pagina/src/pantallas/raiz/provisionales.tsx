// Stand-ins for the screens that other parts of the page draw inside the shell. Each keeps
// the props its real screen receives, so that the real one replaces it by changing one
// import (Secciones.tsx for the player, ajustes/Ajustes.tsx for the settings hub).
import type { Reproduccion } from "../../datos/tipos";
import { useAtras } from "../../navegacion/atras";
import { useNavegador } from "./contexto";

/** The player frame: shows `reproduccion`; the rest comes from useNavegador(). */
export function Reproductor({ reproduccion }: { reproduccion: Reproduccion }) {
  const { cerrarReproductor } = useNavegador();
  return (
    <div className="provisional">
      <p className="provisional-titulo">{reproduccion.canal.nombre}</p>
      <button type="button" className="boton" onClick={cerrarReproductor}>
        Cerrar
      </button>
    </div>
  );
}

/** The active list's settings hub; its back handler returns through `alVolver`. */
export function AjustesLista({ alVolver }: { alVolver: () => void }) {
  useAtras(true, alVolver);
  return (
    <div className="provisional">
      <p className="provisional-titulo">Ajustes de la lista</p>
      <p className="texto-apagado">Esta pantalla llegará pronto.</p>
    </div>
  );
}
