import type { CanalMostrado, GrupoCanales } from "../../datos/tipos";
import {
  anotarCanal,
  destinoAnterior,
  pideCanalAnterior,
  SIN_CANALES_VISTOS,
  type CanalesVistos,
} from "./canal-anterior";

const canal = (id: string, grupo = "Noticias"): CanalMostrado => ({
  id,
  nombre: id,
  nombreMostrado: id,
  logo: null,
  grupo,
  grupoClave: grupo,
  grupoMostrado: grupo,
  url: `http://x/${id}.ts`,
  oculto: false,
});

/** The pair after starting each [channel, selected category] in turn, as [last, previous]. */
function tras(pasos: [string, string | null][]): [string | null, string | null] {
  let v: CanalesVistos = SIN_CANALES_VISTOS;
  for (const [id, categoria] of pasos) v = anotarCanal(v, canal(id), categoria);
  return [v.ultimo?.canal.id ?? null, v.anterior?.canal.id ?? null];
}

describe("qué canal es el anterior", () => {
  it.each<[string, [string, string | null][], [string | null, string | null]]>([
    ["nada visto", [], [null, null]],
    ["un solo canal no tiene anterior", [["a", "N"]], ["a", null]],
    [
      "dos canales",
      [
        ["a", "N"],
        ["b", "D"],
      ],
      ["b", "a"],
    ],
    [
      "volver al anterior los cambia de sitio",
      [
        ["a", "N"],
        ["b", "D"],
        ["a", "N"],
      ],
      ["a", "b"],
    ],
    [
      "y otra vez vuelve",
      [
        ["a", "N"],
        ["b", "D"],
        ["a", "N"],
        ["b", "D"],
      ],
      ["b", "a"],
    ],
    [
      "el mismo canal otra vez no borra el anterior",
      [
        ["a", "N"],
        ["b", "D"],
        ["b", "D"],
      ],
      ["b", "a"],
    ],
    [
      "el mismo canal desde otra categoría tampoco",
      [
        ["a", "N"],
        ["b", "D"],
        ["b", "★"],
      ],
      ["b", "a"],
    ],
    [
      "tres zapeos: el anterior es el penúltimo",
      [
        ["a", "N"],
        ["b", "N"],
        ["c", "N"],
      ],
      ["c", "b"],
    ],
  ])("%s", (_c, pasos, esperado) => {
    expect(tras(pasos)).toEqual(esperado);
  });

  it("el mismo canal otra vez guarda la categoría desde la que se puso", () => {
    let v = anotarCanal(SIN_CANALES_VISTOS, canal("a"), "N");
    v = anotarCanal(v, canal("a"), "★");
    v = anotarCanal(v, canal("b"), "D");
    expect(v.anterior?.categoria).toBe("★");
  });
});

describe("un 0 solo pide el canal anterior", () => {
  it.each([
    ["0", true],
    ["00", false],
    ["05", false],
    ["10", false],
    ["", false],
  ])("«%s» → %s", (tecleado, pide) => {
    expect(pideCanalAnterior(tecleado)).toBe(pide);
  });
});

describe("dónde está el canal anterior", () => {
  const favoritos: GrupoCanales<CanalMostrado> = {
    clave: "★",
    nombreMostrado: "Favoritos",
    canales: [canal("a")],
  };
  const noticias: GrupoCanales<CanalMostrado> = {
    clave: "N",
    nombreMostrado: "Noticias",
    canales: [canal("x"), canal("a")],
  };
  const deportes: GrupoCanales<CanalMostrado> = {
    clave: "D",
    nombreMostrado: "Deportes",
    canales: [canal("b", "D")],
  };
  const anteriorDesde = (categoria: string | null): CanalesVistos => ({
    ultimo: { canal: canal("b", "D"), categoria: "D" },
    anterior: { canal: canal("a"), categoria },
  });

  it.each<[string, CanalesVistos, GrupoCanales<CanalMostrado>[], string | null]>([
    ["sin anterior, ninguno", SIN_CANALES_VISTOS, [favoritos, noticias, deportes], null],
    [
      "en la categoría desde la que se puso",
      anteriorDesde("N"),
      [favoritos, noticias, deportes],
      "N",
    ],
    [
      "desde favoritos vuelve a favoritos",
      anteriorDesde("★"),
      [favoritos, noticias, deportes],
      "★",
    ],
    [
      "sin categoría elegida: la primera que lo tiene",
      anteriorDesde(null),
      [favoritos, noticias, deportes],
      "★",
    ],
    [
      "su categoría ya no lo tiene: la primera que lo tiene",
      anteriorDesde("D"),
      [noticias, deportes],
      "N",
    ],
    [
      "su categoría ya no está: la primera que lo tiene",
      anteriorDesde("★"),
      [noticias, deportes],
      "N",
    ],
    ["oculto o desaparecido: ninguno", anteriorDesde("N"), [deportes], null],
  ])("%s", (_c, vistos, categorias, esperada) => {
    const d = destinoAnterior(vistos, categorias);
    expect(d?.categoria ?? null).toBe(esperada);
    // The record handed over is the category's own, not the one noted when it was played.
    if (d) expect(categorias.find((g) => g.clave === esperada)?.canales).toContain(d.canal);
  });
});
