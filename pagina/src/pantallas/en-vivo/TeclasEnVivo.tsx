import { useEffect, useRef } from "react";
import { alternarFavorito } from "../../datos/configuracion";
import { CLAVE_RECIENTES, type CanalMostrado } from "../../datos/tipos";
import { registrarCapaTeclas } from "../../navegacion/capas-teclas";
import { useNavegador } from "../raiz/contexto";
import { CajaNumero, fijarNumero, mostrarAviso, mostrarInfo, olvidarRotulos } from "./rotulos";
import { pideCanalAnterior } from "./canal-anterior";
import { canalDeNumero, canalVecino, categoriaDeCanal } from "./reglas";
import { useCanalAnterior } from "./usarCanalAnterior";
import { useNumeroCanal, useTeclasPantallaCompleta } from "./usarTeclasVivo";
import { useDatosVivo } from "./usarVivo";

/**
 * The live section's keys, drawn while the section is `canales` (also when the player
 * fills the content area): channel-number entry with its box, zapping and the full-screen
 * keys, the overlay on full screen and channel changes, and the focus back on the playing
 * row when full screen ends.
 */
export function TeclasEnVivo() {
  const {
    seccion,
    reproduccion,
    pantallaCompleta,
    categorias,
    fijarCategoria,
    elegirCanal,
    cambiarConfig,
    zapear,
    alternarPantallaCompleta,
  } = useNavegador();
  const { grupos, vista, favoritos } = useDatosVivo();
  const grupo = grupos.find((g) => g.clave === categorias.canales) ?? grupos[0] ?? null;
  const vivo = reproduccion?.tipo === "vivo" ? reproduccion.canal : null;
  const idActivo = vivo?.id ?? null;

  const irAlAnterior = useCanalAnterior();
  const tecleado = useNumeroCanal(seccion === "canales", (t) => {
    if (pideCanalAnterior(t)) {
      irAlAnterior();
      return;
    }
    const c = canalDeNumero(vista, t);
    if (!c) return;
    const k = categoriaDeCanal(grupos, c.id);
    const enCategoria = k === null ? undefined : grupos.find((g) => g.clave === k);
    if (enCategoria) fijarCategoria("canales", enCategoria.clave);
    elegirCanal(enCategoria?.canales.find((x) => x.id === c.id) ?? c);
  });

  // In the recents category every zap moves the new channel first; the zapping order is
  // the category as it was at the first zap, so that repeated presses walk through it.
  const ordenRecientes = useRef<readonly CanalMostrado[] | null>(null);
  const clave = grupo?.clave ?? null;
  useEffect(() => {
    if (!pantallaCompleta || clave !== CLAVE_RECIENTES) ordenRecientes.current = null;
  }, [pantallaCompleta, clave]);

  const enPantallaCompletaVivo = seccion === "canales" && pantallaCompleta && vivo !== null;
  useTeclasPantallaCompleta(enPantallaCompletaVivo, {
    zapear(paso) {
      if (!vivo || !grupo) return false;
      let orden: readonly CanalMostrado[] = grupo.canales;
      if (grupo.clave === CLAVE_RECIENTES) {
        ordenRecientes.current ??= grupo.canales;
        orden = ordenRecientes.current;
      }
      const siguiente = canalVecino(orden, vivo.id, paso);
      if (!siguiente) return false;
      zapear(siguiente);
      return true;
    },
    salir: alternarPantallaCompleta,
    alternarFavorito() {
      if (!vivo) return;
      const era = favoritos.has(vivo.id);
      cambiarConfig((c) => alternarFavorito(c, vivo.id));
      mostrarAviso(era ? "Quitado de favoritos" : "★ Añadido a favoritos");
    },
    mostrarInfo,
  });

  // The overlay shows for a while when full screen starts and when the channel changes in it.
  useEffect(() => {
    if (enPantallaCompletaVivo) mostrarInfo();
  }, [enPantallaCompletaVivo, idActivo]);
  useEffect(() => {
    if (!idActivo) olvidarRotulos();
  }, [idActivo]);

  // Leaving full screen while a live channel plays puts the focus back on its row.
  const antes = useRef(pantallaCompleta);
  useEffect(() => {
    const salio = antes.current && !pantallaCompleta;
    antes.current = pantallaCompleta;
    if (!salio || !idActivo) return;
    let tecleo = false;
    const enfocar = () => {
      if (!tecleo)
        document
          .querySelector<HTMLElement>('[data-columna="canales"] [data-canal-activo]')
          ?.focus();
    };
    // The platform gives the focus back to where it was when full screen began, a little
    // after leaving it: until the user presses a key, the playing row takes it again.
    const tiempos = [0, 150, 400, 800].map((ms) => setTimeout(enfocar, ms));
    const alSalir = () => tiempos.push(setTimeout(enfocar, 0), setTimeout(enfocar, 200));
    document.addEventListener("fullscreenchange", alSalir);
    const quitar = registrarCapaTeclas("actividad", () => {
      tecleo = true;
    });
    return () => {
      tiempos.forEach(clearTimeout);
      document.removeEventListener("fullscreenchange", alSalir);
      quitar();
    };
  }, [pantallaCompleta, idActivo]);

  useEffect(() => fijarNumero(tecleado), [tecleado]);

  // In full screen only the picture is shown: the live layer draws the box there.
  return pantallaCompleta ? null : <CajaNumero />;
}
