// What the browsing shell draws for each section. Screens of other parts of the page are
// imported here.
import { PantallaAllDebrid } from "../alldebrid/PantallaAllDebrid";
import { Ajustes } from "../ajustes/Ajustes";
import { Cuenta } from "../cuenta/Cuenta";
import { PantallaEnVivo } from "../en-vivo/PantallaEnVivo";
import { Inicio } from "../inicio/Inicio";
import { SelectorLista } from "../listas/SelectorLista";
import { TusListas } from "../listas/TusListas";
import { PantallaPeliculas, PantallaSeries } from "../vod/PantallaCatalogo";
import { BarraSecciones } from "./BarraSecciones";
import { useNavegador } from "./contexto";
import { ReproductorNavegador } from "./ReproductorNavegador";
import "./navegador.css";

function ContenidoNavegable() {
  const { seccion, listas, reproduccion, reproductorLleno, irA } = useNavegador();
  if (!listas.listaActiva)
    return (
      <div className="navegador-sin-lista">
        <p>Todavía no has añadido ninguna lista.</p>
        <button type="button" className="boton boton-principal" onClick={() => irA("cambiarLista")}>
          Añadir lista
        </button>
      </div>
    );
  // The live screen places the player itself: beside its columns, or in their place.
  if (seccion === "canales")
    return (
      <PantallaEnVivo
        reproductor={
          reproduccion ? (
            <ReproductorNavegador reproduccion={reproduccion} />
          ) : (
            <p className="navegador-sin-canal texto-apagado">Elige un canal para verlo aquí.</p>
          )
        }
      />
    );
  if (reproduccion && reproductorLleno)
    return (
      <div className="navegador-reproductor">
        <ReproductorNavegador reproduccion={reproduccion} />
      </div>
    );
  return seccion === "peliculas" ? (
    <PantallaPeliculas selectorListas={<SelectorLista />} />
  ) : (
    <PantallaSeries selectorListas={<SelectorLista />} />
  );
}

export function Secciones() {
  const { seccion, reproduccion, reproductorLleno, pantallaCompleta } = useNavegador();
  switch (seccion) {
    case "inicio":
      return <Inicio />;
    case "canales":
    case "peliculas":
    case "series":
      return (
        <div className={pantallaCompleta ? "navegador navegador-completa" : "navegador"}>
          <BarraSecciones />
          <div className="navegador-contenido">
            <ContenidoNavegable />
          </div>
        </div>
      );
    case "cambiarLista":
      return <TusListas />;
    case "ajustes":
      return <Ajustes />;
    case "cuenta":
      return <Cuenta />;
    case "alldebrid":
      return reproduccion && reproductorLleno ? (
        <div className="navegador-reproductor">
          <ReproductorNavegador reproduccion={reproduccion} />
        </div>
      ) : (
        <PantallaAllDebrid />
      );
  }
}
