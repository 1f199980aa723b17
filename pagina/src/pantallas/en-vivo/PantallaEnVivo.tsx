import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { alternarFavorito } from "../../datos/configuracion";
import { ColumnaCategorias } from "../comun/ColumnaCategorias";
import { SelectorLista } from "../listas/SelectorLista";
import { useNavegador } from "../raiz/contexto";
import { ColumnaCanales } from "./ColumnaCanales";
import { FranjaProgramas } from "./FranjaProgramas";
import { TeclasEnVivo } from "./TeclasEnVivo";
import { useCompletarNumeracion, useDatosVivo } from "./usarVivo";
import "./en-vivo.css";

export interface PropsPantallaEnVivo {
  /** The list switcher at the top of the category column (the real one when not given). */
  selectorListas?: ReactNode;
  /** The player frame, or what stands in its place while nothing plays. */
  reproductor?: ReactNode;
}

/**
 * The live TV section: the category and channel columns with the player beside them and
 * the programme strip under it; on the narrow layout one column at a time, and the player
 * alone while something plays.
 */
export function PantallaEnVivo({ selectorListas, reproductor }: PropsPantallaEnVivo) {
  const {
    estrecha,
    subVista,
    fijarSubVista,
    reproduccion,
    pantallaCompleta,
    categorias,
    elegirCategoria,
    fijarCategoria,
    elegirCanal,
    cambiarConfig,
  } = useNavegador();
  const { grupos, elementos, numeros, favoritos } = useDatosVivo();
  useCompletarNumeracion(numeros);

  // The selected category; a key that vanished falls back to the first entry.
  const pedida = categorias.canales;
  const grupo = grupos.find((g) => g.clave === pedida) ?? grupos[0] ?? null;
  const clave = grupo?.clave ?? null;
  useEffect(() => {
    if (clave !== pedida) fijarCategoria("canales", clave);
  }, [clave, pedida, fijarCategoria]);

  const idActivo = reproduccion?.tipo === "vivo" ? reproduccion.canal.id : null;

  // The filter is lost when the player takes the whole screen.
  const [filtro, setFiltro] = useState("");
  const [completaAntes, setCompletaAntes] = useState(pantallaCompleta);
  if (completaAntes !== pantallaCompleta) {
    setCompletaAntes(pantallaCompleta);
    if (pantallaCompleta) setFiltro("");
  }

  const alAlternarFavorito = useCallback(
    (id: string) => cambiarConfig((c) => alternarFavorito(c, id)),
    [cambiarConfig],
  );
  const alElegirCategoria = useCallback(
    (k: string) => elegirCategoria("canales", k),
    [elegirCategoria],
  );

  // The same element while the categories stay, so a letter typed in the channel filter
  // does not redraw the category column.
  const columnaCategorias = useMemo(
    () => (
      <ColumnaCategorias
        elementos={elementos}
        seleccionada={clave}
        alElegir={alElegirCategoria}
        cabecera={selectorListas === undefined ? <SelectorLista /> : selectorListas}
      />
    ),
    [elementos, clave, alElegirCategoria, selectorListas],
  );
  const columnaCanales = (
    <ColumnaCanales
      clave={clave}
      titulo={grupo?.nombreMostrado ?? ""}
      canales={grupo?.canales ?? []}
      filtro={filtro}
      alCambiarFiltro={setFiltro}
      idActivo={idActivo}
      numeros={numeros}
      favoritos={favoritos}
      alElegir={elegirCanal}
      alAlternarFavorito={alAlternarFavorito}
      alVolver={estrecha ? () => fijarSubVista("categorias") : undefined}
    />
  );

  const zonaReproductor = (
    <div className="en-vivo-reproductor" data-columna="reproductor">
      {reproductor}
      {reproduccion && !pantallaCompleta && <FranjaProgramas />}
    </div>
  );

  let contenido: ReactNode;
  if (!estrecha)
    contenido = (
      <>
        {columnaCategorias}
        {columnaCanales}
        {zonaReproductor}
      </>
    );
  else if (reproduccion) contenido = zonaReproductor;
  else contenido = subVista === "items" ? columnaCanales : columnaCategorias;

  return (
    <div className={`en-vivo${estrecha ? " estrecha" : ""}`}>
      {contenido}
      <TeclasEnVivo />
    </div>
  );
}
