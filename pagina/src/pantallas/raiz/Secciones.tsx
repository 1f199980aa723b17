// What the browsing shell draws for each section. Screens of other parts of the page are
// imported here; until they exist, their stand-ins come from provisionales.tsx.
import { Ajustes } from "../ajustes/Ajustes";
import { Cuenta } from "../cuenta/Cuenta";
import { FranjaProgramas } from "../en-vivo/FranjaProgramas";
import { PantallaEnVivo } from "../en-vivo/PantallaEnVivo";
import { TeclasEnVivo } from "../en-vivo/TeclasEnVivo";
import { Inicio } from "../inicio/Inicio";
import { BarraSecciones } from "./BarraSecciones";
import { useNavegador } from "./contexto";
import {
  PantallaAllDebrid,
  PantallaPeliculas,
  PantallaSeries,
  Reproductor,
  TusListas,
} from "./provisionales";
import "./navegador.css";

function ContenidoNavegable() {
  const { seccion, listas, reproduccion, reproductorLleno, pantallaCompleta, irA } = useNavegador();
  if (reproduccion && reproductorLleno)
    return (
      <div className="navegador-reproductor">
        <Reproductor reproduccion={reproduccion} />
        {seccion === "canales" && <TeclasEnVivo />}
      </div>
    );
  if (!listas.listaActiva)
    return (
      <div className="navegador-sin-lista">
        <p>Todavía no has añadido ninguna lista.</p>
        <button type="button" className="boton boton-principal" onClick={() => irA("cambiarLista")}>
          Añadir lista
        </button>
      </div>
    );
  if (seccion === "peliculas") return <PantallaPeliculas />;
  if (seccion === "series") return <PantallaSeries />;
  // `canales` on the wide layout: the columns, then the player beside them.
  return (
    <div className="navegador-canales">
      <PantallaEnVivo />
      <div className="navegador-reproductor navegador-reproductor-lado">
        {reproduccion ? (
          <>
            <Reproductor reproduccion={reproduccion} />
            {!pantallaCompleta && <FranjaProgramas />}
          </>
        ) : (
          <p className="texto-apagado">Elige un canal para verlo aquí.</p>
        )}
      </div>
    </div>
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
          <Reproductor reproduccion={reproduccion} />
        </div>
      ) : (
        <PantallaAllDebrid />
      );
  }
}
