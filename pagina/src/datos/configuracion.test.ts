import {
  alternarCategoriaOculta,
  alternarFavorito,
  alternarGrupoOculto,
  borrarCategoriaPropia,
  categoriasPropias,
  completarConfig,
  crearCategoriaPropia,
  fijarCanalesCategoriaPropia,
  moverCanal,
  moverGrupo,
  nombresCategoriasPropias,
  ocultarGrupos,
  podarConfig,
  registrarReciente,
  renombrarCanal,
  renombrarCategoria,
  renombrarCategoriaPropia,
  renombrarGrupo,
  vaciarRecientes,
} from "./configuracion";
import { configPorDefecto, type ConfigLista } from "./tipos";

const cfg = (parcial: Partial<ConfigLista> = {}): ConfigLista => ({
  ...configPorDefecto(),
  ...parcial,
});

const crear = (c: ConfigLista, ...nombres: string[]) => nombres.reduce(crearCategoriaPropia, c);

describe("reglas de configuración", () => {
  it.each<[string, ConfigLista, (c: ConfigLista) => ConfigLista, Partial<ConfigLista>]>([
    [
      "ocultar categoría",
      cfg(),
      (c) => alternarGrupoOculto(c, "Cine"),
      { gruposOcultos: ["Cine"] },
    ],
    [
      "mostrar categoría",
      cfg({ gruposOcultos: ["A", "Cine"] }),
      (c) => alternarGrupoOculto(c, "Cine"),
      { gruposOcultos: ["A"] },
    ],
    [
      "ocultar todas añade las que faltan al final",
      cfg({ gruposOcultos: ["B"] }),
      (c) => ocultarGrupos(c, ["A", "B", "C"], true),
      { gruposOcultos: ["B", "A", "C"] },
    ],
    [
      "mostrar todas",
      cfg({ gruposOcultos: ["B", "X"] }),
      (c) => ocultarGrupos(c, ["A", "B"], false),
      { gruposOcultos: ["X"] },
    ],
    [
      "renombrar categoría",
      cfg(),
      (c) => renombrarGrupo(c, "Cine", "  Películas "),
      { nombresGrupos: { Cine: "Películas" } },
    ],
    [
      "renombrar categoría a su clave borra el nombre",
      cfg({ nombresGrupos: { Cine: "P" } }),
      (c) => renombrarGrupo(c, "Cine", " Cine "),
      { nombresGrupos: {} },
    ],
    [
      "renombrar categoría en blanco borra el nombre",
      cfg({ nombresGrupos: { Cine: "P" } }),
      (c) => renombrarGrupo(c, "Cine", "   "),
      { nombresGrupos: {} },
    ],
    [
      "subir la segunda sin orden previo guarda el orden completo",
      cfg(),
      (c) => moverGrupo(c, ["A", "B", "C"], "B", "arriba"),
      { ordenGrupos: ["B", "A", "C"] },
    ],
    [
      "bajar",
      cfg(),
      (c) => moverGrupo(c, ["A", "B", "C"], "B", "abajo"),
      { ordenGrupos: ["A", "C", "B"] },
    ],
    [
      "subir la primera no cambia nada",
      cfg({ ordenGrupos: ["Z"] }),
      (c) => moverGrupo(c, ["A", "B"], "A", "arriba"),
      { ordenGrupos: ["Z"] },
    ],
    [
      "bajar la última no cambia nada",
      cfg(),
      (c) => moverGrupo(c, ["A", "B"], "B", "abajo"),
      { ordenGrupos: [] },
    ],
    [
      "favorito al final",
      cfg({ favoritos: ["a"] }),
      (c) => alternarFavorito(c, "b"),
      { favoritos: ["a", "b"] },
    ],
    [
      "quitar favorito",
      cfg({ favoritos: ["a", "b"] }),
      (c) => alternarFavorito(c, "a"),
      { favoritos: ["b"] },
    ],
    [
      "renombrar canal",
      cfg(),
      (c) => renombrarCanal(c, "id1", " Uno ", "La 1"),
      { nombresCanales: { id1: "Uno" } },
    ],
    [
      "renombrar canal a su nombre de la lista borra el nombre",
      cfg({ nombresCanales: { id1: "Uno" } }),
      (c) => renombrarCanal(c, "id1", "La 1", "La 1"),
      { nombresCanales: {} },
    ],
    [
      "mover canal a otra categoría",
      cfg(),
      (c) => moverCanal(c, "id1", "Noticias", " Nueva "),
      { grupoDeCanal: { id1: "Nueva" } },
    ],
    [
      "mover canal a su grupo borra el cambio",
      cfg({ grupoDeCanal: { id1: "X" } }),
      (c) => moverCanal(c, "id1", "Noticias", "Noticias"),
      { grupoDeCanal: {} },
    ],
    [
      "ocultar categoría de series",
      cfg(),
      (c) => alternarCategoriaOculta(c, "series", "7"),
      { categoriasSeriesOcultas: ["7"], categoriasVodOcultas: [] },
    ],
    [
      "renombrar categoría de películas con su nombre del panel lo guarda",
      cfg(),
      (c) => renombrarCategoria(c, "peliculas", "7", "Acción"),
      { nombresCategoriasVod: { "7": "Acción" } },
    ],
    [
      "renombrar categoría de películas en blanco lo borra",
      cfg({ nombresCategoriasVod: { "7": "A" } }),
      (c) => renombrarCategoria(c, "peliculas", "7", ""),
      { nombresCategoriasVod: {} },
    ],
    [
      "crear categoría propia al final",
      cfg({ misCategorias: { B: ["x"] } }),
      (c) => crearCategoriaPropia(c, " A "),
      { misCategorias: { B: ["x"], A: [] } },
    ],
    [
      "crear una que ya existe no cambia nada",
      cfg({ misCategorias: { A: ["x"] } }),
      (c) => crearCategoriaPropia(c, "A"),
      { misCategorias: { A: ["x"] } },
    ],
    [
      "renombrar propia: canales con ella y al final",
      cfg({ misCategorias: { A: ["x"], B: [] } }),
      (c) => renombrarCategoriaPropia(c, "A", " C "),
      { misCategorias: { B: [], C: ["x"] } },
    ],
    [
      "renombrar propia a un nombre existente no cambia nada",
      cfg({ misCategorias: { A: ["x"], B: [] } }),
      (c) => renombrarCategoriaPropia(c, "A", "B"),
      { misCategorias: { A: ["x"], B: [] } },
    ],
    [
      "fijar canales sin duplicados",
      cfg({ misCategorias: { A: [] } }),
      (c) => fijarCanalesCategoriaPropia(c, "A", ["x", "y", "x"]),
      { misCategorias: { A: ["x", "y"] } },
    ],
    [
      "abrir un canal lo pone el primero sin repetir",
      cfg({ canalesRecientes: ["a", "b", "c"] }),
      (c) => registrarReciente(c, "canales", "c"),
      { canalesRecientes: ["c", "a", "b"] },
    ],
    [
      "el 21.º reciente echa al más antiguo",
      cfg({ peliculasRecientes: Array.from({ length: 20 }, (_, i) => `p${i}`) }),
      (c) => registrarReciente(c, "peliculas", "nuevo"),
      { peliculasRecientes: ["nuevo", ...Array.from({ length: 19 }, (_, i) => `p${i}`)] },
    ],
    [
      "vaciar series vistas",
      cfg({ seriesRecientes: ["s"], canalesRecientes: ["c"] }),
      (c) => vaciarRecientes(c, "series"),
      { seriesRecientes: [], canalesRecientes: ["c"] },
    ],
  ])("%s", (_, antes, regla, esperado) => {
    const copia = structuredClone(antes);
    const despues = regla(antes);
    expect(despues).toMatchObject(esperado);
    expect(antes).toEqual(copia);
  });

  // Names that look like whole numbers are listed first by JavaScript objects, and a stored
  // file read back goes through JSON.parse, which does the same.
  it.each<[string, (c: ConfigLista) => ConfigLista, string[]]>([
    ["creadas Z, A, M", (c) => crear(c, "Z", "A", "M"), ["Z", "A", "M"]],
    ["Deportes y después 2024", (c) => crear(c, "Deportes", "2024"), ["Deportes", "2024"]],
    [
      "números en orden de creación",
      (c) => crear(c, "10", "2", "Cine", "1"),
      ["10", "2", "Cine", "1"],
    ],
    [
      "renombrar Zeta a 7 la lleva al final",
      (c) => renombrarCategoriaPropia(crear(c, "Zeta", "Alfa"), "Zeta", "7"),
      ["Alfa", "7"],
    ],
    [
      "renombrar 3 a Tres la lleva al final",
      (c) => renombrarCategoriaPropia(crear(c, "3", "Alfa"), "3", "Tres"),
      ["Alfa", "Tres"],
    ],
    [
      "borrar quita solo esa",
      (c) => borrarCategoriaPropia(crear(c, "B", "5", "A"), "5"),
      ["B", "A"],
    ],
    [
      "fijar canales no mueve la categoría",
      (c) => fijarCanalesCategoriaPropia(crear(c, "B", "5"), "B", ["x"]),
      ["B", "5"],
    ],
  ])("orden de las propias: %s, también al releer el archivo", (_, reglas, esperado) => {
    const c = reglas(cfg());
    expect(nombresCategoriasPropias(c)).toEqual(esperado);
    const releida = completarConfig(JSON.parse(JSON.stringify(c)));
    expect(nombresCategoriasPropias(releida)).toEqual(esperado);
  });

  it("propias añadidas por una versión que no guarda el orden van detrás, en orden de miembros", () => {
    const guardada = {
      misCategorias: { Vieja: ["a"], Alfa: [], Nueva: ["b"] },
      ordenMisCategorias: ["Nueva", "Borrada", "Alfa", "Nueva"],
    };
    const c = completarConfig(guardada);
    expect(nombresCategoriasPropias(c)).toEqual(["Nueva", "Alfa", "Vieja"]);
    expect(categoriasPropias(c)).toEqual([
      ["Nueva", ["b"]],
      ["Alfa", []],
      ["Vieja", ["a"]],
    ]);
  });

  it("el archivo guarda misCategorias como siempre, para que una versión anterior lo lea", () => {
    const c = crear(cfg(), "Deportes", "2024");
    expect(JSON.parse(JSON.stringify(c)).misCategorias).toEqual({ Deportes: [], 2024: [] });
  });

  it("sin cambio devuelve el mismo objeto", () => {
    const c = cfg({ nombresGrupos: {} });
    expect(renombrarGrupo(c, "X", "X")).toBe(c);
    expect(crearCategoriaPropia(c, "   ")).toBe(c);
    expect(ocultarGrupos(c, ["A"], false)).toBe(c);
    expect(podarConfig(c, new Set())).toBe(c);
  });

  it("claves como «constructor» o «__proto__» son claves normales", () => {
    let c = renombrarGrupo(cfg(), "constructor", "Ctor");
    c = renombrarGrupo(c, "__proto__", "Proto");
    expect(Object.keys(c.nombresGrupos)).toEqual(["constructor", "__proto__"]);
    expect(Object.getPrototypeOf(c.nombresGrupos)).toBe(Object.prototype);
    expect(renombrarGrupo(cfg(), "toString", "toString").nombresGrupos).toEqual({});
    expect(crearCategoriaPropia(cfg(), "constructor").misCategorias).toEqual({ constructor: [] });
  });
});

describe("podarConfig", () => {
  it("quita ajustes de canales que ya no están y deja el resto", () => {
    const c = cfg({
      canalesOcultos: ["a", "z"],
      favoritos: ["z", "b"],
      nombresCanales: { a: "A", z: "Z" },
      grupoDeCanal: { z: "G", b: "H" },
      misCategorias: { Mia: ["z"] },
      canalesRecientes: ["z"],
      nombresGrupos: { G: "g" },
    });
    expect(podarConfig(c, new Set(["a", "b"]))).toEqual({
      ...c,
      canalesOcultos: ["a"],
      favoritos: ["b"],
      nombresCanales: { a: "A" },
      grupoDeCanal: { b: "H" },
    });
  });
});

describe("completarConfig", () => {
  it("añade los miembros que faltan, conserva los guardados y los desconocidos", () => {
    const c = completarConfig({ favoritos: ["a"], refrescoAutomatico: "diario", futuro: 1 });
    expect(c).toMatchObject({
      favoritos: ["a"],
      refrescoAutomatico: "diario",
      misCategorias: {},
      canalesRecientes: [],
      futuro: 1,
    });
  });

  it.each([
    ["null", null],
    ["lista", []],
  ])("configuración %s: la de por defecto", (_, v) => {
    expect(completarConfig(v)).toEqual(configPorDefecto());
  });

  it("miembros de otro tipo vuelven a su valor por defecto", () => {
    const c = completarConfig({
      favoritos: null,
      nombresGrupos: ["x"],
      misCategorias: { A: ["x", 3], B: "no" },
      refrescoAutomatico: "cadaHora",
      canalesOcultos: ["a", 7],
    });
    expect(c).toMatchObject({
      favoritos: [],
      nombresGrupos: {},
      misCategorias: { A: ["x"] },
      refrescoAutomatico: "cada2Dias",
      canalesOcultos: ["a"],
    });
  });
});
