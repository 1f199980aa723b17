import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GestorListas } from "../../datos/gestor-listas";
import { atras, vaciarPilaAtras } from "../../navegacion/atras";
import { sustituirPuente } from "../../plataforma";
import { instalarPuenteFalso } from "../../plataforma/puente-falso";
import { dialogosBorrado, vaciarDialogos } from "../comun/dialogos";
import { ConNavegador, listaDePrueba } from "./prueba-navegador";
import { SelectorLista } from "./SelectorLista";

beforeEach(() => {
  instalarPuenteFalso();
});
afterEach(() => {
  act(vaciarDialogos);
  vaciarPilaAtras();
  sustituirPuente(null);
});

async function abrir(listas: [string, number][]) {
  const gestor = new GestorListas({
    dialogos: dialogosBorrado,
    servicios: {
      guardarLista: async () => null,
      hayPinBorrado: async () => false,
      eliminarLista: async () => {},
    },
  });
  await gestor.iniciar();
  for (const [id, n] of listas) gestor.anadirLista(listaDePrueba(id, n));
  const anadirLista = vi.fn();
  render(
    <ConNavegador gestor={gestor} anadirLista={anadirLista}>
      <SelectorLista />
      <button>Fuera</button>
    </ConNavegador>,
  );
  return { gestor, anadirLista };
}

describe("selector de lista", () => {
  it("sin listas: «Sin lista ▾» y el desplegable lo dice", async () => {
    await abrir([]);
    const boton = screen.getByRole("button", { name: /Sin lista/ });
    expect(boton).toHaveTextContent("Sin lista▾");
    await userEvent.click(boton);
    expect(screen.getByText("No hay listas guardadas.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "+ Añadir otra lista" })).toHaveFocus();
  });

  it("abre con el foco en la activa; elegir otra la activa y cierra", async () => {
    const { gestor } = await abrir([
      ["a", 3],
      ["b", 7],
    ]);
    const boton = screen.getByRole("button", { name: /Lista b/ });
    await userEvent.click(boton);
    expect(boton).toHaveAttribute("aria-expanded", "true");
    const filas = screen.getAllByRole("listitem");
    expect(filas.map((f) => within(f).getAllByRole("button")[0].textContent)).toEqual([
      "Lista a (3)",
      "Lista b (7)",
    ]);
    expect(within(filas[1]).getAllByRole("button")[0]).toHaveFocus();
    await userEvent.click(within(filas[0]).getAllByRole("button")[0]);
    expect(gestor.obtenerInstantanea().listaActiva?.id).toBe("a");
    expect(screen.queryByRole("listitem")).not.toBeInTheDocument();
  });

  it("atrás cierra el desplegable y devuelve el foco al botón", async () => {
    await abrir([["a", 1]]);
    await userEvent.click(screen.getByRole("button", { name: /Lista a/ }));
    act(() => void atras());
    expect(screen.queryByRole("listitem")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Lista a/ })).toHaveFocus();
    expect(atras()).toBe(false);
  });

  it("un clic fuera lo cierra", async () => {
    await abrir([["a", 1]]);
    await userEvent.click(screen.getByRole("button", { name: /Lista a/ }));
    await userEvent.click(screen.getByRole("button", { name: "Fuera" }));
    expect(screen.queryByRole("listitem")).not.toBeInTheDocument();
  });

  it("✕ pregunta con comillas rectas y una línea en blanco, y el desplegable sigue abierto", async () => {
    const { gestor } = await abrir([
      ["a", 1],
      ["b", 1],
    ]);
    await userEvent.click(screen.getByRole("button", { name: /Lista b/ }));
    const fila = screen.getAllByRole("listitem")[0];
    const cruz = within(fila).getByRole("button", { name: /Eliminar lista/ });
    expect(cruz).toHaveTextContent("✕");
    await userEvent.click(cruz);
    expect(screen.getByRole("alertdialog").querySelector("p")!.textContent).toBe(
      '¿Eliminar "Lista a"?\n\nSe quita de este aparato Y del panel web, y se pierde su configuración de favoritos y ocultos.',
    );
    await userEvent.click(screen.getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(gestor.obtenerInstantanea().listas).toHaveLength(1));
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
  });

  it("«+ Añadir otra lista» abre el editor", async () => {
    const { anadirLista } = await abrir([["a", 1]]);
    await userEvent.click(screen.getByRole("button", { name: /Lista a/ }));
    await userEvent.click(screen.getByRole("button", { name: "+ Añadir otra lista" }));
    expect(anadirLista).toHaveBeenCalledOnce();
  });
});
