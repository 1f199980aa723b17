import { act, fireEvent, render, screen } from "@testing-library/react";
import type { Invocador } from "../../../plataforma";
import { PanelActualizaciones } from "./PanelActualizaciones";

const NUEVA = {
  hayActualizacion: true,
  version: "0.2.0",
  versionActual: "0.1.16",
  notas: "Novedades:\n- Más rápido.",
  bytes: 5242880,
};

/** Host commands answered by the test; each call waits until the test lets it go. */
function host(respuestas: Record<string, (args: Record<string, unknown>) => unknown>) {
  const llamadas: { nombre: string; args: Record<string, unknown> }[] = [];
  const invocador: Invocador = async (nombre, args = {}) => {
    llamadas.push({ nombre, args });
    return respuestas[nombre]!(args);
  };
  return { invocador, llamadas };
}

const boton = () => screen.getByRole("button");
async function pulsar() {
  await act(async () => {
    fireEvent.click(boton());
  });
}

describe("Actualizaciones", () => {
  it("comprueba, descarga e instala exactamente el fichero que devolvió la descarga", async () => {
    let soltarDescarga: (ruta: string) => void = () => {};
    const { invocador, llamadas } = host({
      actualizacion_comprobar: () => NUEVA,
      actualizacion_descargar: () => new Promise((ok) => (soltarDescarga = ok)),
      actualizacion_instalar: () => new Promise(() => {}),
    });
    render(<PanelActualizaciones invocador={invocador} />);
    expect(boton()).toHaveTextContent("Comprobar actualizaciones");
    await pulsar();
    expect(boton()).toHaveTextContent("Descargar la versión 0.2.0");
    expect(screen.getByText(/Más rápido/).textContent).toBe("Novedades:\n- Más rápido.");
    await pulsar();
    expect(boton()).toHaveTextContent("Descargando 5.0 MB…");
    // Presses while downloading start nothing.
    await pulsar();
    await pulsar();
    await act(async () => soltarDescarga("/datos/Lumo-Player-0.2.0-setup.exe"));
    expect(boton()).toHaveTextContent("Instalar la versión 0.2.0");
    expect(
      screen.getByText("Descargada y comprobada. Al instalar, el sistema pedirá confirmación."),
    ).toBeInTheDocument();
    await pulsar();
    await pulsar();
    expect(llamadas).toEqual([
      { nombre: "actualizacion_comprobar", args: {} },
      { nombre: "actualizacion_descargar", args: {} },
      { nombre: "actualizacion_instalar", args: { ruta: "/datos/Lumo-Player-0.2.0-setup.exe" } },
    ]);
    expect(boton()).toHaveTextContent("Instalar la versión 0.2.0");
  });

  it.each([
    ["la firma no válida", "actualizacion_comprobar", "La firma no es válida."],
    [
      "el fichero que no coincide",
      "actualizacion_descargar",
      "El fichero descargado no coincide con el que anuncia el manifiesto.",
    ],
    [
      "el instalador que no arranca",
      "actualizacion_instalar",
      "No se ha podido lanzar el instalador: x",
    ],
  ])(
    "%s se muestra en rojo y la siguiente pulsación vuelve a comprobar",
    async (_n, falla, mensaje) => {
      const respuestas: Record<string, () => unknown> = {
        actualizacion_comprobar: () => NUEVA,
        actualizacion_descargar: () => "/datos/x-setup.exe",
        actualizacion_instalar: () => null,
      };
      respuestas[falla] = () => Promise.reject(mensaje);
      const { invocador, llamadas } = host(respuestas);
      render(<PanelActualizaciones invocador={invocador} />);
      for (let i = 0; i < 3 && !screen.queryByRole("alert"); i++) await pulsar();
      expect(screen.getByRole("alert")).toHaveTextContent(mensaje);
      expect(screen.getByRole("alert")).toHaveClass("texto-error");
      expect(boton()).toHaveTextContent("Comprobar actualizaciones");
      const antes = llamadas.length;
      respuestas[falla] = () => ({ ...NUEVA, hayActualizacion: false });
      await pulsar();
      expect(llamadas[antes]?.nombre).toBe("actualizacion_comprobar");
    },
  );

  it("al día: dice la versión del programa", async () => {
    const { invocador } = host({
      actualizacion_comprobar: () => ({ ...NUEVA, hayActualizacion: false, version: "0.1.9" }),
    });
    render(<PanelActualizaciones invocador={invocador} />);
    await pulsar();
    expect(screen.getByText("Ya tienes la última versión (0.1.16).")).toBeInTheDocument();
  });
});
