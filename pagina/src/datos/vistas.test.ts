import {
  crearCategoriaPropia,
  fijarCanalesCategoriaPropia,
  renombrarCategoriaPropia,
} from "./configuracion";
import { configPorDefecto, type Canal, type ConfigLista, type Pelicula } from "./tipos";
import {
  agruparCanales,
  categoriaRecientes,
  categoriasCatalogo,
  categoriasEnVivo,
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

describe("categorías de En Vivo", () => {
  it("recientes, favoritos, propias y después las categorías", () => {
    const c = cfg({
      canalesRecientes: ["5", "desaparecido", "1"],
      favoritos: ["5", "3"],
      misCategorias: { Vacía: ["desaparecido"], Mía: ["4", "1"] },
    });
    const cats = categoriasEnVivo(canales, c);
    expect(cats.map((g) => [g.clave, g.nombreMostrado, ids(g.canales)])).toEqual([
      ["__recientes__", "🕒 Vistos hace poco", ["5", "1"]],
      ["__favoritos__", "★ Favoritos", ["3", "5"]],
      ["__propia__:Mía", "Mía", ["1", "4"]],
      ["Noticias", "Noticias", ["1", "3"]],
      ["Deportes", "Deportes", ["2", "5"]],
      ["Cine", "Cine", ["4"]],
    ]);
  });

  it("las propias salen en orden de creación aunque su nombre sea un número", () => {
    let c = cfg();
    for (const [nombre, ids] of [
      ["Deportes", ["2"]],
      ["2024", ["1"]],
      ["Zeta", ["3"]],
    ] as const)
      c = fijarCanalesCategoriaPropia(crearCategoriaPropia(c, nombre), nombre, ids);
    c = renombrarCategoriaPropia(c, "Deportes", "7");
    const propias = claves(categoriasEnVivo(canales, c)).filter((k) => k.startsWith("__propia__:"));
    expect(propias).toEqual(["__propia__:2024", "__propia__:Zeta", "__propia__:7"]);
  });

  it("un favorito en una categoría oculta no sale ni en Favoritos ni en su categoría", () => {
    const c = cfg({ favoritos: ["4"], gruposOcultos: ["Cine"], misCategorias: { Mía: ["4"] } });
    expect(claves(categoriasEnVivo(canales, c))).toEqual(["Noticias", "Deportes"]);
  });

  it("con todas las categorías ocultas no queda nada", () => {
    const c = cfg({
      gruposOcultos: ["Noticias", "Deportes", "Cine"],
      favoritos: ["1"],
      canalesRecientes: ["2"],
    });
    expect(categoriasEnVivo(canales, c)).toEqual([]);
  });

  it("dos canales con la misma dirección comparten id y salen los dos", () => {
    const doble = [canal("x", "A"), { ...canal("x", "B"), nombre: "Otro" }];
    const cats = categoriasEnVivo(doble, cfg({ favoritos: ["x"], canalesRecientes: ["x"] }));
    expect(cats.map((g) => g.canales.length)).toEqual([2, 2, 1, 1]);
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
