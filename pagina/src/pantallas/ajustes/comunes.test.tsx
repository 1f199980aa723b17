import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { RowComponentProps } from "react-window";
import { CampoNombre, Casilla, FilaVirtual, ListaHub } from "./comunes";
import { Logo } from "./SeccionCanales";

const campo = () => screen.getByRole("textbox");

describe("campo de nombre", () => {
  it.each([
    ["al salir del campo", (el: HTMLElement) => fireEvent.blur(el)],
    ["con Enter", (el: HTMLElement) => fireEvent.keyDown(el, { key: "Enter" })],
  ])("confirma %s, y solo si el texto cambió", (_, confirmar) => {
    const alConfirmar = vi.fn();
    render(<CampoNombre valor="Cine" alConfirmar={alConfirmar} aria-label="n" />);
    confirmar(campo());
    expect(alConfirmar).not.toHaveBeenCalled();
    fireEvent.change(campo(), { target: { value: "Pelis" } });
    expect(alConfirmar).not.toHaveBeenCalled();
    confirmar(campo());
    expect(alConfirmar).toHaveBeenCalledExactlyOnceWith("Pelis");
  });

  it("muestra el nombre guardado cuando cambia, y una edición sin confirmar se confirma al desaparecer", () => {
    const alConfirmar = vi.fn();
    const { rerender, unmount } = render(
      <CampoNombre valor="Cine" alConfirmar={alConfirmar} aria-label="n" />,
    );
    rerender(<CampoNombre valor="Cine clásico" alConfirmar={alConfirmar} aria-label="n" />);
    expect(campo()).toHaveValue("Cine clásico");
    fireEvent.change(campo(), { target: { value: "A medias" } });
    unmount();
    expect(alConfirmar).toHaveBeenCalledExactlyOnceWith("A medias");
  });
});

describe("casilla", () => {
  it.each([
    ["Enter", 1],
    ["a", 0],
  ])("la tecla %s la cambia %i veces", (tecla, veces) => {
    const alCambiar = vi.fn();
    render(
      <Casilla marcada={false} alCambiar={alCambiar} etiqueta="Ocultar" nombre="Ocultar «Cine»" />,
    );
    fireEvent.keyDown(screen.getByRole("checkbox", { name: "Ocultar «Cine»" }), { key: tecla });
    expect(alCambiar).toHaveBeenCalledTimes(veces);
  });
});

describe("lista larga del hub", () => {
  type Datos = { nombres: string[] };
  function Fila({ index, style, ariaAttributes, nombres }: RowComponentProps<Datos>) {
    return (
      <FilaVirtual ariaAttributes={ariaAttributes} style={style}>
        <CampoNombre valor={nombres[index]} alConfirmar={() => {}} aria-label={nombres[index]} />
      </FilaVirtual>
    );
  }
  const clave = (nombres: string[]) => (i: number) => nombres[i];
  const lista = (nombres: string[]) => (
    <ListaHub filas={nombres.length} fila={Fila} datos={{ nombres }} clave={clave(nombres)} />
  );

  // Ten rows, the fourth being edited: well inside the drawn range, as a row on screen is.
  const diez = [..."bcdefghijk"];
  it.each([
    ["llega una fila encima", ["a", ...diez]],
    ["se va la fila de encima", diez.slice(1)],
  ])("un nombre a medio escribir sigue en su fila cuando %s", (_c, despues) => {
    const { rerender } = render(lista(diez));
    fireEvent.change(screen.getByLabelText("e"), { target: { value: "E a medias" } });
    rerender(lista(despues));
    expect(screen.getByLabelText("e")).toHaveValue("E a medias");
  });
});

describe("logo de un canal en el hub", () => {
  it.each([
    ["sin logo, un cuadro vacío", null, false, "hub-logo-vacio"],
    ["con logo, la imagen", "http://x/logo.png", false, "hub-logo"],
    ["con un logo que no carga, nada visible", "http://x/roto.png", true, "hub-logo-roto"],
  ])("%s", (_c, src, falla, clase) => {
    const { container } = render(<Logo src={src} />);
    const img = container.querySelector("img");
    if (falla && img) fireEvent.error(img);
    expect(container.firstElementChild).toHaveAttribute("class", expect.stringContaining(clase));
    if (falla) expect(container.querySelector(".hub-logo-vacio")).toBeNull();
  });
});
