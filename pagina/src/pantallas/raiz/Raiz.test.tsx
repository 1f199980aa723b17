import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { instalarPuenteFalso, type PuenteFalso } from "../../plataforma/puente-falso";
import { sustituirPuente } from "../../plataforma";
import { registrar, vaciarPilaAtras } from "../../navegacion/atras";
import { GestorListas } from "../../datos/gestor-listas";
import { Raiz as RaizConGestor } from "./Raiz";

const nuevoGestor = () =>
  new GestorListas({
    dialogos: { pedirTexto: () => null, avisar: () => {}, confirmar: () => false },
  });
const Raiz = () => <RaizConGestor gestor={nuevoGestor()} />;

let puente: PuenteFalso;

beforeEach(() => {
  window.matchMedia ??= ((q: string) => ({
    matches: false,
    media: q,
    addEventListener() {},
    removeEventListener() {},
  })) as unknown as typeof window.matchMedia;
  puente = instalarPuenteFalso({ salir_app: () => null });
});

afterEach(() => {
  vaciarPilaAtras();
  sustituirPuente(null);
});

const escape = () => fireEvent.keyDown(window, { key: "Escape" });

describe("raíz", () => {
  it("muestra la cabecera con «Player» en el color de acento", () => {
    render(<Raiz />);
    const titulo = screen.getByRole("heading", { level: 1 });
    expect(titulo).toHaveTextContent("Lumo Player");
    expect(screen.getByText("Player")).toHaveClass("acento");
  });

  it("Escape con la pila vacía abre el diálogo con el foco en «Cancelar»; otro Escape lo cierra", () => {
    render(<Raiz />);
    escape();
    expect(screen.getByText("¿Salir de Lumo Player?")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Cancelar" })).toHaveFocus();
    escape();
    expect(screen.queryByText("¿Salir de Lumo Player?")).not.toBeInTheDocument();
  });

  it("con un manejador registrado, Escape lo llama y no abre el diálogo", () => {
    render(<Raiz />);
    let llamadas = 0;
    const quitar = registrar(() => llamadas++);
    escape();
    expect(llamadas).toBe(1);
    expect(screen.queryByText("¿Salir de Lumo Player?")).not.toBeInTheDocument();
    quitar();
  });

  it("«Salir» envía salir_app y «Cancelar» cierra sin enviarlo", async () => {
    render(<Raiz />);
    escape();
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(puente.llamadas.some((l) => l.nombre === "salir_app")).toBe(false);
    escape();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Salir" }));
    });
    expect(puente.llamadas.filter((l) => l.nombre === "salir_app")).toHaveLength(1);
  });

  it("muestra «Cargando…» hasta leer las listas", async () => {
    let soltar!: () => void;
    const espera = new Promise<void>((r) => (soltar = r));
    const cargar = puente.comandos;
    cargar.set("plugin:store|load", async (args) => {
      await espera;
      cargar.delete("plugin:store|load");
      return puente.invocar("plugin:store|load", args);
    });
    render(<Raiz />);
    expect(screen.getByText("Cargando…")).toBeInTheDocument();
    await act(async () => soltar());
    await screen.findByRole("main");
    await act(async () => {});
    expect(screen.queryByText("Cargando…")).not.toBeInTheDocument();
  });

  it("avisa de un archivo de datos dañado que el programa apartó", async () => {
    puente.comandos.set("plugin:store|incidencias", () => [
      {
        archivo: "lumo-player-store.json",
        apartadoComo: "lumo-player-store.json.danado-20261215-101500",
      },
    ]);
    render(<Raiz />);
    expect(
      await screen.findByText(
        /se ha apartado como «lumo-player-store.json.danado-20261215-101500»/,
      ),
    ).toBeInTheDocument();
  });

  it("dice por qué no se han podido guardar las listas", async () => {
    puente.comandos.set("plugin:store|save", () =>
      Promise.reject("No se ha podido guardar: no queda espacio en el disco"),
    );
    render(<Raiz />);
    expect(await screen.findByRole("alert", {}, { timeout: 3000 })).toHaveTextContent(
      /^No se ha podido guardar: no queda espacio en el disco\. Tus cambios siguen aquí/,
    );
  });

  it("con el diálogo abierto, la cabecera queda inerte", () => {
    const { container } = render(<Raiz />);
    escape();
    expect(container.querySelector(".raiz-contenido")).toHaveAttribute("inert");
  });
});
