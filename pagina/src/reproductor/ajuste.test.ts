import {
  MODOS_AJUSTE,
  cajaAjuste,
  leerAjuste,
  nombreAjuste,
  siguienteAjuste,
  type ModoAjuste,
} from "./ajuste";

it("el botón recorre los cinco modos en orden y vuelve al primero", () => {
  const vistos: string[] = [];
  let m: ModoAjuste = "ajustar";
  for (let i = 0; i < 6; i++) {
    vistos.push(nombreAjuste(m));
    m = siguienteAjuste(m);
  }
  expect(vistos).toEqual(["Ajustar", "Rellenar", "Estirar", "16:9", "4:3", "Ajustar"]);
  expect(MODOS_AJUSTE).toHaveLength(5);
});

it.each([
  ["rellenar", "rellenar"],
  ["4:3", "4:3"],
  ["zoom", "ajustar"],
  [null, "ajustar"],
  [3, "ajustar"],
  ["Ajustar", "ajustar"],
])("leerAjuste(%j) → %s", (v, m) => {
  expect(leerAjuste(v)).toBe(m);
});

describe("cajaAjuste", () => {
  it.each([
    // a 1600×900 frame (16:9)
    [
      "ajustar",
      1600,
      900,
      { ancho: 1600, alto: 900, izquierda: 0, arriba: 0, objectFit: "contain" },
    ],
    [
      "rellenar",
      1600,
      900,
      { ancho: 1600, alto: 900, izquierda: 0, arriba: 0, objectFit: "cover" },
    ],
    ["estirar", 1600, 900, { ancho: 1600, alto: 900, izquierda: 0, arriba: 0, objectFit: "fill" }],
    ["16:9", 1600, 900, { ancho: 1600, alto: 900, izquierda: 0, arriba: 0, objectFit: "fill" }],
    ["4:3", 1600, 900, { ancho: 1200, alto: 900, izquierda: 200, arriba: 0, objectFit: "fill" }],
    // a 4:3 frame: 16:9 is a band across it
    ["16:9", 480, 360, { ancho: 480, alto: 270, izquierda: 0, arriba: 45, objectFit: "fill" }],
    ["4:3", 480, 360, { ancho: 480, alto: 360, izquierda: 0, arriba: 0, objectFit: "fill" }],
    // a tall frame, odd sizes
    ["16:9", 1000, 1001, { ancho: 1000, alto: 563, izquierda: 0, arriba: 219, objectFit: "fill" }],
    // not measured yet
    ["4:3", 0, 0, { ancho: 0, alto: 0, izquierda: 0, arriba: 0, objectFit: "fill" }],
    ["16:9", Number.NaN, 900, { ancho: 0, alto: 0, izquierda: 0, arriba: 450, objectFit: "fill" }],
    ["ajustar", -5, 900, { ancho: 0, alto: 900, izquierda: 0, arriba: 0, objectFit: "contain" }],
  ] as const)("%s en %i×%i", (modo, ancho, alto, caja) => {
    expect(cajaAjuste(modo, ancho, alto)).toEqual(caja);
  });
});
