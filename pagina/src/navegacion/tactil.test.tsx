import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useTactil } from "./tactil";

// A module of its own: the page's touch state starts untouched here.
describe("consulta táctil de la página", () => {
  function Sonda({ nombre }: { nombre: string }) {
    return (
      <p>
        {nombre}: {useTactil() ? "táctil" : "sin tacto"}
      </p>
    );
  }

  it("el primer toque, dado en otra pantalla, vale para las que se abren después", () => {
    Object.defineProperty(navigator, "maxTouchPoints", { value: 0, configurable: true });
    const { unmount } = render(<Sonda nombre="inicio" />);
    expect(screen.getByText("inicio: sin tacto")).toBeInTheDocument();
    act(() => {
      window.dispatchEvent(new Event("touchstart"));
    });
    unmount();
    render(<Sonda nombre="tus listas" />);
    expect(screen.getByText("tus listas: táctil")).toBeInTheDocument();
  });
});
