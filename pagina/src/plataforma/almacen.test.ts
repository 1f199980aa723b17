import { abrirAlmacen, ERROR_LECTURA_ALMACEN, olvidarAlmacenes } from "./almacen";
import { sustituirPuente } from "./puente";

const RUTA = "/__almacen/0123456789abcdef0123456789abcdef";

/** A host that hands the value of "grande" over by path and keeps "chico" in the answer. */
function instalarHost() {
  const pedidos: Record<string, unknown>[] = [];
  sustituirPuente(async (nombre, args = {}) => {
    if (nombre === "plugin:store|load") return 7;
    if (nombre !== "plugin:store|get") throw `inesperado: ${nombre}`;
    pedidos.push(args);
    if (args.key === "grande") return [null, true, RUTA];
    if (args.key === "chico") return [[1, 2], true];
    return [null, false];
  });
  return pedidos;
}

afterEach(() => {
  vi.unstubAllGlobals();
  sustituirPuente(null);
  olvidarAlmacenes();
});

describe("valores entregados por ruta", () => {
  it("un valor grande se lee de la ruta que da el anfitrión; los demás vienen en la respuesta", async () => {
    const pedidos = instalarHost();
    const leer = vi.fn(async () => new Response('[{"id":"c1"}]', { status: 200 }));
    vi.stubGlobal("fetch", leer);
    const a = await abrirAlmacen("c.json", { autoSave: false });
    expect(await a.get("grande")).toEqual([{ id: "c1" }]);
    expect(await a.get("chico")).toEqual([1, 2]);
    expect(await a.get("nada")).toBeUndefined();
    expect(leer).toHaveBeenCalledTimes(1);
    expect(leer.mock.calls[0]).toEqual([RUTA, { cache: "no-store" }]);
    expect(pedidos.every((p) => p.entrega === true)).toBe(true);
  });

  it("una entrega que el anfitrión ya no guarda se pide otra vez", async () => {
    const pedidos = instalarHost();
    const leer = vi
      .fn()
      .mockRejectedValueOnce(new TypeError("Load failed"))
      .mockResolvedValueOnce(new Response('[{"id":"c1"}]', { status: 200 }));
    vi.stubGlobal("fetch", leer);
    const a = await abrirAlmacen("c.json", { autoSave: false });
    expect(await a.get("grande")).toEqual([{ id: "c1" }]);
    expect(pedidos.filter((p) => p.key === "grande")).toHaveLength(2);
  });

  it.each([
    ["la ruta ya no está", () => Promise.resolve(new Response("", { status: 404 }))],
    ["la lectura falla", () => Promise.reject(new TypeError("Load failed"))],
    ["el cuerpo no es JSON", () => Promise.resolve(new Response('[{"id":', { status: 200 }))],
  ])("%s: falla con el mensaje del almacén", async (_, respuesta) => {
    instalarHost();
    vi.stubGlobal("fetch", vi.fn(respuesta));
    const a = await abrirAlmacen("c.json", { autoSave: false });
    await expect(a.get("grande")).rejects.toBe(ERROR_LECTURA_ALMACEN);
  });
});
