// How far and how long a sliding title moves: text wider than its box by more than 4 px
// slides at 35 px/s, the movement taking 0.64 of each pass.
export const VELOCIDAD_PX_S = 35;
export const PARTE_MOVIL = 0.64;
export const UMBRAL_PX = 4;

export interface Deslizamiento {
  /** Negative overflow in pixels, for the style's "--recorrido". */
  recorrido: number;
  /** Seconds of one pass, for "--duracion". */
  duracion: number;
}

/** The movement of a text `anchoTexto` wide in a box `anchoCaja` wide; null when it fits. */
export function deslizamiento(anchoTexto: number, anchoCaja: number): Deslizamiento | null {
  const exceso = anchoTexto - anchoCaja;
  if (!(exceso > UMBRAL_PX)) return null;
  return { recorrido: -exceso, duracion: exceso / (VELOCIDAD_PX_S * PARTE_MOVIL) };
}
