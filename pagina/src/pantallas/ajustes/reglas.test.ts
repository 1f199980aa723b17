import { describe, expect, it } from "vitest";
import type { TipoReciente } from "../../datos/configuracion";
import { configPorDefecto, type Canal, type ConfigLista, type Pelicula } from "../../datos/tipos";
import {
  alternarGrupo,
  baldosas,
  filasCatalogo,
  filasCategorias,
  filasDesplegables,
  filtrarElegibles,
  gruposElegibles,
  normalizarBusqueda,
  politicaActual,
  resumenGrupo,
  seleccionOrdenada,
  textoActualizar,
  textoCanales,
  textoGuardados,
  cuantosMarcados,
  textoMarcados,
  todasOcultas,
} from "./reglas";
import { pasoEnFila } from "./teclas-fila";

const canal = (id: string, grupo: string, nombre = `Canal ${id}`): Canal => ({
  id,
  nombre,
  logo: null,
  grupo,
  url: `http://s/live/${id}.ts`,
});
const cfg = (parcial: Partial<ConfigLista> = {}): ConfigLista => ({
  ...configPorDefecto(),
  ...parcial,
});

const canales = [
  canal("1", "Noticias", "La Uno"),
  canal("2", "Deportes", "Gol"),
  canal("3", "Noticias", "24 Horas"),
  canal("4", "Cine", "Clásicos"),
];

describe("tarjeta de actualizar", () => {
  it.each([
    [undefined, "Vuelve a descargar canales, películas y series del proveedor"],
    ["no es fecha", "Vuelve a descargar canales, películas y series del proveedor"],
    ["", "Vuelve a descargar canales, películas y series del proveedor"],
  ])("sin instante legible (%s) no hay «última vez»", (instante, texto) => {
    expect(textoActualizar(instante)).toBe(texto);
  });

  it("con instante: día, mes abreviado y la hora en dos cifras", () => {
    const local = new Date(2026, 2, 5, 7, 4).toISOString();
    expect(textoActualizar(local)).toMatch(
      /^Vuelve a descargar canales, películas y series del proveedor · última vez: 5 mar\.?,? 07:04$/,
    );
  });

  it.each([
    ["cadaVez", "Cada vez"],
    ["diario", "Cada día"],
    ["cada2Dias", "Cada 2 días"],
    ["manual", "Solo a mano"],
    [undefined, "Cada 2 días"],
    ["semanal", "Cada 2 días"],
  ])("la política %s se muestra como «%s»", (valor, etiqueta) => {
    const c = { refrescoAutomatico: valor } as Pick<ConfigLista, "refrescoAutomatico">;
    expect(politicaActual(c).etiqueta).toBe(etiqueta);
  });
});

describe("cuentas y textos", () => {
  it.each([
    ["solo los que siguen en la lista", ["a", "b", "ya-no-existe"], 2],
    ["ninguno", [], 0],
    ["todos los de fuera", ["x", "y"], 0],
  ])("canales marcados: cuenta %s", (_c, ids, n) => {
    const canales = [{ id: "a" }, { id: "b" }, { id: "c" }];
    expect(cuantosMarcados(new Set(ids), canales)).toBe(n);
  });

  it.each([
    [0, "0 canales", "0 canales marcados"],
    [1, "1 canal", "1 canal marcado"],
    [2, "2 canales", "2 canales marcados"],
  ])("%i", (n, canalesTxt, marcados) => {
    expect(textoCanales(n)).toBe(canalesTxt);
    expect(textoMarcados(n)).toBe(marcados);
  });

  it.each([
    ["canales", { canalesRecientes: [] }, "ninguno"],
    ["canales", { canalesRecientes: ["a", "b", "c"] }, "3 guardados"],
    ["peliculas", { peliculasRecientes: ["x"] }, "1 guardados"],
    ["series", { seriesRecientes: [] }, "ninguno"],
  ] as [TipoReciente, Partial<ConfigLista>, string][])(
    "recientes de %s",
    (tipo, parcial, texto) => {
      expect(textoGuardados(cfg(parcial), tipo)).toBe(texto);
    },
  );

  it("las baldosas de películas y series solo con acceso al panel", () => {
    expect(baldosas(false).map((b) => b.titulo)).toEqual([
      "Mis categorías",
      "Categorías de canales",
      "Canales",
      "Editar lista",
    ]);
    expect(baldosas(true).map((b) => b.seccion)).toEqual([
      "misCategorias",
      "categorias",
      "canales",
      "editar",
      "categoriasVod",
      "categoriasSeries",
    ]);
  });
});

describe("filas de categorías de canales", () => {
  it("todas, ocultas incluidas, en el orden mostrado, con los nombres del usuario", () => {
    const config = cfg({
      gruposOcultos: ["Deportes"],
      canalesOcultos: ["3"],
      nombresGrupos: { Cine: "Películas TV" },
      ordenGrupos: ["Cine"],
      grupoDeCanal: { "2": "Nueva" },
    });
    expect(filasCategorias(canales, config)).toEqual([
      { clave: "Cine", nombre: "Películas TV", cantidad: 1, oculta: false },
      { clave: "Noticias", nombre: "Noticias", cantidad: 2, oculta: false },
      { clave: "Nueva", nombre: "Nueva", cantidad: 1, oculta: false },
    ]);
    expect(filasCategorias(canales, cfg({ gruposOcultos: ["Deportes"] }))[1]).toEqual({
      clave: "Deportes",
      nombre: "Deportes",
      cantidad: 1,
      oculta: true,
    });
  });

  it.each([
    [[], false],
    [[{ oculta: true }], true],
    [[{ oculta: true }, { oculta: false }], false],
  ])("«Ocultar todas» marcada: %j → %s", (filas, esperado) => {
    expect(todasOcultas(filas)).toBe(esperado);
  });
});

describe("filas desplegables", () => {
  it("solo las categorías abiertas muestran sus canales, debajo de su fila", () => {
    const grupos = gruposElegibles(canales, cfg());
    const filas = filasDesplegables(grupos, (k) => k === "Noticias");
    expect(filas.map((f) => (f.tipo === "grupo" ? `[${f.grupo.clave}]` : f.canal.id))).toEqual([
      "[Noticias]",
      "1",
      "3",
      "[Deportes]",
      "[Cine]",
    ]);
  });
});

describe("elegir canales de una categoría propia", () => {
  it("ofrece solo canales visibles de categorías visibles, por orden de aparición", () => {
    const grupos = gruposElegibles(
      canales,
      cfg({ canalesOcultos: ["1"], gruposOcultos: ["Cine"] }),
    );
    expect(grupos.map((g) => [g.clave, g.canales.map((c) => c.id)])).toEqual([
      ["Deportes", ["2"]],
      ["Noticias", ["3"]],
    ]);
  });

  it.each([
    ["", ["Noticias:1,3", "Deportes:2", "Cine:4"]],
    ["  GOL ", ["Deportes:2"]],
    ["noti", ["Noticias:1,3"]],
    ["horas", ["Noticias:3"]],
    ["nada", []],
  ])("buscar «%s»", (termino, esperado) => {
    const grupos = filtrarElegibles(gruposElegibles(canales, cfg()), normalizarBusqueda(termino));
    expect(grupos.map((g) => `${g.clave}:${g.canales.map((c) => c.id).join(",")}`)).toEqual(
      esperado,
    );
  });

  it("«Marcar todos» marca la fila entera y, con todos marcados, «Quitar todos» los quita", () => {
    const [noticias] = gruposElegibles(canales, cfg());
    expect(resumenGrupo(noticias, new Set(["3"]))).toEqual({ marcados: 1, total: 2, todos: false });
    const todos = alternarGrupo(noticias, new Set(["3", "2"]));
    expect([...todos].sort()).toEqual(["1", "2", "3"]);
    expect(resumenGrupo(noticias, todos).todos).toBe(true);
    expect([...alternarGrupo(noticias, todos)]).toEqual(["2"]);
  });

  it("guarda primero el orden que tenía, luego los nuevos en el orden de la lista, sin repetir", () => {
    const orden = canales;
    expect(
      seleccionOrdenada(
        ["4", "desaparecido", "2"],
        new Set(["2", "1", "desaparecido", "3"]),
        orden,
      ),
    ).toEqual(["desaparecido", "2", "1", "3"]);
    expect(seleccionOrdenada([], new Set(), orden)).toEqual([]);
  });
});

describe("filas de categorías de películas", () => {
  const peli = (id: string, categoriaId: string): Pelicula =>
    ({ id, nombre: `P${id}`, categoriaId }) as Pelicula;
  it("por nombre, con ocultas, nombres del usuario y cuentas", () => {
    const items = [peli("1", "10"), peli("2", "20"), peli("3", "10"), peli("4", "30")];
    const nombres = { "10": "Drama", "20": "Acción", "30": "Comedia" };
    const config = cfg({
      categoriasVodOcultas: ["20"],
      peliculasOcultas: ["3"],
      nombresCategoriasVod: { "30": "Risas" },
    });
    expect(filasCatalogo(items, nombres, "peliculas", config)).toEqual([
      { clave: "20", nombre: "Acción", cantidad: 1, oculta: true },
      { clave: "30", nombre: "Risas", cantidad: 1, oculta: false },
      { clave: "10", nombre: "Drama", cantidad: 2, oculta: false },
    ]);
    expect(filasCatalogo([], {}, "series", config)).toEqual([]);
  });
});

describe("izquierda y derecha dentro de una fila", () => {
  const cursor = (inicio: number, fin: number, largo: number) => ({ inicio, fin, largo });
  it.each([
    ["botón: a la derecha", 4, 1, "ArrowRight", null, 2],
    ["botón: a la izquierda", 4, 1, "ArrowLeft", null, 0],
    ["al final de la fila, la tecla sigue su camino", 4, 3, "ArrowRight", null, null],
    ["al principio de la fila, también", 4, 0, "ArrowLeft", null, null],
    ["otra tecla no cuenta", 4, 1, "ArrowDown", null, null],
    ["campo con el cursor al final: sale a la derecha", 4, 2, "ArrowRight", cursor(5, 5, 5), 3],
    ["campo con el cursor en medio: mueve el cursor", 4, 2, "ArrowRight", cursor(2, 2, 5), null],
    [
      "campo con el cursor al principio: sale a la izquierda",
      4,
      2,
      "ArrowLeft",
      cursor(0, 0, 5),
      1,
    ],
    ["campo con texto seleccionado: no sale", 4, 2, "ArrowLeft", cursor(0, 5, 5), null],
    ["campo vacío: sale por los dos lados", 4, 2, "ArrowRight", cursor(0, 0, 0), 3],
    ["lo enfocado no está en la fila", 4, -1, "ArrowRight", null, null],
  ])("%s", (_, n, i, tecla, c, esperado) => {
    expect(pasoEnFila(n, i, tecla, c)).toBe(esperado);
  });
});
