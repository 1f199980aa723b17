// The player frame in the shell's slot: the request and callbacks come from the browsing
// shell; a live request gets the live screen's notice and information overlay as its layer.
import { alternarFavorito } from "../../datos/configuracion";
import type { Reproduccion } from "../../datos/tipos";
import { Reproductor, type EstadoCapa } from "../../reproductor/Reproductor";
import { AvisoEnVivo, InfoEnVivo } from "../en-vivo/InfoEnVivo";
import { useDatosVivo } from "../en-vivo/usarVivo";
import { useNavegador } from "./contexto";

function CapaEnVivo({ controlesVisibles, video }: EstadoCapa) {
  return (
    <>
      <AvisoEnVivo />
      <InfoEnVivo controlesVisibles={controlesVisibles} video={video} />
    </>
  );
}

export function MarcoReproductor({ reproduccion }: { reproduccion: Reproduccion }) {
  const nav = useNavegador();
  const { favoritos, numeros } = useDatosVivo();
  const id = reproduccion.canal.id;
  const vivo = reproduccion.tipo === "vivo";
  return (
    <Reproductor
      reproduccion={reproduccion}
      alCerrar={nav.cerrarReproductor}
      pantallaCompleta={nav.pantallaCompleta}
      alternarPantallaCompleta={nav.alternarPantallaCompleta}
      credenciales={nav.credenciales}
      esFavorito={vivo && favoritos.has(id)}
      alternarFavorito={() => nav.cambiarConfig((c) => alternarFavorito(c, id))}
      numeroCanal={vivo ? (numeros.get(id) ?? null) : null}
      Capa={vivo ? CapaEnVivo : undefined}
    />
  );
}
