import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sustituirPuente } from "../../plataforma";
import { instalarPuenteFalso, type PuenteFalso } from "../../plataforma/puente-falso";
import { ERROR_CODIGOS, MiDispositivo } from "./MiDispositivo";

let puente: PuenteFalso;
let escribir: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.stubEnv("VITE_LUMO_WEB_ORIGEN", "https://lumo.example");
  puente = instalarPuenteFalso({ "plugin:opener|open_url": () => null });
  puente.archivos.set("lumo-player-store.json", {
    deviceId: "ABCD-EFGH",
    claveGestionPanel: "JKMN-PQRS",
  });
  escribir = vi.fn(() => Promise.resolve());
  Object.defineProperty(navigator, "clipboard", {
    value: { writeText: escribir },
    configurable: true,
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllEnvs();
  sustituirPuente(null);
});

describe("Mi dispositivo", () => {
  it("muestra los dos códigos, el QR sobre blanco y abre el panel en el navegador del sistema", async () => {
    render(<MiDispositivo />);
    expect(await screen.findByText("ABCD-EFGH", {}, { timeout: 5000 })).toBeInTheDocument();
    expect(await screen.findByText("JKMN-PQRS", {}, { timeout: 5000 })).toBeInTheDocument();
    expect(document.querySelector(".dispositivo-qr-baldosa svg")).not.toBeNull();
    const enlace = screen.getByRole("link", { name: /gestionar-lista\.html$/ });
    expect(enlace.textContent).toBe("lumo.example/gestionar-lista.html");
    await act(async () => {
      fireEvent.click(enlace);
    });
    const abiertas = puente.llamadas.filter((l) => l.nombre === "plugin:opener|open_url");
    expect(abiertas.map((l) => l.args.url)).toEqual(["https://lumo.example/gestionar-lista.html"]);
  });

  it("«Copiar» copia su código y dice «¡Copiado!» durante 2000 ms", async () => {
    render(<MiDispositivo />);
    await screen.findByText("JKMN-PQRS", {}, { timeout: 5000 });
    vi.useFakeTimers();
    const [, segundo] = screen.getAllByRole("button", { name: "Copiar" });
    await act(async () => {
      fireEvent.click(segundo);
    });
    expect(escribir).toHaveBeenCalledWith("JKMN-PQRS");
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Copiar",
      "¡Copiado!",
    ]);
    await act(async () => vi.advanceTimersByTime(1999));
    expect(screen.getByText("¡Copiado!")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.queryByText("¡Copiado!")).not.toBeInTheDocument();
  });

  it("si el portapapeles se niega, el botón no cambia", async () => {
    escribir.mockImplementation(() => Promise.reject(new Error("no")));
    render(<MiDispositivo />);
    await screen.findByText("ABCD-EFGH", {}, { timeout: 5000 });
    await act(async () => {
      fireEvent.click(screen.getAllByRole("button", { name: "Copiar" })[0]);
    });
    expect(screen.queryByText("¡Copiado!")).not.toBeInTheDocument();
  });
});

describe("Mi dispositivo sin códigos", () => {
  it("si no se pueden leer lo dice en lugar de «Cargando…», y «Reintentar» los lee", async () => {
    puente.comandos.set("plugin:store|get", () => {
      throw "el almacén no responde";
    });
    render(<MiDispositivo />);
    expect(await screen.findByText(ERROR_CODIGOS, {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.queryByText("Cargando…")).toBeNull();
    puente.comandos.delete("plugin:store|get");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Reintentar" }));
    });
    expect(await screen.findByText("ABCD-EFGH", {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.queryByText(ERROR_CODIGOS)).toBeNull();
  }, 20_000);
});
