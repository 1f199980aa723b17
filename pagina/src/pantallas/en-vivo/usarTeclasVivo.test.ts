import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ESPERA_NUMERO_MS } from "./reglas";
import { useNumeroCanal, useTeclasPantallaCompleta } from "./usarTeclasVivo";

/** A page dialog as the dialog layer draws it: outside the root, marked modal. */
function abrirDialogo(): HTMLButtonElement {
  const velo = document.createElement("div");
  velo.innerHTML = `<form role="alertdialog" aria-modal="true"><button type="button">Cancelar</button></form>`;
  document.body.append(velo);
  const boton = velo.querySelector("button")!;
  boton.focus();
  return boton;
}

const pulsar = (destino: EventTarget, key: string) =>
  act(() => {
    destino.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = "";
});

describe("con un diálogo abierto las teclas de «En Vivo» son del diálogo", () => {
  it.each([
    ["sin diálogo, la cifra lleva al canal", false, ["5"]],
    ["con diálogo, la cifra no llega al canal", true, []],
  ])("%s", (_, conDialogo, esperado) => {
    const terminados: string[] = [];
    renderHook(() => useNumeroCanal(true, (t) => terminados.push(t)));
    const destino = conDialogo ? abrirDialogo() : document.body;
    pulsar(destino, "5");
    act(() => vi.advanceTimersByTime(ESPERA_NUMERO_MS + 10));
    expect(terminados).toEqual(esperado);
  });

  const acciones = () => ({
    zapear: vi.fn(() => true),
    salir: vi.fn(),
    alternarFavorito: vi.fn(),
    mostrarInfo: vi.fn(),
  });
  it.each([
    ["ArrowDown", "zapear"],
    ["ArrowUp", "zapear"],
    ["Enter", "salir"],
    [" ", "salir"],
    ["ArrowRight", "alternarFavorito"],
    ["ArrowLeft", "mostrarInfo"],
  ] as const)("a pantalla completa, «%s» (%s) solo actúa sin diálogo", (tecla, accion) => {
    const a = acciones();
    renderHook(() => useTeclasPantallaCompleta(true, a));
    // The picture fills the screen and the focus stayed on a row hidden behind it.
    const imagen = document.createElement("div");
    imagen.className = "rp-completa";
    imagen.innerHTML = `<div class="rp-imagen"></div>`;
    const fila = document.createElement("button");
    document.body.append(imagen, fila);
    pulsar(fila, tecla);
    expect(a[accion]).toHaveBeenCalledTimes(1);

    const boton = abrirDialogo();
    pulsar(boton, tecla);
    expect(a[accion]).toHaveBeenCalledTimes(1);
  });
});
