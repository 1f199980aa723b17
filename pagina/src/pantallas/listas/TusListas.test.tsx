import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GestorListas, type ServiciosPanel } from "../../datos/gestor-listas";
import { vaciarPilaAtras } from "../../navegacion/atras";
import { sustituirPuente } from "../../plataforma";
import { instalarPuenteFalso } from "../../plataforma/puente-falso";
import { dialogosBorrado, vaciarDialogos } from "../comun/dialogos";
import { ConNavegador, listaDePrueba } from "./prueba-navegador";
import { TusListas } from "./TusListas";

let panel: { pin: boolean; rechazo: Error | null; borradas: unknown[][] };
let servicios: ServiciosPanel;

beforeEach(() => {
  instalarPuenteFalso();
  panel = { pin: false, rechazo: null, borradas: [] };
  servicios = {
    guardarLista: async () => null,
    hayPinBorrado: async () => panel.pin,
    eliminarLista: async (id, pin) => {
      if (panel.rechazo) throw panel.rechazo;
      panel.borradas.push([id, pin]);
    },
  };
});
afterEach(() => {
  act(vaciarDialogos);
  vaciarPilaAtras();
  sustituirPuente(null);
});

async function abrir(listas: Parameters<typeof listaDePrueba>[], activa?: string) {
  const gestor = new GestorListas({ dialogos: dialogosBorrado, servicios });
  await gestor.iniciar();
  for (const args of listas) gestor.anadirLista(listaDePrueba(...args));
  if (activa) gestor.establecerListaActiva(activa);
  const irA = vi.fn();
  const anadirLista = vi.fn();
  render(
    <ConNavegador gestor={gestor} irA={irA} anadirLista={anadirLista}>
      <TusListas />
    </ConNavegador>,
  );
  return { gestor, irA, anadirLista };
}

const fila = (nombre: string) =>
  screen.getByRole("button", { name: new RegExp(`^${nombre} \\(`) }).closest("li")!;

describe("«Tus listas»", () => {
  it("sin listas lo dice y el foco queda en «+ Añadir otra lista»", async () => {
    const { anadirLista } = await abrir([]);
    expect(screen.getByRole("heading", { name: "Tus listas" })).toBeInTheDocument();
    expect(screen.getByText("Elige con cuál quieres navegar.")).toBeInTheDocument();
    expect(screen.getByText("Todavía no has añadido ninguna lista.")).toBeInTheDocument();
    const anadir = screen.getByRole("button", { name: "+ Añadir otra lista" });
    expect(anadir).toHaveFocus();
    await userEvent.click(anadir);
    expect(anadirLista).toHaveBeenCalledOnce();
  });

  it("una fila por lista, en orden, con sus canales; la activa resaltada y con el foco", async () => {
    await abrir(
      [
        ["a", 5],
        ["b", 1],
        ["c", 0],
      ],
      "b",
    );
    const filas = screen.getAllByRole("listitem");
    expect(filas.map((f) => within(f).getAllByRole("button")[0].textContent)).toEqual([
      "Lista a (5 canales)",
      "Lista b (1 canales)",
      "Lista c (0 canales)",
    ]);
    expect(fila("Lista b")).toHaveClass("activa");
    expect(within(fila("Lista b")).getAllByRole("button")[0]).toHaveFocus();
  });

  it("elegir una lista la hace activa y vuelve al inicio; «← Volver al inicio» también", async () => {
    const { gestor, irA } = await abrir([
      ["a", 1],
      ["b", 1],
    ]);
    await userEvent.click(within(fila("Lista a")).getAllByRole("button")[0]);
    expect(gestor.obtenerInstantanea().listaActiva?.id).toBe("a");
    expect(irA).toHaveBeenLastCalledWith("inicio");
    irA.mockClear();
    await userEvent.click(screen.getByRole("button", { name: "← Volver al inicio" }));
    expect(irA).toHaveBeenCalledWith("inicio");
  });

  it("eliminar pregunta en la página; «Cancelar» la deja y «Eliminar» la quita", async () => {
    const nativo = vi.spyOn(window, "confirm");
    const { gestor } = await abrir([
      ["a", 1],
      ["b", 1],
    ]);
    const borrar = within(fila("Lista a")).getByRole("button", { name: /Eliminar lista/ });
    expect(borrar).toHaveAttribute("title", "Eliminar lista");
    await userEvent.click(borrar);
    expect(screen.getByRole("alertdialog")).toHaveTextContent(
      "¿Eliminar «Lista a»? Se perderá su configuración de ocultos/favoritos.",
    );
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(gestor.obtenerInstantanea().listas).toHaveLength(2);

    await userEvent.click(borrar);
    await userEvent.click(screen.getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(gestor.obtenerInstantanea().listas).toHaveLength(1));
    expect(screen.queryByText(/Lista a/)).not.toBeInTheDocument();
    // The row that took its place gets the focus.
    await waitFor(() => expect(within(fila("Lista b")).getAllByRole("button")[0]).toHaveFocus());
    expect(nativo).not.toHaveBeenCalled();
  });

  it("con PIN de borrado en el panel, lo pide en la página y lo manda", async () => {
    panel.pin = true;
    const { gestor } = await abrir([["a", 1, { panelId: "p1" }]]);
    await userEvent.click(within(fila("Lista a")).getByRole("button", { name: /Eliminar lista/ }));
    await userEvent.click(screen.getByRole("button", { name: "Eliminar" }));
    const pin = await screen.findByLabelText("Escribe el PIN para borrar esta lista:", {
      selector: "input",
    });
    expect(pin).toHaveAttribute("type", "password");
    await userEvent.type(pin, "4321{Enter}");
    await waitFor(() => expect(gestor.obtenerInstantanea().listas).toHaveLength(0));
    expect(panel.borradas).toEqual([["p1", "4321"]]);
  });

  it("si el panel lo rechaza, lo avisa en la página y la lista se queda", async () => {
    panel.rechazo = Object.assign(new Error("PIN incorrecto"), { name: "RechazoDelServidor" });
    const { gestor } = await abrir([["a", 1, { panelId: "p1" }]]);
    await userEvent.click(within(fila("Lista a")).getByRole("button", { name: /Eliminar lista/ }));
    await userEvent.click(screen.getByRole("button", { name: "Eliminar" }));
    expect(await screen.findByRole("alertdialog")).toHaveTextContent(
      "No se ha borrado: PIN incorrecto",
    );
    await userEvent.keyboard("{Enter}");
    expect(gestor.obtenerInstantanea().listas).toHaveLength(1);
  });

  it("en una pantalla táctil los botones de eliminar se ven siempre", async () => {
    Object.defineProperty(navigator, "maxTouchPoints", { value: 2, configurable: true });
    try {
      await abrir([["a", 1]]);
      expect(fila("Lista a")).toHaveClass("tactil");
    } finally {
      Object.defineProperty(navigator, "maxTouchPoints", { value: 0, configurable: true });
    }
  });
});
