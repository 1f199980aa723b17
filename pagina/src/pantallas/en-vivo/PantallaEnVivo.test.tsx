import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import type { Mock } from "vitest";
import type { InstantaneaListas } from "../../datos/gestor-listas";
import { reproduccionCanal } from "../../datos/reproducciones";
import {
  configPorDefecto,
  type Canal,
  type CanalMostrado,
  type ConfigLista,
  type Reproduccion,
} from "../../datos/tipos";
import { ContextoNavegador, type Navegador } from "../raiz/contexto";
import { SIN_CANALES_VISTOS, type CanalesVistos } from "./canal-anterior";
import { PULSACION_LARGA_MS } from "./FilaCanal";
import { PantallaEnVivo } from "./PantallaEnVivo";

// 25 channels: 1–20 in "Noticias", 21–25 in "Deportes"; channel 25 alone in "Solo".
const canales: Canal[] = Array.from({ length: 25 }, (_, i) => ({
  id: `c${i + 1}`,
  nombre: `Canal ${i + 1}`,
  logo: null,
  grupo: i < 20 ? "Noticias" : i < 24 ? "Deportes" : "Solo",
  url: `http://panel/live/u/p/${i + 1}.ts`,
}));

interface Espias {
  elegirCanal: Mock<(c: CanalMostrado) => void>;
  elegirCategoria: Mock<(s: string, k: string | null) => void>;
  zapear: Mock<(c: CanalMostrado) => void>;
}

function Banco({
  espias,
  inicial,
  categoria,
  vistos,
}: {
  espias: Espias;
  inicial: { reproduccion: Reproduccion | null; pantallaCompleta: boolean };
  categoria: string;
  vistos: CanalesVistos;
}) {
  const [config, setConfig] = useState<ConfigLista>(configPorDefecto());
  const [reproduccion, setReproduccion] = useState(inicial.reproduccion);
  const [clave, setClave] = useState<string | null>(categoria);
  const listas = {
    cargando: false,
    listaActiva: { canales },
    configActiva: config,
  } as unknown as InstantaneaListas;
  const nav = {
    listas,
    credenciales: null,
    cambiarConfig: (f: (c: ConfigLista) => ConfigLista) => setConfig(f),
    seccion: "canales",
    estrecha: false,
    subVista: "categorias",
    fijarSubVista: () => {},
    categorias: { canales: clave, peliculas: null, series: null },
    elegirCategoria: (s: string, k: string | null) => {
      espias.elegirCategoria(s, k);
      setClave(k);
    },
    fijarCategoria: (s: string, k: string | null) => {
      espias.elegirCategoria(s, k);
      setClave(k);
    },
    reproduccion,
    pantallaCompleta: inicial.pantallaCompleta,
    alternarPantallaCompleta: () => {},
    elegirCanal: (c: CanalMostrado) => espias.elegirCanal(c),
    zapear: (c: CanalMostrado) => {
      espias.zapear(c);
      setReproduccion(reproduccionCanal(c));
    },
    vistos,
  } as unknown as Navegador;
  return (
    <ContextoNavegador.Provider value={nav}>
      <PantallaEnVivo />
    </ContextoNavegador.Provider>
  );
}

function montar(
  opciones: {
    reproduccion?: Reproduccion | null;
    pantallaCompleta?: boolean;
    categoria?: string;
    vistos?: CanalesVistos;
  } = {},
) {
  const espias: Espias = {
    elegirCanal: vi.fn(),
    elegirCategoria: vi.fn(),
    zapear: vi.fn(),
  };
  render(
    <Banco
      espias={espias}
      categoria={opciones.categoria ?? "Noticias"}
      vistos={opciones.vistos ?? SIN_CANALES_VISTOS}
      inicial={{
        reproduccion: opciones.reproduccion ?? null,
        pantallaCompleta: opciones.pantallaCompleta ?? false,
      }}
    />,
  );
  return espias;
}

const vivo = (n: number): Reproduccion => ({ tipo: "vivo", canal: { ...canales[n - 1] } });
const fila = (nombre: string) => screen.getByText(nombre).closest("button") as HTMLButtonElement;
const tecla = (key: string, extra: KeyboardEventInit = {}) =>
  act(() => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, ...extra }));
  });

beforeEach(() => {
  vi.useFakeTimers();
  // The list draws the rows that fit in its height; jsdom lays nothing out.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(2000);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(2000);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("número de canal", () => {
  it.each([
    ["2 y 0 eligen el canal 20 y su categoría", ["2", "0"], "c20", "Noticias"],
    ["21 cae en otra categoría, que se elige", ["2", "1"], "c21", "Deportes"],
    ["0 no hace nada", ["0"], null, null],
    ["un número más allá del último no hace nada", ["9", "9"], null, null],
    ["cinco cifras se quedan en las cuatro últimas", ["9", "0", "0", "2", "2"], "c22", "Deportes"],
  ])("%s", (_c, digitos, id, categoria) => {
    const espias = montar();
    for (const d of digitos) tecla(d);
    expect(screen.getByRole("status", { name: "Número de canal" })).toHaveTextContent(
      digitos.join("").slice(-4),
    );
    act(() => vi.advanceTimersByTime(1199));
    expect(espias.elegirCanal).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("status", { name: "Número de canal" })).toBeNull();
    if (id === null) expect(espias.elegirCanal).not.toHaveBeenCalled();
    else {
      expect(espias.elegirCanal).toHaveBeenCalledWith(expect.objectContaining({ id }));
      expect(espias.elegirCategoria).toHaveBeenLastCalledWith("canales", categoria);
    }
  });

  // Channel 3 of «Noticias» played before channel 21, which plays now in «Deportes».
  const mostrado = (n: number): CanalMostrado => ({
    ...canales[n - 1],
    grupoClave: canales[n - 1].grupo,
    grupoMostrado: canales[n - 1].grupo,
    nombreMostrado: canales[n - 1].nombre,
    oculto: false,
  });
  const antes: CanalesVistos = {
    ultimo: { canal: mostrado(21), categoria: "Deportes" },
    anterior: { canal: mostrado(3), categoria: "Noticias" },
  };
  it.each([
    ["un 0 solo vuelve al canal anterior y elige su categoría", ["0"], antes, "c3", null],
    ["un 0 solo sin canal anterior no pone nada", ["0"], SIN_CANALES_VISTOS, null, null],
    ["00 no es el canal anterior", ["0", "0"], antes, null, null],
    ["0 y 5 son el canal 5", ["0", "5"], antes, null, "c5"],
  ])("%s", (_c, digitos, vistos, anterior, elegido) => {
    const espias = montar({
      reproduccion: vivo(21),
      pantallaCompleta: true,
      categoria: "Deportes",
      vistos,
    });
    for (const d of digitos) tecla(d);
    act(() => vi.advanceTimersByTime(1199));
    expect(espias.zapear).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    if (anterior === null) expect(espias.zapear).not.toHaveBeenCalled();
    else {
      expect(espias.zapear).toHaveBeenCalledWith(expect.objectContaining({ id: anterior }));
      expect(espias.elegirCategoria).toHaveBeenLastCalledWith("canales", "Noticias");
    }
    if (elegido === null) expect(espias.elegirCanal).not.toHaveBeenCalled();
    else expect(espias.elegirCanal).toHaveBeenCalledWith(expect.objectContaining({ id: elegido }));
  });

  it("las cifras escritas en el filtro van al campo y no empiezan un número", () => {
    const espias = montar();
    const campo = screen.getByPlaceholderText("Buscar canal…");
    campo.focus();
    fireEvent.keyDown(campo, { key: "1" });
    fireEvent.change(campo, { target: { value: "1" } });
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.queryByRole("status", { name: "Número de canal" })).toBeNull();
    expect(espias.elegirCanal).not.toHaveBeenCalled();
    expect(screen.getByText("Canal 1")).toBeInTheDocument();
    expect(screen.getByText("Canal 10")).toBeInTheDocument();
    expect(screen.queryByText("Canal 2")).toBeNull();
    fireEvent.change(campo, { target: { value: "zz " } });
    expect(screen.getByText("Ningún canal coincide con «zz ».")).toBeInTheDocument();
    expect(screen.queryByText("Canal 1")).toBeNull();
  });
});

describe("fila de canal", () => {
  // A finger, unlike a mouse, also leaves the row when it lifts, before the click.
  it.each([
    [
      "una pulsación de 900 ms marca favorito y no elige el canal",
      PULSACION_LARGA_MS,
      true,
      "mouse",
    ],
    ["una pulsación más corta elige el canal", PULSACION_LARGA_MS - 1, false, "mouse"],
    ["con el dedo, 900 ms marcan favorito y no eligen el canal", PULSACION_LARGA_MS, true, "touch"],
    ["con el dedo, un toque corto elige el canal", PULSACION_LARGA_MS - 1, false, "touch"],
  ])("%s", (_c, ms, favorito, pointerType) => {
    const espias = montar();
    const b = fila("Canal 3");
    fireEvent.pointerDown(b, { pointerType });
    act(() => vi.advanceTimersByTime(ms));
    fireEvent.pointerUp(b, { pointerType });
    if (pointerType === "touch") fireEvent.pointerLeave(b, { pointerType });
    fireEvent.click(b);
    expect(fila("Canal 3").textContent?.includes("★")).toBe(favorito);
    expect(espias.elegirCanal).toHaveBeenCalledTimes(favorito ? 0 : 1);
    // The next click acts normally.
    fireEvent.click(fila("Canal 3"));
    expect(espias.elegirCanal).toHaveBeenCalledTimes(favorito ? 1 : 2);
  });

  it("la flecha derecha marca y desmarca, y la repetición automática no cuenta", () => {
    montar();
    const b = fila("Canal 4");
    fireEvent.keyDown(b, { key: "ArrowRight" });
    expect(fila("Canal 4")).toHaveTextContent("★");
    fireEvent.keyDown(fila("Canal 4"), { key: "ArrowRight", repeat: true });
    expect(fila("Canal 4")).toHaveTextContent("★");
    fireEvent.keyDown(fila("Canal 4"), { key: "ArrowRight" });
    expect(fila("Canal 4")).not.toHaveTextContent("★");
  });

  it("la fila del canal que suena va marcada y lleva su número", () => {
    montar({ reproduccion: vivo(3) });
    const activas = document.querySelectorAll("[data-canal-activo]");
    expect(activas).toHaveLength(1);
    expect(activas[0]).toHaveTextContent("3Canal 3");
  });
});

describe("flechas entre filas", () => {
  /** The list's height as the platform reports it (jsdom lays nothing out). */
  const altoLista = (alto: number) =>
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(private avisar: ResizeObserverCallback) {}
        observe(el: Element) {
          const caja = { height: alto, width: 300 } as DOMRectReadOnly;
          this.avisar([{ target: el, contentRect: caja } as ResizeObserverEntry], this);
        }
        unobserve() {}
        disconnect() {}
      },
    );
  beforeEach(() => altoLista(2000));
  afterEach(() => vi.unstubAllGlobals());

  /** Presses a key on the focused element; true when the page's navigator would get it. */
  const pulsarEnFoco = (key: string) => {
    let alNavegador = false;
    const oyente = () => (alNavegador = true);
    window.addEventListener("keydown", oyente);
    fireEvent.keyDown(document.activeElement as Element, { key });
    window.removeEventListener("keydown", oyente);
    return alNavegador;
  };

  it.each([
    ["abajo pasa a la fila siguiente", "Canal 3", "ArrowDown", "Canal 4"],
    ["arriba pasa a la fila anterior", "Canal 3", "ArrowUp", "Canal 2"],
  ])("%s sin pasar por el navegador de la página", (_c, desde, key, hasta) => {
    montar();
    act(() => fila(desde).focus());
    expect(pulsarEnFoco(key)).toBe(false);
    expect(document.activeElement).toBe(fila(hasta));
  });

  it.each([
    ["arriba desde la primera (va al filtro)", "Canal 1", "ArrowUp"],
    ["abajo desde la última (vuelve arriba)", "Canal 20", "ArrowDown"],
  ])("%s queda para el navegador de la página", (_c, desde, key) => {
    montar();
    act(() => fila(desde).focus());
    expect(pulsarEnFoco(key)).toBe(true);
    expect(document.activeElement).toBe(fila(desde));
  });

  it.each([
    ["toma el foco cuando la lista llega a ella", 0, "Canal 10"],
    ["ya no lo toma si la lista llega tarde", 2001, "Canal 8"],
  ])("una fila aún sin dibujar %s", (_c, espera, enfocada) => {
    // About 5 rows fit: with 3 more drawn below, rows 1 to 8 exist.
    altoLista(230);
    // jsdom has no scrolling: the list's scrollTo just records the offset.
    HTMLElement.prototype.scrollTo = function (this: HTMLElement, op?: ScrollToOptions | number) {
      const arriba = typeof op === "object" ? (op.top ?? 0) : 0;
      Object.defineProperty(this, "scrollTop", { value: arriba, configurable: true });
    };
    montar();
    expect(screen.queryByText("Canal 9")).toBeNull();
    act(() => fila("Canal 8").focus());
    expect(pulsarEnFoco("ArrowDown")).toBe(false);
    // A second press before the list draws counts from the row on its way.
    expect(pulsarEnFoco("ArrowDown")).toBe(false);
    const lista = document.querySelector(".columna-canales-lista") as HTMLElement;
    expect(lista.scrollTop).toBeGreaterThan(0);
    act(() => vi.advanceTimersByTime(espera));
    fireEvent.scroll(lista);
    expect(screen.getByText("Canal 10")).toBeInTheDocument();
    expect(document.activeElement).toBe(fila(enfocada));
    delete (HTMLElement.prototype as Partial<HTMLElement>).scrollTo;
  });
});

describe("zapping a pantalla completa", () => {
  it.each([
    ["abajo desde el último vuelve al primero", 20, "ArrowDown", "c1"],
    ["arriba desde el primero va al último", 1, "ArrowUp", "c20"],
    ["abajo desde el quinto", 5, "ArrowDown", "c6"],
  ])("%s", (_c, n, key, id) => {
    const espias = montar({ reproduccion: vivo(n), pantallaCompleta: true });
    tecla(key);
    expect(espias.zapear).toHaveBeenCalledWith(
      expect.objectContaining({ id, grupoMostrado: "Noticias" }),
    );
  });

  it("con un solo canal en la categoría las flechas no se toman", () => {
    const espias = montar({ reproduccion: vivo(25), pantallaCompleta: true, categoria: "Solo" });
    tecla("ArrowDown");
    expect(espias.zapear).not.toHaveBeenCalled();
  });

  it("fuera de pantalla completa las flechas no zapean", () => {
    const espias = montar({ reproduccion: vivo(2), pantallaCompleta: false });
    tecla("ArrowDown");
    expect(espias.zapear).not.toHaveBeenCalled();
  });
});
