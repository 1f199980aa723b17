// The live data of the active list for the screen, the overlay, the key handlers and the
// player frame: the page's one `CanalesEnVivo` (datos/en-vivo), which the start-up warms
// (`canalesEnVivo.seguir` in main.tsx) and the screens read with the navigator's lists.
import { useEffect, useMemo } from "react";
import { CanalesEnVivo, type Numeracion } from "../../datos/en-vivo";
import type { Canal } from "../../datos/tipos";
import { elementosDeCategorias } from "../../datos/vistas";
import { useNavegador } from "../raiz/contexto";

export const canalesEnVivo = new CanalesEnVivo();

const SIN_CANALES: Canal[] = [];

/** The active list's live data and the rows of its category column. */
export function useDatosVivo() {
  const { listas } = useNavegador();
  const canales = listas.listaActiva?.canales ?? SIN_CANALES;
  const config = listas.configActiva;
  const datos = useMemo(() => canalesEnVivo.datos(canales, config), [canales, config]);
  const elementos = useMemo(() => elementosDeCategorias(datos.grupos), [datos.grupos]);
  return { ...datos, elementos };
}

/** Positions of the view numbered per step once the live screen is drawn (a few ms each). */
const PASO_NUMERACION = 10_000;
const MS_ANTES_DE_NUMERAR = 100;

/**
 * Numbers the rest of the view in short steps after the screen has drawn its rows, so that
 * neither a filter letter nor a jump deep into the list has to number thousands of channels
 * at once. The rows ask only for what they show before that.
 */
export function useCompletarNumeracion(numeros: Numeracion): void {
  useEffect(() => {
    let paso: ReturnType<typeof setTimeout>;
    const seguir = () => {
      if (!numeros.completar(PASO_NUMERACION)) paso = setTimeout(seguir, 0);
    };
    paso = setTimeout(seguir, MS_ANTES_DE_NUMERAR);
    return () => clearTimeout(paso);
  }, [numeros]);
}
