// Stand-ins for the screens that other parts of the page draw inside the shell. Each keeps
// the props its real screen receives, so that the real one replaces it by changing one
// import in Secciones.tsx (or Raiz.tsx for the list editor).
import { useEffect, useRef } from "react";
import type { Lista } from "../../datos/tipos";
import { useAtras } from "../../navegacion/atras";
import { useNavegador } from "./contexto";

function EnPreparacion({ titulo }: { titulo: string }) {
  return (
    <div className="provisional">
      <p className="provisional-titulo">{titulo}</p>
      <p className="texto-apagado">Esta pantalla llegará pronto.</p>
    </div>
  );
}

/** Content of `peliculas`: category column and film grid. */
export function PantallaPeliculas() {
  return <EnPreparacion titulo="Películas" />;
}

/** Content of `series`: category column, series grid and the open series. */
export function PantallaSeries() {
  return <EnPreparacion titulo="Series" />;
}

/** Content of `alldebrid`. */
export function PantallaAllDebrid() {
  return <EnPreparacion titulo="AllDebrid" />;
}

/** The global search at the right end of the section bar. */
export function BusquedaGlobal() {
  return null;
}

/** The list picker of `cambiarLista` («Tus listas»). */
export function TusListas() {
  const { listas, gestor, irA, anadirLista } = useNavegador();
  const primero = useRef<HTMLButtonElement>(null);
  useEffect(() => primero.current?.focus(), []);
  return (
    <div className="provisional">
      <p className="provisional-titulo">Tus listas</p>
      {listas.listas.map(({ lista }) => (
        <button
          key={lista.id}
          type="button"
          className="boton"
          onClick={() => {
            gestor.establecerListaActiva(lista.id);
            irA("inicio");
          }}
        >
          {lista.nombre}
        </button>
      ))}
      <button ref={primero} type="button" className="boton boton-principal" onClick={anadirLista}>
        Añadir lista
      </button>
      <button type="button" className="boton" onClick={() => irA("inicio")}>
        ← Inicio
      </button>
    </div>
  );
}

/** The list switcher at the top of a category column. */
export function SelectorLista() {
  return null;
}

/** The list editor of the `anadir` root view: hands the built list to `alTerminar`. */
export function EditorLista({
  alCancelar,
}: {
  alTerminar(lista: Lista): void;
  alCancelar?: () => void;
}) {
  const volver = useRef<HTMLButtonElement>(null);
  useEffect(() => volver.current?.focus(), []);
  return (
    <div className="provisional">
      <p className="provisional-titulo">Añadir lista</p>
      <button ref={volver} type="button" className="boton" onClick={alCancelar}>
        Cancelar
      </button>
    </div>
  );
}

/** The active list's settings hub; its back handler returns through `alVolver`. */
export function AjustesLista({ alVolver }: { alVolver: () => void }) {
  useAtras(true, alVolver);
  return <EnPreparacion titulo="Ajustes de la lista" />;
}
