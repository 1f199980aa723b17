// Seeking with the remote while the bar is hidden (films, series, catch-up): Left/Right move
// 10 s, Up/Down and the page keys a minute, in the direction the keys are listed in (Left,
// Up and Page Up back; Right, Down and Page Down forward). With the bar shown the keys move
// the focus, and live TV keeps its own keys: the rule answers null then. No DOM, no React.
import { formatearTiempo } from "./reglas";

export const SALTO_CORTO = 10;
export const SALTO_LARGO = 60;

const SALTOS: Record<string, number> = {
  ArrowLeft: -SALTO_CORTO,
  ArrowRight: SALTO_CORTO,
  ArrowUp: -SALTO_LARGO,
  ArrowDown: SALTO_LARGO,
  PageUp: -SALTO_LARGO,
  PageDown: SALTO_LARGO,
};

export interface RangoBuscable {
  inicio: number;
  fin: number;
}

export interface Salto {
  destino: number;
  /** The short notice: «+10 s · 0:42 / 1:00». */
  aviso: string;
}

/** Seconds a key moves by, or null when it does not seek in this state. */
export function desplazamientoTecla(
  tecla: string,
  barraVisible: boolean,
  aDemanda: boolean,
): number | null {
  if (barraVisible || !aDemanda || !Object.hasOwn(SALTOS, tecla)) return null;
  return SALTOS[tecla]!;
}

function cantidad(d: number): string {
  const signo = d < 0 ? "−" : "+";
  const a = Math.abs(d);
  return a % 60 === 0 ? `${signo}${a / 60} min` : `${signo}${a} s`;
}

/**
 * Where a key press lands, clamped to the seekable range, and its notice. `desde` is the
 * position the press starts from: the target of a seek still under way when keys repeat, so
 * that three quick presses move 30 s. Null when there is no range to seek in.
 */
export function saltoPorTecla(
  tecla: string,
  desde: number,
  rango: RangoBuscable | null,
  opciones: { barraVisible: boolean; aDemanda: boolean },
): Salto | null {
  const d = desplazamientoTecla(tecla, opciones.barraVisible, opciones.aDemanda);
  if (d === null || rango === null) return null;
  const { inicio, fin } = rango;
  if (!Number.isFinite(inicio) || !Number.isFinite(fin) || fin <= inicio) return null;
  const base = Number.isFinite(desde) ? desde : inicio;
  const destino = Math.min(fin, Math.max(inicio, base + d));
  const extremo =
    destino === fin && d > 0 ? "Final" : destino === inicio && d < 0 ? "Inicio" : null;
  const posicion = `${formatearTiempo(destino - inicio)} / ${formatearTiempo(fin - inicio)}`;
  return { destino, aviso: `${extremo ?? cantidad(d)} · ${posicion}` };
}
