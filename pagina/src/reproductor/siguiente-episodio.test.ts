import {
  enVentanaFinal,
  siguienteEpisodio,
  textoSiguiente,
  type TemporadaSerie,
} from "./siguiente-episodio";

const ep = (id: string, numero: number, titulo = `Episodio ${id}`) => ({ id, numero, titulo });

// Seasons in the order the series screen shows them; episodes in panel (unsorted) order.
const serie: TemporadaSerie[] = [
  { clave: 1, episodios: [ep("1x03", 3), ep("1x01", 1), ep("1x02", 2), ep("1x04", 4, "")] },
  { clave: 2, episodios: [ep("2x02", 2), ep("2x01", 1)] },
  { clave: 3, episodios: [] },
  { clave: "Especiales", episodios: [ep("esp-b", Number.NaN), ep("esp-a", 1, "El regreso")] },
  { clave: "10", episodios: [ep("10x01", 1)] },
];

describe("siguienteEpisodio", () => {
  it.each([
    ["1x01", "1x02"],
    ["1x02", "1x03"],
    ["1x03", "1x04"],
    // the end of a season: the first of the next
    ["1x04", "2x01"],
    // an empty season is skipped; a named one counts in its place
    ["2x02", "esp-a"],
    // an episode without a number goes after the numbered ones of its season
    ["esp-a", "esp-b"],
    ["esp-b", "10x01"],
    // the last of all, and an id that is not in the series
    ["10x01", null],
    ["otro", null],
  ])("%s → %s", (actual, siguiente) => {
    expect(siguienteEpisodio(serie, actual)?.episodio.id ?? null).toBe(siguiente);
  });
});

describe("textoSiguiente", () => {
  const texto = (id: string) => textoSiguiente(siguienteEpisodio(serie, id)!);
  it.each([
    ["1x01", "Siguiente: T1 E2 · Episodio 1x02"],
    // no title from the panel
    ["1x03", "Siguiente: T1 E4"],
    ["1x04", "Siguiente: T2 E1 · Episodio 2x01"],
    ["2x02", "Siguiente: Especiales E1 · El regreso"],
    ["esp-a", "Siguiente: Especiales · Episodio esp-b"],
    ["esp-b", "Siguiente: T10 E1 · Episodio 10x01"],
  ])("después de %s: %s", (id, esperado) => {
    expect(texto(id)).toBe(esperado);
  });
});

describe("enVentanaFinal", () => {
  it.each([
    // a 45-minute episode
    [2680, 2700, false, true],
    [2679.9, 2700, false, false],
    [2700, 2700, false, true],
    [0, 2700, false, false],
    // the world's 30 s episodes: the last 20 s start at 10 s
    [10, 30, false, true],
    [9, 30, false, false],
    // no longer than the window: only at the end
    [0, 15, false, false],
    [5, 15, true, true],
    // unknown duration (a live-like item): only at the end
    [100, Number.NaN, false, false],
    [100, Infinity, false, false],
    [100, Infinity, true, true],
    [Number.NaN, 2700, false, false],
  ])("posición %s de %s, terminado %s → %s", (pos, dur, fin, esperado) => {
    expect(enVentanaFinal(pos, dur, fin)).toBe(esperado);
  });
});
