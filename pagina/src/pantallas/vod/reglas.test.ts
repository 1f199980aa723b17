import {
  configPorDefecto,
  type ConfigLista,
  type EstadoCatalogo,
  type Pelicula,
} from "../../datos/tipos";
import {
  cartasVisibles,
  categoriasDeSeccion,
  claveVigente,
  filtrarPorNombre,
  inicialDe,
  prepararVistaDeSeccion,
  vistaDeSeccion,
} from "./reglas";
import { vistaCatalogo } from "../../datos/vistas";

const peli = (id: string, categoriaId: string, nombre = `Película ${id}`): Pelicula => ({
  id,
  nombre,
  poster: null,
  categoriaId,
  extension: "mp4",
});

const catalogo: EstadoCatalogo<Pelicula> = {
  items: [peli("1", "a"), peli("2", "a"), peli("3", "b"), peli("4", "c")],
  nombresCategorias: { a: "Acción", b: "Bélico", c: "Comedia" },
  cargando: false,
  cargado: true,
  error: null,
};

const config = (cambio: Partial<ConfigLista>) => ({ ...configPorDefecto(), ...cambio });

describe("categoriasDeSeccion", () => {
  it("un panel con la categoría «__recientes__» no choca con la de vistas hace poco", () => {
    const propio: EstadoCatalogo<Pelicula> = {
      ...catalogo,
      items: [peli("1", "__recientes__"), peli("2", "a")],
      nombresCategorias: { __recientes__: "Estrenos", a: "Acción" },
    };
    const r = categoriasDeSeccion("peliculas", propio, config({ peliculasRecientes: ["2"] }));
    expect(r.map((c) => [c.nombreMostrado, c.items.map((i) => i.id).join(",")])).toEqual([
      ["🕒 Vistas hace poco", "2"],
      ["Acción", "2"],
      ["Estrenos", "1"],
    ]);
    expect(new Set(r.map((c) => c.clave)).size).toBe(r.length);
    expect(claveVigente(r, r[2]!.clave)).toBe(r[2]!.clave);
  });

  it.each([
    ["sin recientes no hay categoría de recientes", {}, ["a:2", "b:1", "c:1"]],
    [
      "los recientes van primero en su orden, saltando los que ya no están",
      { peliculasRecientes: ["3", "99", "1"] },
      ["__recientes__:3,1", "a:2", "b:1", "c:1"],
    ],
    [
      "un reciente oculto no cuenta y, si era el único, no hay categoría",
      { peliculasRecientes: ["2"], peliculasOcultas: ["2"] },
      ["a:1", "b:1", "c:1"],
    ],
    ["una categoría con todo oculto desaparece", { peliculasOcultas: ["3"] }, ["a:2", "c:1"]],
    [
      "una categoría oculta se va y sus recientes no se muestran",
      { categoriasVodOcultas: ["b"], peliculasRecientes: ["3"] },
      ["a:2", "c:1"],
    ],
  ])("%s", (_d, cambio, esperado) => {
    const r = categoriasDeSeccion("peliculas", catalogo, config(cambio));
    expect(
      r.map(
        (c) =>
          `${c.clave}:${c.clave === "__recientes__" ? c.items.map((i) => i.id).join(",") : c.items.length}`,
      ),
    ).toEqual(esperado);
  });

  // With 150 000 films a view takes a long task: each opening of the section must not make
  // it again, and nor must a change of the configuration that the section does not read.
  it.each<[string, Partial<ConfigLista>, boolean]>([
    ["la misma configuración", {}, true],
    ["otro favorito de canales", { favoritos: ["x"] }, true],
    ["otra serie oculta", { seriesOcultas: ["x"] }, true],
    ["otra película oculta", { peliculasOcultas: ["1"] }, false],
    ["otro nombre de película", { nombresPeliculas: { "1": "Mía" } }, false],
    ["otra categoría oculta", { categoriasVodOcultas: ["b"] }, false],
    ["otro nombre de categoría", { nombresCategoriasVod: { a: "Mía" } }, false],
    ["otros recientes", { peliculasRecientes: ["1"] }, false],
  ])("con %s, la vista de la sección se reutiliza: %s", (_d, cambio, misma) => {
    const base = config({});
    const antes = categoriasDeSeccion("peliculas", catalogo, base);
    const despues = categoriasDeSeccion("peliculas", catalogo, { ...base, ...cambio });
    expect(despues === antes).toBe(misma);
    if (!misma) expect(despues).not.toEqual(antes);
  });

  it("hecha a trozos para la búsqueda, la vista es la de siempre y la sección la reutiliza", () => {
    const muchas = {
      ...catalogo,
      items: Array.from({ length: 45000 }, (_, i) => peli(String(i), ["a", "b", "c"][i % 3]!)),
    };
    const c = config({ peliculasOcultas: ["7", "20000"], nombresPeliculas: { "40000": "Mía" } });
    const pasos = prepararVistaDeSeccion("peliculas", muchas, c);
    let n = 0;
    let r = pasos.next();
    for (; !r.done; r = pasos.next()) n++;
    expect(n).toBeGreaterThan(1);
    expect(r.value).toEqual(vistaCatalogo(muchas.items, "peliculas", c, false));
    expect(vistaDeSeccion("peliculas", muchas, c)).toBe(r.value);
    expect(categoriasDeSeccion("peliculas", muchas, c).map((x) => x.items.length)).toEqual([
      15000, 14999, 14999,
    ]);
  });

  it("la vista de la búsqueda es la de la sección, con los objetos que muestra la rejilla", () => {
    const c = config({ categoriasVodOcultas: ["b"] });
    const vista = vistaDeSeccion("peliculas", catalogo, c);
    // Hidden categories hide nothing from the search.
    expect(vista.map((p) => p.id)).toEqual(["1", "2", "3", "4"]);
    const enRejilla = categoriasDeSeccion("peliculas", catalogo, c).flatMap((x) => x.items);
    const mismos = new Set<unknown>(vista);
    expect(enRejilla.every((p) => mismos.has(p))).toBe(true);
  });

  it("la categoría de recientes se llama «🕒 Vistas hace poco» y usa los nombres del usuario", () => {
    const [r] = categoriasDeSeccion(
      "peliculas",
      catalogo,
      config({ peliculasRecientes: ["4"], nombresPeliculas: { "4": "Mía" } }),
    );
    expect([r!.nombreMostrado, r!.items[0]!.nombreMostrado]).toEqual([
      "🕒 Vistas hace poco",
      "Mía",
    ]);
  });
});

describe("claveVigente", () => {
  const cats = [{ clave: "a" }, { clave: "b" }];
  it.each([
    ["b", "b"],
    [null, "a"],
    ["desaparecida", "a"],
  ])("seleccionada %j → %j", (sel, r) => expect(claveVigente(cats, sel)).toBe(r));
  it("sin categorías no hay ninguna", () => expect(claveVigente([], "a")).toBeNull());
});

describe("filtrarPorNombre", () => {
  const items = ["Ártico", "El ártico 2", "Casa", "ÁRTICO final"].map((n) => ({
    nombreMostrado: n,
  }));
  it.each([
    ["", 4],
    ["   ", 4],
    ["  ÁRT ", 3],
    ["ártico 2", 1],
    ["zzz", 0],
  ])("%j deja %i", (t, n) => expect(filtrarPorNombre(items, t)).toHaveLength(n));

  it("el límite corta en el orden de la lista", () => {
    expect(filtrarPorNombre(items, "árt", 2).map((i) => i.nombreMostrado)).toEqual([
      "Ártico",
      "El ártico 2",
    ]);
  });
});

describe("paginado", () => {
  it.each([
    [0, 1, 0],
    [59, 1, 59],
    [150, 1, 60],
    [150, 2, 120],
    [150, 3, 150],
    [150, 9, 150],
  ])("%i elementos, %i páginas → %i cartas", (total, paginas, n) =>
    expect(cartasVisibles(total, paginas)).toBe(n),
  );
});

describe("inicialDe", () => {
  it.each([
    ["  águila", "Á"],
    ["", "?"],
    ["   ", "?"],
    ["😀 cara", "😀"],
  ])("%j → %j", (t, r) => expect(inicialDe(t)).toBe(r));
});
