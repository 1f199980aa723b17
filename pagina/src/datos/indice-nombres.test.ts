import { describe, expect, it } from "vitest";
import { buscarPorNombre, construirIndice, indiceDe } from "./indice-nombres";

const nombres = (...ns: string[]) =>
  ns.map((nombreMostrado, i) => ({ id: String(i), nombreMostrado }));
const buscar = (ns: string[], termino: string, limite?: number) =>
  buscarPorNombre(nombres(...ns), termino, limite).map((x) => x.nombreMostrado);

describe("buscarPorNombre", () => {
  it.each<[string, string[], string, number | undefined, string[]]>([
    ["sin elementos", [], "a", undefined, []],
    ["un término en blanco da todos", ["B", "a"], "   ", undefined, ["B", "a"]],
    ["en blanco con límite, los primeros", ["B", "a", "c"], "", 2, ["B", "a"]],
    [
      "sin distinguir mayúsculas, recortado",
      ["El Faro", "faro", "Otra"],
      "  FARO ",
      undefined,
      ["El Faro", "faro"],
    ],
    ["con acentos tal cual", ["Canción", "Cancion"], "ción", undefined, ["Canción"]],
    ["en el orden de la colección, hasta el límite", ["a1", "b", "a2", "a3"], "a", 2, ["a1", "a2"]],
    ["una coincidencia no cruza de un nombre al siguiente", ["xa", "bx"], "ab", undefined, []],
    [
      "dos coincidencias en un nombre lo dan una vez",
      ["la la", "la"],
      "la",
      undefined,
      ["la la", "la"],
    ],
    ["al final del último nombre", ["uno", "dos"], "os", undefined, ["dos"]],
    ["nombres repetidos salen todos", ["Dup", "Dup"], "dup", undefined, ["Dup", "Dup"]],
    ["un nombre vacío no coincide", ["", "x"], "x", undefined, ["x"]],
    // Each name is lower-cased on its own: a final capital sigma becomes ς, not σ.
    ["la sigma final de cada nombre", ["ΟΔΟΣ", "ΣΑ"], "ς", undefined, ["ΟΔΟΣ"]],
    ["la sigma inicial", ["ΟΔΟΣ", "ΣΑ"], "σ", undefined, ["ΣΑ"]],
    [
      "un término con el separador busca nombre a nombre",
      ["a\u0001b", "ab"],
      "a\u0001b",
      undefined,
      ["a\u0001b"],
    ],
    ["límite cero", ["a"], "a", 0, []],
    // Letters whose lower case is longer: the names after them are still found whole.
    [
      "tras una letra que crece al bajarla",
      ["İSTANBUL", "Ankara"],
      "ankara",
      undefined,
      ["Ankara"],
    ],
    [
      "un nombre con el separador no confunde a los demás",
      ["x\u0001y", "ya"],
      "ya",
      undefined,
      ["ya"],
    ],
    ["ni se parte en dos", ["x\u0001y", "ya"], "x\u0002y", undefined, []],
  ])("%s", (_, ns, termino, limite, esperado) => {
    expect(buscar(ns, termino, limite)).toEqual(esperado);
  });

  it("devuelve los mismos objetos de la colección", () => {
    const items = nombres("uno", "dos");
    expect(buscarPorNombre(items, "dos")[0]).toBe(items[1]);
  });

  it("hecho a trozos encuentra lo mismo a ambos lados de cada corte", () => {
    // 45 000 names: three slices; the names around each cut are found whole, and once.
    const items = Array.from({ length: 45000 }, (_, i) => ({
      nombreMostrado: i % 20000 === 19999 || i % 20000 === 0 ? `Corte ${i}` : `N${i}`,
    }));
    const pasos = construirIndice(items);
    let n = 0;
    while (!pasos.next().done) n++;
    expect(n).toBe(2);
    expect(buscarPorNombre(items, "corte").map((x) => x.nombreMostrado)).toEqual([
      "Corte 0",
      "Corte 19999",
      "Corte 20000",
      "Corte 39999",
      "Corte 40000",
    ]);
    expect(buscarPorNombre(items, "n44999")).toEqual([items[44999]]);
  });

  it("el índice de un arreglo se hace una vez; otro arreglo tiene el suyo", () => {
    const a = nombres("uno");
    expect(indiceDe(a)).toBe(indiceDe(a));
    expect(indiceDe(nombres("uno"))).not.toBe(indiceDe(a));
  });
});
