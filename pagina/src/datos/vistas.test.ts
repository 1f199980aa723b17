import { configPorDefecto, type Canal, type ConfigLista, type Pelicula } from "./tipos";
import {
  agruparCanales,
  categoriaRecientes,
  categoriasCatalogo,
  vistaCanales,
  vistaCatalogo,
} from "./vistas";

const canal = (id: string, grupo: string, url = `http://s/live/${id}.ts`): Canal => ({
  id,
  nombre: `N${id}`,
  logo: null,
  grupo,
  url,
});
const cfg = (parcial: Partial<ConfigLista> = {}): ConfigLista => ({
  ...configPorDefecto(),
  ...parcial,
});

const canales = [
  canal("1", "Noticias"),
  canal("2", "Deportes"),
  canal("3", "Noticias"),
  canal("4", "Cine"),
  canal("p", "Cine", "http://s/movie/p.mp4"),
  canal("5", "Deportes"),
];

const claves = (gs: { clave: string }[]) => gs.map((g) => g.clave);
const ids = (cs: { id: string }[]) => cs.map((c) => c.id);

describe("vista de canales", () => {
  it("nombres, movimientos, favoritos y ocultos; sin películas", () => {
    const c = cfg({
      nombresCanales: { "1": "Uno" },
      grupoDeCanal: { "2": "Mío" },
      nombresGrupos: { Mío: "Lo mío", Noticias: "Info" },
      favoritos: ["3"],
      canalesOcultos: ["4"],
    });
    const vista = vistaCanales(canales, c, false);
    expect(ids(vista)).toEqual(["1", "2", "3", "5"]);
    expect(vista[0]).toMatchObject({
      nombreMostrado: "Uno",
      grupoClave: "Noticias",
      grupoMostrado: "Info",
      favorito: false,
    });
    expect(vista[1]).toMatchObject({ grupoClave: "Mío", grupoMostrado: "Lo mío" });
    expect(vista[2].favorito).toBe(true);
    expect(vistaCanales(canales, c, true).find((x) => x.id === "4")?.oculto).toBe(true);
  });

  it("orden del usuario primero y luego por primera aparición", () => {
    const vista = vistaCanales(canales, cfg(), false);
    expect(claves(agruparCanales(vista, cfg({ ordenGrupos: ["Cine", "Fantasma"] }), true))).toEqual(
      ["Cine", "Noticias", "Deportes"],
    );
  });

  it("un canal movido a una categoría nueva la crea donde aparece por primera vez", () => {
    const c = cfg({ grupoDeCanal: { "3": "Nueva" }, ordenGrupos: ["Cine"] });
    const grupos = agruparCanales(vistaCanales(canales, c, false), c, false);
    expect(claves(grupos)).toEqual(["Cine", "Noticias", "Deportes", "Nueva"]);
  });
});

describe("películas y series", () => {
  const peli = (id: string, categoriaId: string): Pelicula => ({
    id,
    nombre: `P${id}`,
    poster: null,
    categoriaId,
    extension: "mp4",
  });
  const pelis = [peli("1", "10"), peli("2", "20"), peli("3", "10"), peli("4", "30")];
  const nombres = { "10": "Acción", "20": "Comedia", "30": "Drama" };

  it("oculta películas y categorías y aplica los nombres del usuario", () => {
    const c = cfg({
      peliculasOcultas: ["3"],
      nombresPeliculas: { "1": "Mía" },
      categoriasVodOcultas: ["20"],
      nombresCategoriasVod: { "30": "Dramas" },
    });
    const vista = vistaCatalogo(pelis, "peliculas", c, false);
    expect(vista.map((p) => p.nombreMostrado)).toEqual(["Mía", "P2", "P4"]);
    const cats = categoriasCatalogo(vista, nombres, "peliculas", c, false);
    expect(cats.map((x) => [x.clave, x.nombreMostrado, ids(x.items)])).toEqual([
      ["10", "Acción", ["1"]],
      ["30", "Dramas", ["4"]],
    ]);
    const todas = categoriasCatalogo(
      vistaCatalogo(pelis, "peliculas", c, true),
      nombres,
      "peliculas",
      c,
      true,
    );
    expect(todas.map((x) => [x.clave, x.oculta, x.items.length])).toEqual([
      ["10", false, 2],
      ["20", true, 1],
      ["30", false, 1],
    ]);
  });

  it("vistas hace poco en orden de recientes, sin las que ya no están", () => {
    const c = cfg({ peliculasRecientes: ["4", "9", "1"] });
    expect(ids(categoriaRecientes(pelis, "peliculas", c)!.items)).toEqual(["4", "1"]);
    expect(categoriaRecientes(pelis, "peliculas", cfg({ peliculasRecientes: ["9"] }))).toBeNull();
    expect(categoriaRecientes(pelis, "series", c)).toBeNull();
  });
});
