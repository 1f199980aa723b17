import { deslizamiento } from "./deslizante";

describe("deslizamiento", () => {
  it.each([
    ["cabe", 100, 120, null],
    ["igual que la caja", 120, 120, null],
    ["3 px de más no desliza", 123, 120, null],
    ["4 px de más no desliza", 124, 120, null],
    ["5 px de más desliza", 125, 120, { recorrido: -5, duracion: 5 / 22.4 }],
    ["224 px de más tarda 10 s por pasada", 344, 120, { recorrido: -224, duracion: 10 }],
    ["caja sin medir (0) con texto ancho", 50, 0, { recorrido: -50, duracion: 50 / 22.4 }],
    ["medida no numérica", NaN, 120, null],
  ])("%s", (_caso, texto, caja, esperado) => {
    const r = deslizamiento(texto, caja);
    if (esperado === null) expect(r).toBeNull();
    else {
      expect(r?.recorrido).toBe(esperado.recorrido);
      expect(r?.duracion).toBeCloseTo(esperado.duracion, 9);
    }
  });
});
