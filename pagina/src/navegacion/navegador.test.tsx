import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { instalarNavegacion } from "./navegador";
import { EVENTO_TACTIL, useTactil } from "./tactil";

// jsdom draws nothing: each element gives its box in data-caja="x y w h".
const original = Element.prototype.getBoundingClientRect;
beforeEach(() => {
  Element.prototype.getBoundingClientRect = function (this: Element) {
    const [x, y, w, h] = (this.getAttribute("data-caja") ?? "0 0 0 0").split(" ").map(Number);
    return { x, y, left: x, top: y, width: w, height: h, right: x + w, bottom: y + h } as DOMRect;
  };
});
let quitar: (() => void) | null = null;
afterEach(() => {
  quitar?.();
  quitar = null;
  Element.prototype.getBoundingClientRect = original;
  document.body.innerHTML = "";
  vi.useRealTimers();
});

function pagina(html: string) {
  document.body.innerHTML = html;
  quitar = instalarNavegacion();
}

/** Presses a key on the focused element (or the body); returns whether it was cancelled. */
function pulsar(key: string, extra: KeyboardEventInit = {}): boolean {
  const ev = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...extra });
  (document.activeElement ?? document.body).dispatchEvent(ev);
  return ev.defaultPrevented;
}

const enfocado = () => document.activeElement?.id;

describe("navegador sobre el DOM", () => {
  it("sin foco, abajo va al de arriba a la izquierda y arriba al de abajo a la derecha", () => {
    pagina(`
      <button id="a" data-caja="0 0 100 40"></button>
      <button id="b" data-caja="120 0 100 40"></button>
      <button id="c" data-caja="120 60 100 40"></button>`);
    expect(pulsar("ArrowDown")).toBe(true);
    expect(enfocado()).toBe("a");
    (document.activeElement as HTMLElement).blur();
    pulsar("ArrowUp");
    expect(enfocado()).toBe("c");
  });

  it.each([
    ["inerte", `<div inert><button id="x" data-caja="0 60 100 40"></button></div>`],
    ["transparente", `<button id="x" style="opacity: 0" data-caja="0 60 100 40"></button>`],
    ["oculto", `<button id="x" style="visibility: hidden" data-caja="0 60 100 40"></button>`],
    ["sin caja", `<button id="x" data-caja="0 60 0 40"></button>`],
    ["desactivado", `<button id="x" disabled data-caja="0 60 100 40"></button>`],
    ["tabindex -1", `<div id="x" tabindex="-1" data-caja="0 60 100 40"></div>`],
  ])("un elemento %s nunca es destino", (_, html) => {
    pagina(`<button id="a" data-caja="0 0 100 40"></button>${html}
      <button id="z" data-caja="0 120 100 40"></button>`);
    document.getElementById("a")!.focus();
    pulsar("ArrowDown");
    expect(enfocado()).toBe("z");
  });

  it("mil filas a más de una pantalla no se miden: solo se lee su caja", () => {
    const lejanas = Array.from(
      { length: 1000 },
      (_, i) => `<button data-caja="0 ${3000 + i * 40} 100 40"></button>`,
    ).join("");
    pagina(`<button id="a" data-caja="0 0 100 40"></button>
      <button id="b" data-caja="0 60 100 40"></button>${lejanas}`);
    document.getElementById("a")!.focus();
    const estilos = vi.spyOn(window, "getComputedStyle");
    pulsar("ArrowDown");
    expect(enfocado()).toBe("b");
    expect(estilos.mock.calls.length).toBeLessThan(50);
    estilos.mockRestore();
  });

  it.each([
    ["abajo", "ArrowDown", "0 5000 100 40"],
    ["a la derecha", "ArrowRight", "5000 0 100 40"],
  ])("sin nada cerca %s, el elemento lejano sigue siendo destino", (_c, key, caja) => {
    pagina(`<button id="a" data-caja="0 0 100 40"></button>
      <button id="lejos" data-caja="${caja}"></button>`);
    document.getElementById("a")!.focus();
    pulsar(key);
    expect(enfocado()).toBe("lejos");
  });

  it("sin destino se cancela la tecla y el foco se queda", () => {
    pagina(`<button id="a" data-caja="0 0 100 40"></button>`);
    document.getElementById("a")!.focus();
    expect(pulsar("ArrowUp")).toBe(true);
    expect(enfocado()).toBe("a");
  });

  it("en un campo, izquierda y derecha son del cursor; abajo sale del campo", () => {
    pagina(`<input id="t" type="text" data-caja="0 0 200 40" />
      <button id="b" data-caja="220 0 100 40"></button>
      <button id="c" data-caja="0 60 100 40"></button>`);
    document.getElementById("t")!.focus();
    expect(pulsar("ArrowRight")).toBe(false);
    expect(enfocado()).toBe("t");
    pulsar("ArrowDown");
    expect(enfocado()).toBe("c");
  });

  it("un área de texto se alcanza con arriba y abajo, y se sale de ella igual", () => {
    pagina(`
      <button id="a" data-caja="0 0 100 40"></button>
      <textarea id="t" data-caja="0 60 300 80"></textarea>
      <button id="b" data-caja="0 160 100 40"></button>`);
    document.getElementById("a")!.focus();
    pulsar("ArrowDown");
    expect(enfocado()).toBe("t");
    expect(pulsar("ArrowRight")).toBe(false);
    pulsar("ArrowDown");
    expect(enfocado()).toBe("b");
    pulsar("ArrowUp");
    expect(enfocado()).toBe("t");
  });

  it("con modificadores o con otras teclas no hace nada", () => {
    pagina(`<button id="a" data-caja="0 0 100 40"></button>
      <button id="b" data-caja="0 60 100 40"></button>`);
    document.getElementById("a")!.focus();
    expect(pulsar("ArrowDown", { ctrlKey: true })).toBe(false);
    expect(pulsar("PageDown")).toBe(false);
    expect(enfocado()).toBe("a");
  });

  it("derecha desde la columna de categorías salta a la primera fila de canales", () => {
    pagina(`
      <div data-columna="categorias">
        <button id="cat1" data-caja="0 0 200 40"></button>
        <button id="cat2" data-caja="0 400 200 40"></button>
      </div>
      <div data-columna="canales">
        <input id="filtro" type="search" data-caja="220 0 200 40" />
        <button id="can1" data-caja="220 50 200 40"></button>
        <button id="can2" data-caja="220 400 200 40"></button>
      </div>`);
    document.getElementById("cat2")!.focus();
    pulsar("ArrowRight");
    expect(enfocado()).toBe("can1");
  });

  it("al salir de una lista desplazada, primero la lleva a su final", () => {
    pagina(`
      <div id="lista" style="overflow-y: auto">
        <button id="f1" data-caja="0 0 200 40"></button>
        <button id="f2" data-caja="0 50 200 40"></button>
      </div>
      <button id="fuera" data-caja="0 120 200 40"></button>`);
    const lista = document.getElementById("lista")!;
    Object.defineProperties(lista, {
      scrollHeight: { value: 1000 },
      clientHeight: { value: 100 },
    });
    lista.scrollTop = 300;
    document.getElementById("f2")!.focus();
    pulsar("ArrowDown");
    expect(lista.scrollTop).toBe(900);
    expect(enfocado()).toBe("f2");
  });

  it("Intro mantenido activa una sola vez", () => {
    pagina(`<button id="a" data-caja="0 0 100 40"></button>`);
    const despues = vi.fn();
    window.addEventListener("keydown", despues);
    document.getElementById("a")!.focus();
    pulsar("Enter");
    expect(pulsar("Enter", { repeat: true })).toBe(true);
    expect(pulsar(" ", { repeat: true })).toBe(true);
    pulsar("ArrowDown", { repeat: true });
    window.removeEventListener("keydown", despues);
    expect(despues.mock.calls.map(([e]) => (e as KeyboardEvent).key)).toEqual([
      "Enter",
      "ArrowDown",
    ]);
  });
});

describe("guardián del foco", () => {
  it("si el elemento enfocado desaparece tras una tecla, el foco pasa al más cercano", async () => {
    vi.useFakeTimers();
    pagina(`
      <button id="a" data-caja="0 0 100 40"></button>
      <button id="b" data-caja="0 300 100 40"></button>
      <button id="c" data-caja="0 360 100 40"></button>`);
    document.getElementById("b")!.focus();
    pulsar("Enter");
    document.getElementById("b")!.remove();
    await vi.runAllTimersAsync();
    expect(enfocado()).toBe("c");
  });

  it("lo que cambia mucho después de la última tecla no mueve el foco", async () => {
    vi.useFakeTimers();
    pagina(`
      <button id="a" data-caja="0 0 100 40"></button>
      <button id="b" data-caja="0 300 100 40"></button>`);
    document.getElementById("b")!.focus();
    pulsar("x");
    await vi.advanceTimersByTimeAsync(2500);
    document.getElementById("b")!.style.opacity = "0";
    document.getElementById("b")!.setAttribute("hidden", "");
    await vi.runAllTimersAsync();
    expect(enfocado()).toBe("b");
    pulsar("x");
    await vi.runAllTimersAsync();
    expect(enfocado()).toBe("a");
  });

  it("un elemento marcado con data-autofoco gana al más cercano", async () => {
    vi.useFakeTimers();
    pagina(`
      <button id="a" data-caja="0 0 100 40" data-autofoco></button>
      <button id="b" data-caja="0 300 100 40"></button>
      <button id="c" data-caja="0 360 100 40"></button>`);
    document.getElementById("b")!.focus();
    pulsar("Enter");
    document.getElementById("b")!.remove();
    await vi.runAllTimersAsync();
    expect(enfocado()).toBe("a");
  });

  it("con un diálogo abierto, el foco va a su primer botón", async () => {
    vi.useFakeTimers();
    pagina(`
      <div inert><button id="a" data-caja="0 0 100 40"></button></div>
      <div aria-modal="true">
        <button id="no" data-caja="300 300 100 40"></button>
        <button id="si" data-caja="420 300 100 40"></button>
      </div>`);
    pulsar("Escape");
    await vi.runAllTimersAsync();
    expect(enfocado()).toBe("no");
  });

  it("tras tocar con el puntero no se entromete", async () => {
    vi.useFakeTimers();
    pagina(`<button id="a" data-caja="0 0 100 40"></button>`);
    window.dispatchEvent(new Event("pointerdown"));
    document.body.focus();
    await vi.runAllTimersAsync();
    expect(enfocado()).not.toBe("a");
    expect(document.documentElement).not.toHaveClass("foco-visible");
    pulsar("x");
    await vi.runAllTimersAsync();
    expect(enfocado()).toBe("a");
    expect(document.documentElement).toHaveClass("foco-visible");
  });
});

describe("consulta táctil", () => {
  function Sonda() {
    return <p>{useTactil() ? "táctil" : "sin tacto"}</p>;
  }
  afterEach(() => {
    Object.defineProperty(navigator, "maxTouchPoints", { value: 0, configurable: true });
  });

  it("con puntos táctiles lo es desde el principio", () => {
    Object.defineProperty(navigator, "maxTouchPoints", { value: 5, configurable: true });
    render(<Sonda />);
    expect(screen.getByText("táctil")).toBeInTheDocument();
  });

  it("sin ellos lo es desde el primer toque, y ya no deja de serlo", () => {
    Object.defineProperty(navigator, "maxTouchPoints", { value: 0, configurable: true });
    render(<Sonda />);
    expect(screen.getByText("sin tacto")).toBeInTheDocument();
    act(() => {
      window.dispatchEvent(new Event("touchstart"));
    });
    expect(screen.getByText("táctil")).toBeInTheDocument();
  });

  it("al desmontarse quita su oyente", () => {
    const quitarOyente = vi.spyOn(window, "removeEventListener");
    const { unmount } = render(<Sonda />);
    unmount();
    expect(quitarOyente).toHaveBeenCalledWith(EVENTO_TACTIL, expect.any(Function));
    quitarOyente.mockRestore();
  });
});
