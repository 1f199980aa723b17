import { estaVisto, seguirViendo } from "./seguir-viendo";

const entrada = (id: string, actualizadoEn: number, extra: Record<string, unknown> = {}) => ({
  id,
  tipo: id.startsWith("episodio-") ? "episodio" : "pelicula",
  titulo: `Título ${id}`,
  poster: null,
  url: `http://panel/movie/u/p/${id}.mp4`,
  segundos: 600,
  duracion: 5400,
  actualizadoEn,
  ...extra,
});

describe("seguirViendo", () => {
  it("las más recientes primero, con su progreso", () => {
    const fila = seguirViendo([
      entrada("vod-1", 10),
      entrada("episodio-2", 30),
      entrada("vod-3", 20),
    ]);
    expect(fila.map((e) => e.id)).toEqual(["episodio-2", "vod-3", "vod-1"]);
    expect(fila[0]).toMatchObject({ tipo: "episodio", segundos: 600, progreso: 600 / 5400 });
  });

  it("diez como mucho: las diez más recientes", () => {
    const muchas = Array.from({ length: 25 }, (_, i) => entrada(`vod-${i}`, i));
    const fila = seguirViendo(muchas);
    expect(fila).toHaveLength(10);
    expect(fila[0]!.id).toBe("vod-24");
    expect(fila[9]!.id).toBe("vod-15");
  });

  it.each([
    // watched to the end: within 30 s of it, or past 90 %
    ["a 30 s del final", { segundos: 5370 }],
    ["pasado el 90 %", { segundos: 4900 }],
    ["un episodio corto al 90 %", { segundos: 27, duracion: 30 }],
    // too little to resume
    ["menos de 15 s", { segundos: 14 }],
    ["posición no numérica", { segundos: "600" }],
    ["posición infinita", { segundos: Infinity }],
    ["posición NaN", { segundos: Number.NaN }],
    // not a film or an episode (a live channel's catch-up, an unknown kind)
    ["otro tipo", { tipo: "vivo" }],
    ["sin id", { id: "" }],
    ["sin dirección", { url: 7 }],
  ])("fuera: %s", (_, cambio) => {
    expect(seguirViendo([entrada("vod-1", 1, cambio)])).toEqual([]);
  });

  it.each([
    ["duración desconocida", { duracion: null }, null],
    ["duración dañada", { duracion: "90 min" }, null],
    ["duración cero", { duracion: 0 }, null],
    ["89 % visto, 110 s antes del final", { segundos: 890, duracion: 1000 }, 0.89],
  ])("dentro: %s", (_, cambio, progreso) => {
    const [e] = seguirViendo([entrada("vod-1", 1, cambio)]);
    expect(e?.progreso ?? null).toBe(progreso);
  });

  it("entradas dañadas se saltan sin perder las buenas", () => {
    const fila = seguirViendo([
      null,
      "x",
      [],
      7,
      { id: "vod-9" },
      entrada("vod-1", 5, { titulo: 3, poster: "" }),
      entrada("vod-2", Number.NaN),
    ]);
    expect(fila.map((e) => [e.id, e.titulo, e.poster, e.actualizadoEn])).toEqual([
      ["vod-1", "", null, 5],
      ["vod-2", "Título vod-2", null, 0],
    ]);
  });

  it("la misma película guardada dos veces (clave antigua y nueva) sale una vez, la más reciente", () => {
    const fila = seguirViendo([
      entrada("vod-1", 5, { segundos: 100 }),
      entrada("vod-1", 9, { segundos: 900 }),
      entrada("vod-1", 7, { url: "http://otro/movie/u/p/vod-1.mp4" }),
    ]);
    expect(fila.map((e) => [e.segundos, e.url])).toEqual([
      [900, "http://panel/movie/u/p/vod-1.mp4"],
      [600, "http://otro/movie/u/p/vod-1.mp4"],
    ]);
  });
});

it.each([
  [100, null, false],
  [100, 0, false],
  [4859, 5400, false],
  [4860, 5400, true],
  [5370, 5400, true],
  [10, 40, true],
])("estaVisto(%s, %s) → %s", (s, d, visto) => {
  expect(estaVisto(s, d)).toBe(visto);
});
