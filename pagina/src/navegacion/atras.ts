// The page-wide stack of back handlers that the Escape key walks. A screen registers a
// handler while it can go back a step; the most recently drawn screen is on top.
import { useLayoutEffect, useRef } from "react";

export type ManejadorAtras = () => void;

const pila: ManejadorAtras[] = [];

/** Pushes a handler on top; the returned function removes its last occurrence. */
export function registrar(manejador: ManejadorAtras): () => void {
  pila.push(manejador);
  return () => {
    const i = pila.lastIndexOf(manejador);
    if (i >= 0) pila.splice(i, 1);
  };
}

/** Calls the top handler (which stays registered). False when the stack is empty. */
export function atras(): boolean {
  const arriba = pila[pila.length - 1];
  if (!arriba) return false;
  arriba();
  return true;
}

/** Tests: empties the stack. */
export function vaciarPilaAtras(): void {
  pila.length = 0;
}

/**
 * Registers `manejador` while `activo` holds. It is registered again after every redraw
 * of the component, so the last drawn screen ends on top (children before parents).
 * Both happen while the redraw is committed, before any later key is handled: a back
 * press that follows a redraw at once never reaches the handler of the state before.
 */
export function useAtras(activo: boolean, manejador: ManejadorAtras): void {
  const ref = useRef(manejador);
  useLayoutEffect(() => {
    ref.current = manejador;
  });
  useLayoutEffect(() => {
    if (!activo) return;
    return registrar(() => ref.current());
  });
}
