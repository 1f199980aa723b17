// @vitest-environment node
import { configPorDefecto, type ConfigLista } from "../datos/tipos";
import { CLAVE_GESTION, DEVICE_ID, instalarBackendFalso } from "./backend-falso";
import {
  fusionarConfiguracion,
  guardarCopiaConfiguracion,
  obtenerCopiaConfiguracion,
} from "./copia";
import { cifrar, descifrar } from "./sobre";

const GUARDADA_EN = "2026-12-14T11:38:00.000Z";

function config(cambios: Partial<ConfigLista> = {}): ConfigLista {
  return { ...configPorDefecto(), ...cambios };
}

/** A backend that keeps one backup row per device, as the real one does. */
function backendConMemoria() {
  let fila: { datos: unknown; guardada_en: string } | null = null;
  const backend = instalarBackendFalso({
    guardar_copia_configuracion: (args) => {
      fila = { datos: args.p_datos, guardada_en: GUARDADA_EN };
    },
    obtener_copia_configuracion: () => (fila ? [fila] : []),
  });
  return backend;
}

describe("configuration backup", () => {
  it("saves without the recents, encrypted, and fetches it back", async () => {
    const backend = backendConMemoria();
    expect(await obtenerCopiaConfiguracion()).toBeNull();

    const actual = config({
      favoritos: ["c1"],
      misCategorias: { Deportes: ["c2"] },
      canalesRecientes: ["c3"],
      peliculasRecientes: ["p1"],
      seriesRecientes: ["s1"],
    });
    await guardarCopiaConfiguracion(actual);
    const [cuerpo] = backend.cuerpos("guardar_copia_configuracion");
    expect(cuerpo).toMatchObject({ p_device_id: DEVICE_ID, p_clave_gestion: CLAVE_GESTION });
    expect(JSON.stringify(cuerpo.p_datos)).not.toContain("Deportes");
    const enviado = await descifrar<Record<string, unknown>>(
      cuerpo.p_datos as never,
      CLAVE_GESTION,
    );
    expect(enviado).not.toHaveProperty("canalesRecientes");
    expect(enviado).not.toHaveProperty("peliculasRecientes");
    expect(enviado).not.toHaveProperty("seriesRecientes");
    expect(enviado.misCategorias).toEqual({ Deportes: ["c2"] });

    const copia = await obtenerCopiaConfiguracion();
    expect(copia).toEqual({ configuracion: enviado, guardadaEn: GUARDADA_EN });
  });

  it.each([
    ["a plain object", { favoritos: ["c1"] }],
    ["an envelope of another version", { v: 2, sal: "", iv: "", ct: "" }],
    ["nothing", null],
  ])("a row holding %s is not understood", async (_, datos) => {
    instalarBackendFalso({
      obtener_copia_configuracion: () => [{ datos, guardada_en: GUARDADA_EN }],
    });
    await expect(obtenerCopiaConfiguracion()).rejects.toThrow(
      "La copia guardada no se entiende. Vuelve a guardarla desde el aparato que la tenga bien.",
    );
  });

  it.each([
    ["a list", ["favoritos"]],
    ["a text", "favoritos"],
  ])("an envelope holding %s is not understood", async (_, valor) => {
    const datos = await cifrar(valor, CLAVE_GESTION);
    instalarBackendFalso({
      obtener_copia_configuracion: () => [{ datos, guardada_en: GUARDADA_EN }],
    });
    await expect(obtenerCopiaConfiguracion()).rejects.toThrow("La copia guardada no se entiende.");
  });

  it("a backup saved with another management key does not decrypt", async () => {
    const datos = await cifrar({ favoritos: ["c1"] }, "OTRA-CLAV");
    instalarBackendFalso({
      obtener_copia_configuracion: () => [{ datos, guardada_en: GUARDADA_EN }],
    });
    await expect(obtenerCopiaConfiguracion()).rejects.toThrow(
      "No se ha podido descifrar la lista: la clave del panel no coincide.",
    );
  });

  it("a backend rejection is a plain error with the backend's message", async () => {
    instalarBackendFalso({
      guardar_copia_configuracion: () => {
        throw JSON.stringify({ message: "Clave de gestión incorrecta" });
      },
    });
    await expect(guardarCopiaConfiguracion(config())).rejects.toMatchObject({
      name: "Error",
      message: "Clave de gestión incorrecta",
    });
  });
});

describe("fusionarConfiguracion", () => {
  const actual = config({
    favoritos: ["c1"],
    nombresCanales: { c1: "Uno" },
    refrescoAutomatico: "manual",
    canalesRecientes: ["c9"],
    peliculasRecientes: ["p9"],
    seriesRecientes: ["s9"],
  });

  it.each<[string, Partial<ConfigLista>, Partial<ConfigLista>]>([
    [
      "restored members win",
      { favoritos: ["c2", "c3"], refrescoAutomatico: "diario" },
      { favoritos: ["c2", "c3"], refrescoAutomatico: "diario", nombresCanales: { c1: "Uno" } },
    ],
    [
      "members the backup lacks keep their values",
      { gruposOcultos: ["Adultos"] },
      { gruposOcultos: ["Adultos"], favoritos: ["c1"], refrescoAutomatico: "manual" },
    ],
    [
      "this device's recents are never restored",
      { canalesRecientes: ["x"], peliculasRecientes: [], seriesRecientes: ["y"] },
      { canalesRecientes: ["c9"], peliculasRecientes: ["p9"], seriesRecientes: ["s9"] },
    ],
  ])("%s", (_, restaurada, esperado) => {
    const fusion = fusionarConfiguracion(actual, restaurada);
    expect(fusion).toMatchObject(esperado);
    expect(fusion.canalesRecientes).toEqual(["c9"]);
    expect(Object.keys(fusion).sort()).toEqual(Object.keys(actual).sort());
  });

  // A damaged backup, or one written by a version that stores a member otherwise.
  it.each<[string, Record<string, unknown>, Partial<ConfigLista>]>([
    [
      "members of another shape keep the current value",
      { favoritos: 5, nombresCanales: "x", refrescoAutomatico: "nunca", misCategorias: [1] },
      { favoritos: ["c1"], nombresCanales: { c1: "Uno" }, refrescoAutomatico: "manual" },
    ],
    [
      "items of another type inside a member are dropped, the rest restored",
      { favoritos: ["c2", 7, null], nombresCanales: { c2: "Dos", c3: 3 } },
      { favoritos: ["c2"], nombresCanales: { c2: "Dos" } },
    ],
    [
      "own categories come back with their order",
      { misCategorias: { "2024": ["c1"], Deportes: ["c2"] }, ordenMisCategorias: ["Deportes"] },
      { ordenMisCategorias: ["Deportes", "2024"] },
    ],
  ])("%s", (_, restaurada, esperado) => {
    const fusion = fusionarConfiguracion(actual, restaurada as Partial<ConfigLista>);
    expect(fusion).toMatchObject(esperado);
    expect(fusion.misCategorias).toBeTypeOf("object");
    expect(fusion.canalesRecientes).toEqual(["c9"]);
  });

  it("keeps members it does not know, as plain members", () => {
    const restaurada = JSON.parse('{"futuro": {"a": 1}, "__proto__": {"favoritos": ["z"]}}');
    const fusion = fusionarConfiguracion(actual, restaurada) as ConfigLista &
      Record<string, unknown>;
    expect(fusion.futuro).toEqual({ a: 1 });
    expect(Object.getPrototypeOf(fusion)).toBe(Object.prototype);
    expect(Object.hasOwn(fusion, "__proto__")).toBe(true);
    expect(fusion.favoritos).toEqual(["c1"]);
  });
});
