// @vitest-environment node
import { instalarPuenteFalso } from "../plataforma/puente-falso";
import { crearCodigo, obtenerClaveGestion, obtenerDeviceId } from "./codigos";

const FORMA = /^[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;

describe("device codes", () => {
  it("draws from the 31-character alphabet, in two groups of four", () => {
    const vistos = new Set<string>();
    for (let i = 0; i < 300; i++) {
      const c = crearCodigo();
      expect(c).toMatch(FORMA);
      for (const letra of c.replace("-", "")) vistos.add(letra);
    }
    expect(vistos.size).toBe(31);
  });

  it("a fresh installation creates both codes once, saves them and keeps them", async () => {
    const puente = instalarPuenteFalso();
    const id = await obtenerDeviceId();
    const clave = await obtenerClaveGestion();
    expect(id).toMatch(FORMA);
    expect(clave).toMatch(FORMA);
    expect(id).not.toBe(clave);
    // Saved to disk at once: a later start (a new bridge over the same files) reads them back.
    const archivo = puente.archivos.get("lumo-player-store.json");
    expect(archivo).toEqual({ deviceId: id, claveGestionPanel: clave });

    const siguiente = instalarPuenteFalso();
    siguiente.archivos.set("lumo-player-store.json", archivo!);
    expect([await obtenerDeviceId(), await obtenerClaveGestion()]).toEqual([id, clave]);
    expect(siguiente.llamadas.some((l) => l.nombre === "plugin:store|set")).toBe(false);
  });

  it("concurrent first requests share one creation", async () => {
    const puente = instalarPuenteFalso();
    const ids = await Promise.all([obtenerDeviceId(), obtenerDeviceId(), obtenerDeviceId()]);
    expect(new Set(ids).size).toBe(1);
    expect(puente.llamadas.filter((l) => l.nombre === "plugin:store|set")).toHaveLength(1);
    expect(await obtenerDeviceId()).toBe(ids[0]);
  });
});
