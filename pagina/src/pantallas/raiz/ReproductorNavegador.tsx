// The player frame in the shell's slot: the request and callbacks come from the browsing
// shell; a live request gets the live screen's notice and information overlay as its layer.
import type { Reproduccion } from "../../datos/tipos";
import { Reproductor } from "../../reproductor/Reproductor";
import { CapaEnVivo } from "../en-vivo/InfoEnVivo";
import { useNavegador } from "./contexto";

export function ReproductorNavegador({ reproduccion }: { reproduccion: Reproduccion }) {
  const nav = useNavegador();
  return (
    <Reproductor
      reproduccion={reproduccion}
      alCerrar={nav.cerrarReproductor}
      pantallaCompleta={nav.pantallaCompleta}
      alternarPantallaCompleta={nav.alternarPantallaCompleta}
      Capa={reproduccion.tipo === "vivo" ? CapaEnVivo : undefined}
    />
  );
}
