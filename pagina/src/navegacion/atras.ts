// The page-wide stack of back handlers that the Escape key walks. A screen registers a
// handler while it can go back a step; the most recently drawn screen is on top. Short-lived
// layers drawn over everything (the overlay on the picture) register above the stack: a
// redraw of the screen below puts its handler back on top of the stack, and Back must still
// hide what is shown first.
import { useLayoutEffect, useRef } from "react";
import { useCapaTeclas } from "./capas-teclas";

export type ManejadorAtras = () => void;

const pila: ManejadorAtras[] = [];
const encima: ManejadorAtras[] = [];

/**
 * Pushes a handler on top of the stack, or of the layers above it when `sobreTodo`; the
 * returned function removes its last occurrence.
 */
export function registrar(manejador: ManejadorAtras, sobreTodo = false): () => void {
  const donde = sobreTodo ? encima : pila;
  donde.push(manejador);
  return () => {
    const i = donde.lastIndexOf(manejador);
    if (i >= 0) donde.splice(i, 1);
  };
}

/**
 * Calls the top handler of the layers above the stack, else of the stack (it stays
 * registered). False when both are empty.
 */
export function atras(): boolean {
  const arriba = encima[encima.length - 1] ?? pila[pila.length - 1];
  if (!arriba) return false;
  arriba();
  return true;
}

/** Whether a layer drawn over everything has a back handler now (see the top of this file). */
export function hayCapaEncima(): boolean {
  return encima.length > 0;
}

/** Tests: empties the stack and the layers above it. */
export function vaciarPilaAtras(): void {
  pila.length = 0;
  encima.length = 0;
}

/**
 * Registers `manejador` while `activo` holds. It is registered again after every redraw
 * of the component, so the last drawn screen ends on top (children before parents).
 * Both happen while the redraw is committed, before any later key is handled: a back
 * press that follows a redraw at once never reaches the handler of the state before.
 * `sobreTodo` registers it above the stack (see the top of this file).
 */
export function useAtras(activo: boolean, manejador: ManejadorAtras, sobreTodo = false): void {
  const ref = useRef(manejador);
  useLayoutEffect(() => {
    ref.current = manejador;
  });
  useLayoutEffect(() => {
    if (!activo) return;
    return registrar(() => ref.current(), sobreTodo);
  });
}

/**
 * The page's back action on Escape (the `atras` key layer, in the bubbling phase): the top
 * handler of the stack, or `sinPasos` when the stack is empty.
 */
export function useTeclaAtras(sinPasos: () => void): void {
  useCapaTeclas("atras", true, (ev) => {
    if (ev.key !== "Escape") return;
    if (!atras()) sinPasos();
    return "consume";
  });
}
