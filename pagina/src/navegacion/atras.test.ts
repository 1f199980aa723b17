import { afterEach, describe, expect, it, vi } from "vitest";
import { atras, registrar, vaciarPilaAtras } from "./atras";

afterEach(vaciarPilaAtras);

describe("pila de atrás", () => {
  it("sin manejadores devuelve false y no llama a nada", () => {
    expect(atras()).toBe(false);
  });

  it("llama al de arriba y lo deja en la pila", () => {
    const a = vi.fn();
    const b = vi.fn();
    registrar(a);
    registrar(b);
    expect(atras()).toBe(true);
    expect(atras()).toBe(true);
    expect(b).toHaveBeenCalledTimes(2);
    expect(a).not.toHaveBeenCalled();
  });

  it("quitar elimina la última aparición y luego no hace nada", () => {
    const a = vi.fn();
    const b = vi.fn();
    registrar(a);
    registrar(b);
    const quitarA = registrar(a);
    quitarA();
    atras();
    expect(b).toHaveBeenCalledTimes(1);
    quitarA();
    atras();
    expect(b).toHaveBeenCalledTimes(2);
    expect(a).not.toHaveBeenCalled();
  });

  it("una capa por encima contesta antes que la pila aunque una pantalla se registre después", () => {
    const pantalla = vi.fn();
    const capa = vi.fn();
    const quitarCapa = registrar(capa, true);
    // The screen below redraws while the layer is shown: it goes back on top of the stack.
    registrar(pantalla);
    registrar(pantalla)();
    registrar(pantalla);
    atras();
    expect(capa).toHaveBeenCalledTimes(1);
    expect(pantalla).not.toHaveBeenCalled();
    quitarCapa();
    atras();
    expect(pantalla).toHaveBeenCalledTimes(1);
  });
});
