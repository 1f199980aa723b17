import { describe, expect, it } from "vitest";
import { desempaquetar, empaquetarPeliculas, empaquetarSeries } from "./paquete-catalogo";
import type { Pelicula, Serie } from "./tipos";

function todo<T>(pasos: Generator<void, T, void>): { valor: T; pasos: number } {
  let n = 0;
  for (;;) {
    const r = pasos.next();
    if (r.done) return { valor: r.value, pasos: n };
    n++;
  }
}

const peli = (id: string, nombre: string, poster: string | null = null): Pelicula => ({
  id,
  nombre,
  poster,
  categoriaId: "7",
  extension: "mkv",
});

describe("paquete del catálogo", () => {
  // A panel writes any text: nothing in a field may be taken for the end of another.
  it.each<[string, Pelicula[]]>([
    ["ninguna", []],
    ["una sin póster", [peli("1", "Uno")]],
    ["campos vacíos y null distintos", [peli("", "", ""), peli("2", "", null)]],
    [
      "textos con saltos, nulos, separadores y emojis",
      [peli("3", "a\nb\u0000c\u0001", "http://x/\n"), peli("4", "🎬 Ñandú — «x»")],
    ],
  ])("películas: %s, tal cual", (_d, peliculas) => {
    expect(todo(desempaquetar(empaquetarPeliculas(peliculas))).valor).toEqual(peliculas);
  });

  it.each<[string, Serie[]]>([
    [
      "con y sin TMDB",
      [
        { id: "1", nombre: "S", poster: null, categoriaId: "c", plot: "", tmdbId: null },
        { id: "2", nombre: "T\n", poster: "p", categoriaId: "c", plot: "x\u0000", tmdbId: 1396 },
      ],
    ],
  ])("series: %s, tal cual", (_d, series) => {
    expect(todo(desempaquetar(empaquetarSeries(series))).valor).toEqual(series);
  });

  it("se desempaqueta a trozos y sin perder registros en los cortes", () => {
    const muchas = Array.from({ length: 25001 }, (_, i) => peli(String(i), `P ${i}`));
    const { valor, pasos } = todo(desempaquetar(empaquetarPeliculas(muchas)));
    expect(pasos).toBe(2);
    expect(valor).toEqual(muchas);
  });
});
