import { configure, act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { RejillaPosters } from "./RejillaPosters";
import { TarjetaPoster } from "./TarjetaPoster";

// Two shared cores: answers may take longer than the default second.
configure({ asyncUtilTimeout: 10_000 });

vi.mock("../../datos/caratulas", () => ({
  posterEnCache: (id: number | null) =>
    id === 7 ? "https://tmdb.example/cacheado.png" : undefined,
  posterDeSerie: vi.fn(async (id: number | null) =>
    id === 2 ? "https://tmdb.example/2.png" : null,
  ),
}));

// jsdom has no layout: the observer is driven by hand.
let avisar: ((visible: boolean) => void) | null = null;
class ObservadorFalso {
  constructor(private cb: IntersectionObserverCallback) {}
  observe() {
    avisar = (v) => this.cb([{ isIntersecting: v } as IntersectionObserverEntry], this as never);
  }
  disconnect() {}
}
beforeEach(() => {
  avisar = null;
  vi.stubGlobal("IntersectionObserver", ObservadorFalso);
});

const numeros = (n: number) => Array.from({ length: n }, (_, i) => String(i + 1));

function Rejilla({ items }: { items: string[] }) {
  return <RejillaPosters items={items} clave={(i) => i} tarjeta={(i) => <span>{i}</span>} />;
}

describe("RejillaPosters", () => {
  it("muestra 60, carga 60 más cada vez que la marca se acerca y vuelve a 60 con otros elementos", () => {
    const items = numeros(150);
    const { container, rerender } = render(<Rejilla items={items} />);
    const celdas = () => container.querySelectorAll(".rejilla-celda").length;
    expect(celdas()).toBe(60);
    act(() => avisar!(false));
    expect(celdas()).toBe(60);
    act(() => avisar!(true));
    expect(celdas()).toBe(120);
    act(() => avisar!(true));
    expect(celdas()).toBe(150);
    expect(container.querySelector(".rejilla-marca")).toBeNull();
    rerender(<Rejilla items={items.slice(1)} />);
    expect(celdas()).toBe(60);
  });
});

describe("TarjetaPoster", () => {
  it.each([
    ["póster del panel roto y sin TMDB: la inicial", "https://p/roto.png", null, "Ártico", "Á"],
    ["póster del panel roto, TMDB sin póster: la inicial", "https://p/roto.png", 3, "serie", "S"],
    [
      "póster del panel roto, TMDB con póster: el de TMDB",
      "https://p/roto.png",
      2,
      "x",
      "https://tmdb.example/2.png",
    ],
    ["sin póster ni título: «?»", null, null, "  ", "?"],
  ])("%s", async (_d, poster, tmdbId, titulo, esperado) => {
    const { container } = render(
      <TarjetaPoster titulo={titulo} poster={poster} tmdbId={tmdbId} alElegir={() => {}} />,
    );
    const img = container.querySelector("img");
    if (img) fireEvent.error(img);
    if (esperado.startsWith("https://"))
      await waitFor(() => expect(container.querySelector("img")).toHaveAttribute("src", esperado));
    else {
      expect(await screen.findByText(esperado)).toHaveClass("tarjeta-poster-inicial");
      expect(container.querySelector("img")).toBeNull();
    }
  });

  it("un póster de TMDB en caché va primero y, si falla, se abandona", async () => {
    const { container } = render(
      <TarjetaPoster titulo="Zeta" poster="https://p/panel.png" tmdbId={7} alElegir={() => {}} />,
    );
    const img = container.querySelector("img")!;
    expect(img).toHaveAttribute("src", "https://tmdb.example/cacheado.png");
    fireEvent.error(img);
    expect(await screen.findByText("Z")).toBeInTheDocument();
  });
});
