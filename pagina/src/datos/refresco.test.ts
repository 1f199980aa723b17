import { juzgarRefresco, seguirCanales, textoRechazo } from "./refresco";
import { configPorDefecto, type Canal, type ConfigLista } from "./tipos";

/** A channel named by its id; `token` stands for a part of the address that rotates. */
const c = (id: string, nombre = id.toUpperCase(), grupo = "G", tvgId?: string): Canal => ({
  id,
  nombre,
  logo: null,
  grupo,
  url: `http://s/live/${id}.ts`,
  ...(tvgId ? { tvgId } : {}),
});

const conTodo = (ids: string[]): ConfigLista => ({
  ...configPorDefecto(),
  favoritos: [...ids],
  canalesOcultos: [...ids],
  nombresCanales: Object.fromEntries(ids.map((id) => [id, `mío ${id}`])),
  grupoDeCanal: Object.fromEntries(ids.map((id) => [id, "Mover"])),
  misCategorias: { Propia: [...ids] },
  ordenMisCategorias: ["Propia"],
  canalesRecientes: [...ids],
});

describe("juzgarRefresco", () => {
  it.each([
    ["vacía", [c("a"), c("b")], [], "vacia"],
    [
      "una sola entrada de «caducada»",
      [c("a"), c("b"), c("c"), c("d")],
      [c("x", "Suscripción caducada", "Aviso")],
      "pocos",
    ],
    ["conserva 1 de 3", [c("a"), c("b"), c("c")], [c("a"), c("z")], "pocos"],
    [
      "direcciones nuevas con nombres repetidos: no se siguen",
      [c("a", "Uno"), c("b", "Uno")],
      [c("a2", "Uno"), c("b2", "Uno")],
      "pocos",
    ],
  ])("se rechaza: %s", (_, viejos, nuevos, motivo) => {
    const config = conTodo(viejos.map((v) => v.id));
    expect(juzgarRefresco(viejos, nuevos, config, false)).toMatchObject({
      aceptado: false,
      motivo,
    });
    // Forced, it applies and prunes what vanished.
    const forzado = juzgarRefresco(viejos, nuevos, config, true);
    expect(forzado.aceptado).toBe(true);
  });

  it.each([
    ["conserva justo la mitad", [c("a"), c("b"), c("c"), c("d")], [c("a"), c("b"), c("n")]],
    ["la lista anterior estaba vacía", [], [c("a")]],
    ["mismas direcciones, otro orden", [c("a"), c("b")], [c("b"), c("a")]],
    ["un canal repetido cuenta una vez", [c("a"), c("a"), c("b")], [c("a"), c("n")]],
  ])("se acepta: %s", (_, viejos, nuevos) => {
    expect(juzgarRefresco(viejos, nuevos, configPorDefecto(), false).aceptado).toBe(true);
  });

  it("el token rota en todas las direcciones: se acepta y todo sigue a su canal", () => {
    const viejos = [c("a1", "Uno", "G", "uno.es"), c("b1", "Dos"), c("c1", "Tres")];
    const nuevos = [c("a2", "Uno HD", "Otra", "uno.es"), c("b2", "Dos"), c("c2", "Tres")];
    const r = juzgarRefresco(viejos, nuevos, conTodo(["a1", "b1", "viejo"]), false);
    expect(r).toMatchObject({ aceptado: true, conservados: 3, antes: 3 });
    if (!r.aceptado) return;
    expect(r.config).toMatchObject({
      favoritos: ["a2", "b2"],
      canalesOcultos: ["a2", "b2"],
      nombresCanales: { a2: "mío a1", b2: "mío b1" },
      grupoDeCanal: { a2: "Mover", b2: "Mover" },
      // Own categories and recents may keep vanished ids (the views skip them).
      misCategorias: { Propia: ["a2", "b2", "viejo"] },
      canalesRecientes: ["a2", "b2", "viejo"],
    });
  });

  it("una categoría propia llamada __proto__ sigue siendo un miembro normal", () => {
    const config = { ...configPorDefecto(), misCategorias: JSON.parse('{"__proto__":["a1"]}') };
    const r = juzgarRefresco([c("a1", "Uno")], [c("a2", "Uno")], config, false);
    if (!r.aceptado) throw new Error("rechazado");
    expect(Object.getPrototypeOf(r.config.misCategorias)).toBe(Object.prototype);
    expect(Object.entries(r.config.misCategorias)).toEqual([["__proto__", ["a2"]]]);
  });
});

describe("seguirCanales", () => {
  it.each<[string, Canal[], Canal[], Record<string, string>]>([
    [
      "por tvg-id aunque cambien nombre y categoría",
      [c("a", "A", "G", "t")],
      [c("n", "Z", "H", "t")],
      { a: "n" },
    ],
    ["por nombre y categoría", [c("a", "A", "G")], [c("n", "A", "G")], { a: "n" }],
    ["mismo nombre en otra categoría: no", [c("a", "A", "G")], [c("n", "A", "H")], {}],
    ["dos candidatos por nombre: no", [c("a", "A")], [c("n", "A"), c("m", "A")], {}],
    [
      "tvg-id repetido, pero nombre y categoría únicos",
      [c("a", "A", "G", "t")],
      [c("n", "A", "G", "t"), c("m", "B", "G", "t")],
      { a: "n" },
    ],
    [
      "el candidato ya estaba en la lista: guarda lo suyo",
      [c("a", "A"), c("b", "A", "H")],
      [c("b", "A", "G")],
      {},
    ],
    [
      "dos viejos para el mismo nuevo: ninguno",
      [c("a", "A", "G", "t"), c("b", "A")],
      [c("n", "A", "G", "t")],
      {},
    ],
    ["el que sigue en la lista no se mueve", [c("a", "A")], [c("a", "A"), c("n", "A")], {}],
  ])("%s", (_, viejos, nuevos, esperado) => {
    expect(Object.fromEntries(seguirCanales(viejos, nuevos))).toEqual(esperado);
  });
});

describe("textoRechazo", () => {
  it.each([
    ["vacia", 0, 1, "sin ningún canal, así que se mantiene la anterior (1 canal)."],
    ["pocos", 1, 2500, "solo conserva 1 de tus 2500 canales"],
    ["pocos", 0, 12000, "solo conserva 0 de tus 12.000 canales"],
  ] as const)("%s %d de %d", (motivo, conservados, antes, trozo) => {
    const texto = textoRechazo(motivo, conservados, antes);
    expect(texto).toContain(trozo);
    expect(texto).toContain("pulsa «⟳ Actualizar ahora»");
  });
});
