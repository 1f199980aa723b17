// Stand-ins for the screens that other parts of the page draw inside the shell. Each keeps
// the props its real screen receives, so that the real one replaces it by changing one
// import (ajustes/Ajustes.tsx for the settings hub).
import { useAtras } from "../../navegacion/atras";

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
