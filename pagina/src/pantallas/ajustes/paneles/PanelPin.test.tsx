import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PanelPin, type ServiciosPin } from "./PanelPin";
import { limpiarPin } from "./reglas-pin";

/** A PIN store in memory; `fallar` makes its writes fail. */
function almacen(inicial: string | null, { fallar = false, leerFalla = false } = {}) {
  let pin = inicial;
  const s: ServiciosPin & { pin: () => string | null } = {
    pin: () => pin,
    hayPin: () => (leerFalla ? Promise.reject(new Error("x")) : Promise.resolve(pin !== null)),
    ponerPin: async (p) => {
      if (fallar) throw new Error("disco");
      pin = p;
    },
    quitarPin: async () => {
      if (fallar) throw new Error("disco");
      pin = null;
    },
  };
  return s;
}

const boton = (nombre: string) => screen.getByRole("button", { name: nombre });
const pulsar = async (nombre: string) => {
  await act(async () => {
    fireEvent.click(boton(nombre));
  });
};
const escribir = (texto: string) =>
  fireEvent.change(screen.getByPlaceholderText("0000"), { target: { value: texto } });

describe("panel del PIN", () => {
  it.each([
    ["12a4", "124"],
    ["1 2 3 4 5", "1234"],
    ["abcd", ""],
    ["٣٤", ""],
  ])("el campo se queda con las cifras de «%s»: «%s»", (texto, queda) => {
    expect(limpiarPin(texto)).toBe(queda);
  });

  it("pegar «12-34» deja «1234»: el campo no corta el texto antes de quitarle lo que no son cifras", async () => {
    render(<PanelPin servicios={almacen(null)} />);
    await screen.findByText("Sin PIN: Ajustes está abierto.");
    await pulsar("Poner PIN");
    // A length limit on the field cuts a paste in the web view before the page sees it
    // ("12-3"); jsdom does not apply it, so the field must simply not carry one.
    expect(screen.getByPlaceholderText("0000")).not.toHaveAttribute("maxlength");
    escribir("12-34");
    expect(screen.getByPlaceholderText("0000")).toHaveValue("1234");
  });

  it("sin PIN: poner uno, con tres cifras avisa y no guarda; con cuatro lo guarda y lo dice", async () => {
    const s = almacen(null);
    render(<PanelPin servicios={s} />);
    expect(await screen.findByText("Sin PIN: Ajustes está abierto.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Quitar" })).not.toBeInTheDocument();
    await pulsar("Poner PIN");
    expect(screen.getByPlaceholderText("0000")).toHaveFocus();
    escribir("12x3");
    expect(screen.getByPlaceholderText("0000")).toHaveValue("123");
    await pulsar("Guardar");
    expect(screen.getByText("El PIN son cuatro números.")).toBeInTheDocument();
    expect(s.pin()).toBeNull();
    escribir("1234");
    expect(screen.queryByText("El PIN son cuatro números.")).not.toBeInTheDocument();
    await pulsar("Guardar");
    expect(s.pin()).toBe("1234");
    expect(
      screen.getByText("PIN guardado. Te lo pedirá la próxima vez que entres en Ajustes."),
    ).toBeInTheDocument();
    expect(screen.getByText("Ajustes protegidos con PIN.")).toBeInTheDocument();
    expect(boton("Cambiar PIN")).toBeInTheDocument();
  });

  it("con PIN: cambiarlo, cancelar sin guardar, y quitarlo", async () => {
    const s = almacen("1111");
    render(<PanelPin servicios={s} />);
    expect(await screen.findByText("Ajustes protegidos con PIN.")).toBeInTheDocument();
    await pulsar("Cambiar PIN");
    escribir("2222");
    await pulsar("Cancelar");
    expect(s.pin()).toBe("1111");
    expect(screen.queryByPlaceholderText("0000")).not.toBeInTheDocument();
    await pulsar("Cambiar PIN");
    expect(screen.getByPlaceholderText("0000")).toHaveValue("");
    escribir("2222");
    await act(async () => {
      fireEvent.submit(screen.getByPlaceholderText("0000"));
    });
    expect(s.pin()).toBe("2222");
    await pulsar("Quitar");
    expect(s.pin()).toBeNull();
    expect(screen.getByText("PIN quitado. Ajustes vuelve a estar abierto.")).toBeInTheDocument();
    expect(screen.getByText("Sin PIN: Ajustes está abierto.")).toBeInTheDocument();
  });

  it("una lectura fallida cuenta como sin PIN; una escritura fallida lo dice y no cambia el estado", async () => {
    render(<PanelPin servicios={almacen(null, { leerFalla: true })} />);
    expect(await screen.findByText("Sin PIN: Ajustes está abierto.")).toBeInTheDocument();
    const s = almacen("1111", { fallar: true });
    render(<PanelPin servicios={s} />);
    await screen.findByText("Ajustes protegidos con PIN.");
    await pulsar("Quitar");
    expect(
      screen.getByText("No se ha podido quitar el PIN. Inténtalo otra vez."),
    ).toBeInTheDocument();
    expect(screen.getByText("Ajustes protegidos con PIN.")).toBeInTheDocument();
  });
});
