import { desplazamientoTecla, saltoPorTecla } from "./saltos";

describe("desplazamientoTecla", () => {
  it.each([
    ["ArrowLeft", false, true, -10],
    ["ArrowRight", false, true, 10],
    ["ArrowUp", false, true, -60],
    ["ArrowDown", false, true, 60],
    ["PageUp", false, true, -60],
    ["PageDown", false, true, 60],
    // the bar shown: the keys move the focus
    ["ArrowLeft", true, true, null],
    ["PageDown", true, true, null],
    // live TV keeps its own keys
    ["ArrowRight", false, false, null],
    ["Enter", false, true, null],
    ["toString", false, true, null],
  ] as const)("%s, barra %s, a demanda %s → %j", (tecla, barra, aDemanda, d) => {
    expect(desplazamientoTecla(tecla, barra, aDemanda)).toBe(d);
  });
});

describe("saltoPorTecla", () => {
  const peli = { inicio: 0, fin: 3600 };
  const oculta = { barraVisible: false, aDemanda: true };
  it.each([
    ["ArrowRight", 100, peli, 110, "+10 s · 1:50 / 1:00:00"],
    ["ArrowLeft", 100, peli, 90, "−10 s · 1:30 / 1:00:00"],
    ["ArrowDown", 100, peli, 160, "+1 min · 2:40 / 1:00:00"],
    ["PageUp", 100, peli, 40, "−1 min · 0:40 / 1:00:00"],
    // clamped to the seekable range
    ["ArrowLeft", 4, peli, 0, "Inicio · 0:00 / 1:00:00"],
    ["ArrowUp", 30, peli, 0, "Inicio · 0:00 / 1:00:00"],
    ["ArrowRight", 3595, peli, 3600, "Final · 1:00:00 / 1:00:00"],
    ["ArrowDown", 3600, peli, 3600, "Final · 1:00:00 / 1:00:00"],
    // a range that does not start at 0 (a catch-up window): the notice counts from its start
    ["ArrowRight", 1000, { inicio: 995, fin: 1115 }, 1010, "+10 s · 0:15 / 2:00"],
    ["ArrowLeft", 1000, { inicio: 995, fin: 1115 }, 995, "Inicio · 0:00 / 2:00"],
    // no position yet: from the start of the range
    ["ArrowRight", Number.NaN, peli, 10, "+10 s · 0:10 / 1:00:00"],
  ] as const)("%s desde %s → %s", (tecla, desde, rango, destino, aviso) => {
    expect(saltoPorTecla(tecla, desde, rango, oculta)).toEqual({ destino, aviso });
  });

  it("pulsaciones seguidas se suman desde el destino pendiente", () => {
    let pos = 100;
    for (let i = 0; i < 3; i++) pos = saltoPorTecla("ArrowRight", pos, peli, oculta)!.destino;
    expect(pos).toBe(130);
  });

  it.each([
    ["sin rango", "ArrowRight", null, oculta],
    ["rango vacío", "ArrowRight", { inicio: 5, fin: 5 }, oculta],
    ["rango infinito (directo)", "ArrowRight", { inicio: 0, fin: Infinity }, oculta],
    ["barra visible", "ArrowRight", peli, { barraVisible: true, aDemanda: true }],
    ["en directo", "ArrowLeft", peli, { barraVisible: false, aDemanda: false }],
    ["otra tecla", "Escape", peli, oculta],
  ] as const)("%s: no busca", (_, tecla, rango, op) => {
    expect(saltoPorTecla(tecla, 100, rango, op)).toBeNull();
  });
});
