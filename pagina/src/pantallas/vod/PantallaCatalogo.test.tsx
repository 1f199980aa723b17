import { configure, fireEvent, getDefaultNormalizer, render, screen } from "@testing-library/react";
import type { CargadorCatalogo, EstadoCargador } from "../../datos/catalogo";
import type { DetalleSerie, Pelicula, Serie } from "../../datos/tipos";
import { PantallaPeliculas, PantallaSeries } from "./PantallaCatalogo";
import { ConNavegador, navegadorFalso } from "./prueba-navegador";

// Two shared cores: answers may take longer than the default second.
configure({ asyncUtilTimeout: 10_000 });
vi.setConfig({ testTimeout: 20_000 });

const serie = (id: string, nombre: string): Serie => ({
  id,
  nombre,
  poster: null,
  categoriaId: "c1",
  plot: "",
  tmdbId: null,
});

function cargador(cambio: Partial<EstadoCargador>, detalle?: (s: Serie) => Promise<DetalleSerie>) {
  const vacio = { items: [], nombresCategorias: {}, cargando: false, cargado: true, error: null };
  const estado: EstadoCargador = {
    credenciales: null,
    disponible: true,
    peliculas: vacio,
    series: vacio,
    ...cambio,
  };
  return {
    suscribir: () => () => {},
    obtenerInstantanea: () => estado,
    obtenerDetalleSerie: detalle ?? (async () => Promise.reject(new Error(""))),
  } as unknown as CargadorCatalogo;
}

const series = {
  items: [serie("5", "Mundo en temporadas"), serie("6", "Mundo vacío")],
  nombresCategorias: { c1: "Dramas" },
  cargando: false,
  cargado: true,
  error: null,
};

describe("secciones de películas y series", () => {
  it.each([
    ["cargando", { peliculas: { ...series, items: [], cargando: true } }, "Cargando películas…"],
    [
      "error del catálogo",
      { peliculas: { ...series, items: [], error: "El panel no responde." } },
      "El panel no responde.",
    ],
  ])("películas: %s", (_d, cambio, texto) => {
    const nav = navegadorFalso({ catalogo: cargador(cambio as Partial<EstadoCargador>) });
    render(
      <ConNavegador nav={nav}>
        <PantallaPeliculas />
      </ConNavegador>,
    );
    expect(screen.getByText(texto)).toBeInTheDocument();
  });

  it("el filtro sin coincidencias repite el término tal cual y elegir una serie la abre", () => {
    const nav = navegadorFalso({ seccion: "series", catalogo: cargador({ series }) });
    render(
      <ConNavegador nav={nav}>
        <PantallaSeries />
      </ConNavegador>,
    );
    expect(nav.fijarCategoria).toHaveBeenCalledWith("series", "c1");
    const campo = screen.getByPlaceholderText("Buscar serie…");
    fireEvent.change(campo, { target: { value: "  Nada  " } });
    const tal = { normalizer: getDefaultNormalizer({ trim: false, collapseWhitespace: false }) };
    expect(screen.getByText("Ninguna serie coincide con «  Nada  ».", tal)).toBeInTheDocument();
    fireEvent.change(campo, { target: { value: "VACÍO" } });
    fireEvent.click(screen.getByRole("button", { name: /Mundo vacío/ }));
    expect(nav.elegirSerie).toHaveBeenCalledWith(expect.objectContaining({ id: "6" }));
  });

  it.each([
    [
      "temporadas 1, 2 y 10 en orden, la primera elegida",
      [1, 2, 10],
      ["Temporada 1", "Temporada 2", "Temporada 10"],
    ],
    ["una sola temporada no muestra botones", [3], []],
  ])("serie abierta: %s", async (_d, numeros, botones) => {
    const abierta = {
      ...serie("5", "Mundo"),
      nombreMostrado: "Mundo",
      oculta: false,
      plot: "Trama.",
    };
    const detalle: DetalleSerie = {
      ...abierta,
      temporadas: numeros.map((n) => ({
        numero: n,
        nombre: `Temporada ${n}`,
        episodios: [{ id: `e${n}`, numero: 1, titulo: `Capítulo de la ${n}`, extension: "mp4" }],
      })),
    };
    const nav = navegadorFalso({
      seccion: "series",
      serieAbierta: abierta,
      catalogo: cargador({ series }, async () => detalle),
    });
    render(
      <ConNavegador nav={nav}>
        <PantallaSeries />
      </ConNavegador>,
    );
    expect(await screen.findByText("Trama.")).toBeInTheDocument();
    expect(
      screen.queryAllByRole("button", { name: /^Temporada/ }).map((b) => b.textContent),
    ).toEqual(botones);
    fireEvent.click(
      screen.getByRole("button", { name: new RegExp(`Capítulo de la ${numeros[0]}$`) }),
    );
    expect(nav.elegirEpisodio).toHaveBeenCalledWith(detalle.temporadas[0]!.episodios[0]);
    fireEvent.click(screen.getByRole("button", { name: "← Volver" }));
    expect(nav.cerrarSerie).toHaveBeenCalled();
  });

  it("temporadas cuya clave no es un número se abren cada una con sus episodios", async () => {
    const abierta = { ...serie("5", "Mundo"), nombreMostrado: "Mundo", oculta: false };
    const temporada = (nombre: string, n: number) => ({
      numero: NaN,
      nombre: `Temporada ${nombre}`,
      episodios: [{ id: `e${n}`, numero: 1, titulo: `Capítulo ${nombre}`, extension: "mp4" }],
    });
    const detalle: DetalleSerie = {
      ...abierta,
      temporadas: [temporada("Especiales", 1), temporada("S1", 2), temporada("S2", 3)],
    };
    const nav = navegadorFalso({
      seccion: "series",
      serieAbierta: abierta,
      catalogo: cargador({ series }, async () => detalle),
    });
    render(
      <ConNavegador nav={nav}>
        <PantallaSeries />
      </ConNavegador>,
    );
    expect(await screen.findByText("Capítulo Especiales")).toBeInTheDocument();
    for (const nombre of ["S2", "S1", "Especiales"]) {
      fireEvent.click(screen.getByRole("button", { name: `Temporada ${nombre}` }));
      expect(screen.getByRole("button", { name: `Temporada ${nombre}` })).toHaveAttribute(
        "aria-pressed",
        "true",
      );
      expect(screen.getAllByText(/^Capítulo /).map((e) => e.textContent)).toEqual([
        `Capítulo ${nombre}`,
      ]);
    }
  });

  it("una serie que no carga muestra su error y «← Volver» sigue", async () => {
    const abierta = { ...serie("6", "Mundo"), nombreMostrado: "Mundo", oculta: false };
    const nav = navegadorFalso({
      seccion: "series",
      serieAbierta: abierta,
      catalogo: cargador({ series }, () => Promise.reject("")),
    });
    render(
      <ConNavegador nav={nav}>
        <PantallaSeries />
      </ConNavegador>,
    );
    expect(await screen.findByText("No se ha podido cargar la serie.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "← Volver" }));
    expect(nav.cerrarSerie).toHaveBeenCalled();
  });

  it.each([
    ["en la primera página", 7],
    ["más allá de las primeras 60 tarjetas", 130],
  ])(
    "la película elegida %s vuelve a estar dibujada y con el foco al cerrar el reproductor",
    (_d, n) => {
      const pelicula = (i: number): Pelicula => ({
        id: String(1000 + i),
        nombre: `Película ${i}`,
        poster: null,
        categoriaId: "c1",
        extension: "mp4",
      });
      const peliculas = {
        ...series,
        items: Array.from({ length: 150 }, (_, i) => pelicula(i)),
      };
      const nav = navegadorFalso({
        categorias: { canales: null, peliculas: "c1", series: null },
        catalogo: cargador({ peliculas }),
      });
      const pantalla = () => (
        <ConNavegador nav={nav}>
          <PantallaPeliculas />
        </ConNavegador>
      );
      // Found with the grid's own filter, chosen; the player then replaces the screen.
      const { unmount } = render(pantalla());
      fireEvent.change(screen.getByPlaceholderText("Buscar película…"), {
        target: { value: `Película ${n}` },
      });
      fireEvent.click(screen.getByRole("button", { name: new RegExp(`Película ${n}$`) }));
      expect(nav.elegirPelicula).toHaveBeenCalledWith(
        expect.objectContaining({ id: String(1000 + n) }),
      );
      unmount();

      render(pantalla());
      const tarjeta = screen.getByRole("button", { name: new RegExp(`Película ${n}$`) });
      expect(tarjeta).toHaveFocus();
    },
  );
});
