import { act, fireEvent, render, screen } from "@testing-library/react";
import { ColumnaCategorias, EVENTO_ENFOCAR_ACTIVA, SIN_CATEGORIAS } from "./ColumnaCategorias";

const elementos = [
  { clave: "__favoritos__", nombre: "★ Favoritos", cantidad: 2 },
  { clave: "Noticias", nombre: "Noticias", cantidad: 14 },
];

describe("ColumnaCategorias", () => {
  it("marca solo la fila elegida y pinta la de favoritos con el acento", () => {
    const { container } = render(
      <ColumnaCategorias elementos={elementos} seleccionada="Noticias" alElegir={() => {}} />,
    );
    const activas = container.querySelectorAll('[data-activo="true"]');
    expect(activas).toHaveLength(1);
    expect(activas[0]).toHaveTextContent("Noticias14");
    expect(screen.getByText("★ Favoritos").closest("button")).toHaveClass("favoritos");
    expect(container.firstElementChild).toHaveAttribute("data-columna", "categorias");
  });

  it("elegir una fila entrega su clave", () => {
    const alElegir = vi.fn();
    render(<ColumnaCategorias elementos={elementos} seleccionada={null} alElegir={alElegir} />);
    fireEvent.click(screen.getByText("★ Favoritos"));
    expect(alElegir).toHaveBeenCalledWith("__favoritos__");
  });

  it.each([
    ["sin categorías", [], null, SIN_CATEGORIAS],
    ["con error del catálogo", elementos, "No se ha podido cargar.", "No se ha podido cargar."],
  ])("%s muestra el texto en lugar de las filas", (_c, els, error, texto) => {
    render(
      <ColumnaCategorias
        elementos={els}
        seleccionada={null}
        alElegir={() => {}}
        error={error}
        cabecera={<select aria-label="Lista" />}
      />,
    );
    expect(screen.getByText(texto)).toBeInTheDocument();
    expect(screen.queryAllByRole("button")).toHaveLength(0);
    expect(screen.getByLabelText("Lista")).toBeInTheDocument();
  });
});

describe("ColumnaCategorias con miles de categorías", () => {
  const muchas = Array.from({ length: 10000 }, (_, i) => ({
    clave: `k${i}`,
    nombre: `Categoría ${i}`,
    cantidad: 1,
  }));
  /** The list's height as the platform reports it (jsdom lays nothing out). */
  beforeEach(() =>
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(private avisar: ResizeObserverCallback) {}
        observe(el: Element) {
          const caja = { height: 420, width: 300 } as DOMRectReadOnly;
          this.avisar([{ target: el, contentRect: caja } as ResizeObserverEntry], this);
        }
        unobserve() {}
        disconnect() {}
      },
    ),
  );
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    delete (HTMLElement.prototype as Partial<HTMLElement>).scrollTo;
  });
  /**
   * jsdom has no scrolling: the list's scrollTo just records the offset. The clock stands
   * still, so that a slow machine does not outlast a pending row's claim on the focus.
   */
  const conDesplazamiento = () => {
    vi.useFakeTimers();
    HTMLElement.prototype.scrollTo = function (this: HTMLElement, op?: ScrollToOptions | number) {
      const arriba = typeof op === "object" ? (op.top ?? 0) : 0;
      Object.defineProperty(this, "scrollTop", { value: arriba, configurable: true });
    };
  };
  const fila = (n: number) => screen.getByText(`Categoría ${n}`).closest("button")!;
  const lista = () => document.querySelector(".columna-categorias-filas") as HTMLElement;

  /** Presses a key on the focused element; true when the page's navigator would get it. */
  const pulsarEnFoco = (key: string) => {
    let alNavegador = false;
    const oyente = () => (alNavegador = true);
    window.addEventListener("keydown", oyente);
    fireEvent.keyDown(document.activeElement as Element, { key });
    window.removeEventListener("keydown", oyente);
    return alNavegador;
  };

  it("dibuja solo las filas cercanas a lo visible", () => {
    render(<ColumnaCategorias elementos={muchas} seleccionada={null} alElegir={() => {}} />);
    const filas = document.querySelectorAll(".fila-categoria").length;
    expect(filas).toBeGreaterThan(5);
    expect(filas).toBeLessThan(40);
  });

  it.each([
    ["abajo pasa a la fila siguiente", 3, "ArrowDown", 4, false],
    ["arriba pasa a la fila anterior", 3, "ArrowUp", 2, false],
    ["arriba desde la primera queda para el navegador", 0, "ArrowUp", 0, true],
  ])("%s", (_c, desde, key, hasta, alNavegador) => {
    render(<ColumnaCategorias elementos={muchas} seleccionada={null} alElegir={() => {}} />);
    act(() => fila(desde).focus());
    expect(pulsarEnFoco(key)).toBe(alNavegador);
    expect(document.activeElement).toBe(fila(hasta));
  });

  it("abajo hacia una fila aún sin dibujar desplaza la lista y la enfoca al dibujarse", () => {
    conDesplazamiento();
    render(<ColumnaCategorias elementos={muchas} seleccionada={null} alElegir={() => {}} />);
    const ultima = document.querySelectorAll(".fila-categoria").length - 1;
    act(() => fila(ultima).focus());
    expect(pulsarEnFoco("ArrowDown")).toBe(false);
    expect(lista().scrollTop).toBeGreaterThan(0);
    act(() => void fireEvent.scroll(lista()));
    expect(document.activeElement).toBe(fila(ultima + 1));
  });

  it("la fila elegida lejos se muestra, y pedir el foco de la columna la enfoca", () => {
    conDesplazamiento();
    const { container } = render(
      <ColumnaCategorias elementos={muchas} seleccionada="k5000" alElegir={() => {}} />,
    );
    act(() => void fireEvent.scroll(lista()));
    expect(fila(5000)).toHaveAttribute("data-activo", "true");
    // Scrolled back to the top by hand: the request draws the row again and focuses it.
    lista().scrollTo({ top: 0 });
    act(() => void fireEvent.scroll(lista()));
    expect(screen.queryByText("Categoría 5000")).toBeNull();
    act(() => void container.firstElementChild!.dispatchEvent(new Event(EVENTO_ENFOCAR_ACTIVA)));
    act(() => void fireEvent.scroll(lista()));
    expect(document.activeElement).toBe(fila(5000));
  });
});
