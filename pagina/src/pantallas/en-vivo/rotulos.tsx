// What the live screen's keys ask the player area to show: a short notice at the top of
// the video and the information overlay for a few seconds. A tiny store, because the keys
// are handled by the live screen and the overlay is drawn inside the player.
import { useSyncExternalStore } from "react";

export const DURACION_AVISO_MS = 2000;
export const DURACION_INFO_MS = 5000;

export interface EstadoRotulos {
  aviso: string | null;
  /** The channel number being typed ("" when none). */
  numero: string;
  /** Increments each time the overlay is asked for; 0 when it is not shown. */
  info: number;
}

let estado: EstadoRotulos = { aviso: null, numero: "", info: 0 };
let contador = 0;
const oyentes = new Set<() => void>();
let tAviso: ReturnType<typeof setTimeout> | undefined;
let tInfo: ReturnType<typeof setTimeout> | undefined;

function fijar(nuevo: EstadoRotulos) {
  estado = nuevo;
  for (const o of oyentes) o();
}

/** Shows a notice for 2 s, replacing the one shown. */
export function mostrarAviso(texto: string): void {
  clearTimeout(tAviso);
  fijar({ ...estado, aviso: texto });
  tAviso = setTimeout(() => fijar({ ...estado, aviso: null }), DURACION_AVISO_MS);
}

/** Shows the information overlay for 5 s from now. */
export function mostrarInfo(): void {
  clearTimeout(tInfo);
  fijar({ ...estado, info: ++contador });
  tInfo = setTimeout(() => fijar({ ...estado, info: 0 }), DURACION_INFO_MS);
}

/** Hides the information overlay now. */
export function ocultarInfo(): void {
  clearTimeout(tInfo);
  if (estado.info !== 0) fijar({ ...estado, info: 0 });
}

/** Hides both at once (the live request ended). */
export function olvidarRotulos(): void {
  clearTimeout(tAviso);
  clearTimeout(tInfo);
  if (estado.aviso !== null || estado.info !== 0) fijar({ ...estado, aviso: null, info: 0 });
}

/** The number being typed, drawn in the window or inside the full-screen picture. */
export function fijarNumero(numero: string): void {
  if (estado.numero !== numero) fijar({ ...estado, numero });
}

function suscribir(oyente: () => void) {
  oyentes.add(oyente);
  return () => oyentes.delete(oyente);
}

export function useRotulos(): EstadoRotulos {
  return useSyncExternalStore(suscribir, () => estado);
}

/** The large digits of the channel number being typed, at the top right, above all. */
export function CajaNumero() {
  const { numero } = useRotulos();
  return numero ? (
    <div className="caja-numero" role="status" aria-label="Número de canal">
      {numero}
    </div>
  ) : null;
}
