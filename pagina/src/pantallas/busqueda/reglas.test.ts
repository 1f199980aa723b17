import { configPorDefecto, type Canal, type CanalVisible } from "../../datos/tipos";
import { buscarEnTodo, canalesDeBusqueda, sinResultados, textoSinResultados } from "./reglas";

const canal = (n: string): CanalVisible => ({
  id: n,
  nombre: n,
  logo: null,
  grupo: "g",
  url: `http://x/${n}`,
  grupoClave: "g",
  grupoMostrado: "g",
  nombreMostrado: n,
  favorito: false,
  oculto: false,
});
const item = (n: string) =>
  ({ id: n, nombre: n, nombreMostrado: n, poster: null, categoriaId: "c", oculta: false }) as never;

const colecciones = {
  canales: Array.from({ length: 9 }, (_, i) => canal(`Mundo ${i + 1}`)),
  peliculas: [item("Película del Mundo"), item("Otra")],
  series: [] as never[],
};

describe("buscarEnTodo", () => {
  it.each(["", "   "])("un término en blanco (%j) no busca", (t) => {
    expect(buscarEnTodo(t, colecciones)).toBeNull();
  });

  it("nueve canales que coinciden dan los ocho primeros en el orden de la lista", () => {
    const r = buscarEnTodo("  MUNDO ", colecciones)!;
    expect(r.canales.map((c) => c.nombreMostrado)).toEqual(
      Array.from({ length: 8 }, (_, i) => `Mundo ${i + 1}`),
    );
    expect(r.peliculas.map((p) => p.nombreMostrado)).toEqual(["Película del Mundo"]);
    expect(r.series).toEqual([]);
    expect(sinResultados(r)).toBe(false);
  });

  it("sin coincidencias el texto repite el término tal cual", () => {
    const r = buscarEnTodo(" Nada Así ", colecciones)!;
    expect(sinResultados(r)).toBe(true);
    expect(textoSinResultados(" Nada Así ")).toBe("Ningún resultado para « Nada Así ».");
  });
});

describe("canalesDeBusqueda", () => {
  const canales: Canal[] = [{ id: "1", nombre: "Uno", logo: null, grupo: "g", url: "http://x/1" }];
  const config = configPorDefecto();
  // Opening the box again must find the view (and so its index) already made.
  it.each<[string, () => Parameters<typeof canalesDeBusqueda>, boolean]>([
    ["la misma lista y configuración", () => [canales, config], true],
    ["otra configuración", () => [canales, { ...config, favoritos: ["Uno"] }], false],
    ["otro arreglo de canales", () => [[...canales], config], false],
  ])("con %s, la misma vista: %s", (_d, args, misma) => {
    const antes = canalesDeBusqueda(canales, config);
    expect(canalesDeBusqueda(...args()) === antes).toBe(misma);
  });
});
