import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach } from "vitest";
import { olvidarEventos, registrarEvento } from "../../../datos/diagnostico";
import {
  olvidarErrorReproduccion,
  registrarErrorReproduccion,
} from "../../../datos/error-reproduccion";
import { PanelDiagnostico } from "./PanelDiagnostico";

afterEach(() => {
  olvidarEventos();
  olvidarErrorReproduccion();
});

function consultas(version: () => Promise<string>, codigo = () => Promise.resolve("ABCD-EFGH")) {
  let preguntas = 0;
  return {
    c: {
      version: () => {
        preguntas++;
        return version();
      },
      codigo,
    },
    preguntas: () => preguntas,
  };
}

const alternar = async () => {
  await act(async () => {
    fireEvent.click(screen.getByRole("button"));
  });
};
const fila = (etiqueta: string) => screen.getByText(etiqueta).parentElement!;

describe("Reproductor y diagnóstico", () => {
  it("cerrado al empezar; al abrir enseña las filas, y cada apertura pregunta la versión otra vez", async () => {
    const { c, preguntas } = consultas(() => Promise.resolve("0.1.16"));
    render(<PanelDiagnostico consultas={c} />);
    expect(screen.getByRole("button")).toHaveTextContent("Ver datos del aparato");
    expect(screen.queryByText("Versión de la app")).toBeNull();
    await alternar();
    expect(screen.getByRole("button")).toHaveTextContent("Ocultar datos del aparato");
    expect(within(fila("Versión de la app")).getByText("0.1.16")).toBeInTheDocument();
    expect(within(fila("Código del aparato")).getByText("ABCD-EFGH")).toBeInTheDocument();
    expect(within(fila("Directo")).getByText("reproductor web")).toBeInTheDocument();
    expect(fila("Pantalla")).toHaveTextContent(
      `${window.innerWidth}×${window.innerHeight} ×${window.devicePixelRatio}`,
    );
    expect(fila("Listas al panel")).toHaveTextContent("no ha hecho falta");
    expect(screen.getByText("Ninguno desde que se abrió la app.")).toBeInTheDocument();
    // Every group is a stop for the remote's arrows.
    expect(document.querySelectorAll(".diagnostico-grupo[tabindex='0']")).toHaveLength(3);
    await alternar();
    await alternar();
    expect(preguntas()).toBe(2);
  });

  it("una versión que no llega dice «desconocida»; un código que no llega deja «…»", async () => {
    const { c } = consultas(
      () => Promise.reject("sin red"),
      () => Promise.reject(new Error("almacén roto")),
    );
    render(<PanelDiagnostico consultas={c} />);
    await alternar();
    expect(within(fila("Versión de la app")).getByText("desconocida")).toBeInTheDocument();
    expect(within(fila("Código del aparato")).getByText("…")).toBeInTheDocument();
  });

  it("una subida fallida y un error de reproducción aparecen, también si ocurren con el bloque abierto", async () => {
    const { c } = consultas(() => Promise.resolve("0.1.16"));
    render(<PanelDiagnostico consultas={c} />);
    await alternar();
    act(() => {
      registrarEvento("listas", false, "No se ha podido contactar con el panel.");
      registrarErrorReproduccion("No se ha podido reproducir el canal.");
    });
    const valor = screen.getByText("falló · No se ha podido contactar con el panel.");
    expect(valor).toHaveClass("texto-error");
    expect(fila("Listas al panel").textContent).toMatch(/\(\d{1,2}:\d{2}:\d{2}\)$/);
    expect(screen.getByText(/^No se ha podido reproducir el canal\. — /)).toBeInTheDocument();
  });
});
