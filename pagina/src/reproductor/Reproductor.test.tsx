// The frame's own rules in the DOM: idle hiding and the back step. Media does not play
// here, so a film request only gets as far as its element.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { vi } from "vitest";
import { atras, registrar, vaciarPilaAtras } from "../navegacion/atras";
import { sustituirPuente } from "../plataforma";
import { emitirCallbackLocal } from "../plataforma/puente";
import { TEXTOS } from "./reglas";
import { olvidarDireccionProxy } from "./proxy";
import { Reproductor } from "./Reproductor";

const pelicula = {
  tipo: "vod" as const,
  canal: { id: "vod-1", nombre: "Película", logo: null, grupo: "Cine", url: "http://o/m/1.mp4" },
};

function dibujar() {
  const props = {
    reproduccion: pelicula,
    alCerrar: vi.fn(),
    pantallaCompleta: false,
    alternarPantallaCompleta: vi.fn(),
  };
  const r = render(<Reproductor {...props} />);
  const controles = () => r.container.querySelector(".rp-marco")!.getAttribute("data-controles");
  return { ...r, props, controles };
}

beforeEach(() => {
  vaciarPilaAtras();
  olvidarDireccionProxy();
  sustituirPuente(async (n) => {
    if (n === "obtener_puerto_proxy") return [1, "t".repeat(32)];
    throw "sin almacén";
  });
  // jsdom has no media: the element stays paused unless told otherwise.
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  sustituirPuente(null);
});

it("sin petición invita a elegir algo", () => {
  render(
    <Reproductor
      reproduccion={null}
      alCerrar={() => {}}
      pantallaCompleta={false}
      alternarPantallaCompleta={() => {}}
    />,
  );
  expect(screen.getByText("Selecciona algo para empezar a reproducir.")).toBeInTheDocument();
});

it("la barra de título muestra nombre y categoría, y «Cerrar ✕» cierra", () => {
  const { props } = dibujar();
  expect(screen.getByText("Película")).toBeInTheDocument();
  expect(screen.getByText("· Cine")).toBeInTheDocument();
  fireEvent.click(screen.getByRole("button", { name: "Cerrar ✕" }));
  expect(props.alCerrar).toHaveBeenCalledOnce();
});

it("Escape oculta primero los controles y el siguiente llega a los pasos de debajo", () => {
  const debajo = vi.fn();
  registrar(debajo);
  const { controles } = dibujar();
  expect(controles()).toBe("si");
  fireEvent.keyDown(window, { key: "Escape" });
  act(() => void atras());
  expect(controles()).toBe("no");
  expect(debajo).not.toHaveBeenCalled();
  fireEvent.keyDown(window, { key: "Escape" });
  act(() => void atras());
  expect(debajo).toHaveBeenCalledOnce();
  // Any other key shows them again.
  fireEvent.keyDown(window, { key: "ArrowDown" });
  expect(controles()).toBe("si");
});

it("los controles se ocultan a los 4 s de la última actividad mientras se reproduce", () => {
  vi.useFakeTimers();
  const { container, controles } = dibujar();
  const video = container.querySelector("video")!;
  Object.defineProperty(video, "paused", { configurable: true, value: false });
  act(() => {
    video.dispatchEvent(new Event("play"));
    video.dispatchEvent(new Event("playing"));
  });
  act(() => void vi.advanceTimersByTime(3000));
  fireEvent.mouseMove(window);
  act(() => void vi.advanceTimersByTime(3500));
  expect(controles()).toBe("si");
  act(() => void vi.advanceTimersByTime(600));
  expect(controles()).toBe("no");
  // Paused: they come back and stay.
  Object.defineProperty(video, "paused", { configurable: true, value: true });
  act(() => void video.dispatchEvent(new Event("pause")));
  fireEvent.pointerDown(window);
  act(() => void vi.advanceTimersByTime(10_000));
  expect(controles()).toBe("si");
});

it("el velo de imagen congelada se va en cuanto la imagen vuelve a moverse", () => {
  vi.useFakeTimers();
  let posicion = 12;
  vi.spyOn(HTMLMediaElement.prototype, "paused", "get").mockReturnValue(false);
  vi.spyOn(HTMLMediaElement.prototype, "currentTime", "get").mockImplementation(() => posicion);
  vi.spyOn(HTMLMediaElement.prototype, "buffered", "get").mockImplementation(
    () => ({ length: 1, start: () => 0, end: () => posicion + 5 }) as unknown as TimeRanges,
  );
  dibujar();
  const velo = () => screen.queryByText(TEXTOS.congelado);
  // Frozen 8 s: the engine starts again; frozen 8 s more: the veil.
  for (let s = 0; s < 20 && !velo(); s++) act(() => void vi.advanceTimersByTime(1000));
  expect(velo()).toBeInTheDocument();
  // A few seconds still frozen keep it.
  act(() => void vi.advanceTimersByTime(3000));
  expect(velo()).toBeInTheDocument();
  posicion += 0.5;
  act(() => void vi.advanceTimersByTime(1000));
  expect(velo()).toBeNull();
});

it("el anillo de carga sale tras un segundo cargando y se va con «playing»", () => {
  vi.useFakeTimers();
  const { container } = dibujar();
  const anillo = () => screen.queryByRole("status", { name: "Cargando" });
  act(() => void vi.advanceTimersByTime(900));
  expect(anillo()).toBeNull();
  act(() => void vi.advanceTimersByTime(200));
  expect(anillo()).toBeInTheDocument();
  act(() => void container.querySelector("video")!.dispatchEvent(new Event("playing")));
  expect(anillo()).toBeNull();
});

describe("pantalla completa rechazada por la plataforma", () => {
  function conPuenteVentana() {
    const ordenes: unknown[] = [];
    const handlers: number[] = [];
    sustituirPuente(async (n, args = {}) => {
      if (n === "obtener_puerto_proxy") return [1, "t".repeat(32)];
      if (n === "ventana_pantalla_completa") return void ordenes.push(args.activa);
      if (n === "plugin:event|listen" && args.event === "ventana://pantalla-completa")
        return handlers.push(args.handler as number);
      if (n === "plugin:event|unlisten") return null;
      throw "sin almacén";
    });
    // jsdom has no element full screen: every request is refused, as after a late key.
    Object.defineProperty(HTMLElement.prototype, "requestFullscreen", {
      configurable: true,
      value: () => Promise.reject(new TypeError("sin activación")),
    });
    return { ordenes, handlers };
  }
  afterEach(() => {
    delete (HTMLElement.prototype as Partial<HTMLElement>).requestFullscreen;
  });

  it("pide la ventana a pantalla completa y la devuelve al salir", async () => {
    const { ordenes } = conPuenteVentana();
    const { props, rerender } = dibujar();
    await act(async () => rerender(<Reproductor {...props} pantallaCompleta={true} />));
    expect(ordenes).toEqual([true]);
    await act(async () => rerender(<Reproductor {...props} pantallaCompleta={false} />));
    expect(ordenes).toEqual([true, false]);
    expect(props.alternarPantallaCompleta).not.toHaveBeenCalled();
  });

  it("Escape sale como de la pantalla completa del elemento", async () => {
    conPuenteVentana();
    const { props, rerender } = dibujar();
    await act(async () => rerender(<Reproductor {...props} pantallaCompleta={true} />));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(props.alternarPantallaCompleta).toHaveBeenCalledOnce();
  });

  it("con una capa sobre la imagen (la superposición), Escape es para ella y no sale", async () => {
    conPuenteVentana();
    const capa = vi.fn();
    registrar(capa, true);
    const { props, rerender } = dibujar();
    await act(async () => rerender(<Reproductor {...props} pantallaCompleta={true} />));
    fireEvent.keyDown(window, { key: "Escape" });
    act(() => void atras());
    expect(capa).toHaveBeenCalledOnce();
    expect(props.alternarPantallaCompleta).not.toHaveBeenCalled();
  });

  it("si el gestor de ventanas la saca, la página sale también y no repite la orden", async () => {
    const { ordenes, handlers } = conPuenteVentana();
    const { props, rerender } = dibujar();
    await act(async () => rerender(<Reproductor {...props} pantallaCompleta={true} />));
    expect(handlers).toHaveLength(1);
    act(() =>
      emitirCallbackLocal(handlers[0], {
        event: "ventana://pantalla-completa",
        payload: { activa: false },
      }),
    );
    expect(props.alternarPantallaCompleta).toHaveBeenCalledOnce();
    await act(async () => rerender(<Reproductor {...props} pantallaCompleta={false} />));
    expect(ordenes).toEqual([true]);
  });
});
