import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { alternarFavorito, registrarReciente } from "../../datos/configuracion";
import { vistaCanales } from "../../datos/vistas";
import { CLAVE_RECIENTES, type CanalVisible } from "../../datos/tipos";
import { ColumnaCategorias } from "../comun/ColumnaCategorias";
import { useNavegador } from "../raiz/contexto";
import { mostrarAviso, mostrarInfo, olvidarAvisos } from "./avisos";
import { ColumnaCanales } from "./ColumnaCanales";
import { FranjaProgramas } from "./FranjaProgramas";
import { canalDeNumero, canalParaReproducir, canalVecino, categoriaDeCanal } from "./reglas";
import { useNumeroCanal, useTeclasPantallaCompleta } from "./usarTeclasVivo";
import { useDatosVivo } from "./usarVivo";
import "./en-vivo.css";

export interface PropsPantallaEnVivo {
  /** The list switcher, at the top of the category column. */
  selectorListas?: ReactNode;
  /** The player frame: beside the columns on the wide layout, in their place on the narrow one. */
  reproductor?: ReactNode;
}

/** The live TV section: categories, channels, the player with its programme strip. */
export function PantallaEnVivo({ selectorListas, reproductor }: PropsPantallaEnVivo) {
  const nav = useNavegador();
  const {
    seccion,
    estrecha,
    subVista,
    fijarSubVista,
    reproduccion,
    pantallaCompleta,
    elegirCategoria,
    elegirCanal,
    cambiarConfig,
    fijarReproduccion,
    alternarPantallaCompleta,
  } = nav;
  const { config, grupos, elementos, vista, numeros } = useDatosVivo();

  // The selected category; a key that vanished falls back to the first entry.
  const pedida = nav.categorias.canales;
  const grupo = grupos.find((g) => g.clave === pedida) ?? grupos[0] ?? null;
  const clave = grupo?.clave ?? null;
  useEffect(() => {
    if (clave !== pedida) elegirCategoria("canales", clave);
  }, [clave, pedida, elegirCategoria]);

  const vivo = reproduccion?.tipo === "vivo" ? reproduccion.canal : null;
  const idActivo = vivo?.id ?? null;
  const jugadorOcupaTodo = estrecha && reproduccion !== null;

  // The filter is lost when the player takes the whole content area.
  const [filtro, setFiltro] = useState("");
  const ocultaColumnas = pantallaCompleta || jugadorOcupaTodo;
  const [ocultasAntes, setOcultasAntes] = useState(ocultaColumnas);
  if (ocultasAntes !== ocultaColumnas) {
    setOcultasAntes(ocultaColumnas);
    if (ocultaColumnas) setFiltro("");
  }

  const alAlternarFavorito = useCallback(
    (id: string) => cambiarConfig((c) => alternarFavorito(c, id)),
    [cambiarConfig],
  );

  const alElegirCategoria = useCallback(
    (k: string) => {
      elegirCategoria("canales", k);
      if (estrecha) fijarSubVista("items");
    },
    [elegirCategoria, estrecha, fijarSubVista],
  );

  // ---- Channel-number entry ----
  const tecleado = useNumeroCanal(seccion === "canales", (t) => {
    const c = canalDeNumero(vista, t);
    if (!c) return;
    const k = categoriaDeCanal(grupos, c.id);
    const enCategoria = k === null ? null : grupos.find((g) => g.clave === k);
    if (enCategoria) elegirCategoria("canales", enCategoria.clave);
    // The numbering is kept across renames: take the channel as it is shown now.
    const visible =
      enCategoria?.canales.find((x) => x.id === c.id) ?? vistaCanales([c], config, true)[0] ?? c;
    elegirCanal(visible);
  });

  // ---- Zapping and full-screen keys ----
  // In the recents category every zap moves the new channel first; the zapping order is
  // the category as it was at the first zap, so that repeated presses walk through it.
  const ordenRecientes = useRef<readonly CanalVisible[] | null>(null);
  useEffect(() => {
    if (!pantallaCompleta || clave !== CLAVE_RECIENTES) ordenRecientes.current = null;
  }, [pantallaCompleta, clave]);

  const enPantallaCompletaVivo = seccion === "canales" && pantallaCompleta && vivo !== null;
  useTeclasPantallaCompleta(enPantallaCompletaVivo, {
    zapear(paso) {
      if (!vivo || !grupo) return false;
      let orden: readonly CanalVisible[] = grupo.canales;
      if (grupo.clave === CLAVE_RECIENTES) {
        ordenRecientes.current ??= grupo.canales;
        orden = ordenRecientes.current;
      }
      const siguiente = canalVecino(orden, vivo.id, paso);
      if (!siguiente) return false;
      fijarReproduccion({ tipo: "vivo", canal: canalParaReproducir(siguiente) });
      cambiarConfig((c) => registrarReciente(c, "canales", siguiente.id));
      return true;
    },
    salir: alternarPantallaCompleta,
    alternarFavorito() {
      if (!vivo) return;
      const era = config.favoritos.includes(vivo.id);
      alAlternarFavorito(vivo.id);
      mostrarAviso(era ? "Quitado de favoritos" : "★ Añadido a favoritos");
    },
    mostrarInfo,
  });

  // The overlay shows for a while when full screen starts and when the channel changes in it.
  useEffect(() => {
    if (enPantallaCompletaVivo) mostrarInfo();
  }, [enPantallaCompletaVivo, idActivo]);
  useEffect(() => {
    if (!vivo) olvidarAvisos();
  }, [vivo]);

  // Leaving full screen while a live channel plays puts the focus back on its row.
  const antes = useRef(pantallaCompleta);
  useEffect(() => {
    const salio = antes.current && !pantallaCompleta;
    antes.current = pantallaCompleta;
    if (!salio || !idActivo) return;
    const t = setTimeout(() => {
      document.querySelector<HTMLElement>('[data-columna="canales"] [data-canal-activo]')?.focus();
    }, 0);
    return () => clearTimeout(t);
  }, [pantallaCompleta, idActivo]);

  const categorias = (
    <ColumnaCategorias
      elementos={elementos}
      seleccionada={clave}
      alElegir={alElegirCategoria}
      cabecera={selectorListas}
    />
  );
  const canales = (
    <ColumnaCanales
      clave={clave}
      titulo={grupo?.nombreMostrado ?? ""}
      canales={grupo?.canales ?? []}
      filtro={filtro}
      alCambiarFiltro={setFiltro}
      idActivo={idActivo}
      numeros={numeros}
      alElegir={elegirCanal}
      alAlternarFavorito={alAlternarFavorito}
      alVolver={estrecha ? () => fijarSubVista("categorias") : undefined}
    />
  );

  let contenido: ReactNode;
  if (jugadorOcupaTodo) contenido = <div className="en-vivo-reproductor solo">{reproductor}</div>;
  else if (estrecha)
    contenido = (
      <div className="en-vivo-estrecha">{subVista === "items" ? canales : categorias}</div>
    );
  else
    contenido = (
      <>
        {categorias}
        {canales}
        <div className="en-vivo-reproductor">
          <div className="en-vivo-marco">{reproductor}</div>
          {!pantallaCompleta && <FranjaProgramas />}
        </div>
      </>
    );

  return (
    <div className={`en-vivo${estrecha ? " estrecha" : ""}`}>
      {contenido}
      {tecleado && (
        <div className="caja-numero" role="status" aria-label="Número de canal">
          {tecleado}
        </div>
      )}
    </div>
  );
}
