// @vitest-environment node
import { createHash } from "node:crypto";
import { instalarPuenteFalso } from "../plataforma/puente-falso";
import { comprobarPin, digestoPin, hayPin, ponerPin, quitarPin } from "./pin";

const ARCHIVO = "lumo-player-store.json";
const sha256 = (t: string) => createHash("sha256").update(t, "utf8").digest("hex");

describe("settings PIN", () => {
  it.each(["0000", "0042", "1234", "9999"])(
    "digest of %s is SHA-256 of the prefixed digits",
    async (pin) => {
      expect(await digestoPin(pin)).toBe(sha256(`vqz:${pin}`));
    },
  );

  it("with no PIN stored, any four digits open", async () => {
    instalarPuenteFalso();
    expect(await hayPin()).toBe(false);
    expect(await comprobarPin("0000")).toBe(true);
    expect(await comprobarPin("8765")).toBe(true);
  });

  it("set, check, change and remove, saved to disk each time", async () => {
    const puente = instalarPuenteFalso();
    await ponerPin("2580");
    expect(puente.archivos.get(ARCHIVO)).toEqual({ pinAjustes: sha256("vqz:2580") });
    expect(await hayPin()).toBe(true);
    expect(await comprobarPin("2580")).toBe(true);
    expect(await comprobarPin("0852")).toBe(false);

    await ponerPin("1111");
    expect(await comprobarPin("2580")).toBe(false);
    expect(await comprobarPin("1111")).toBe(true);

    await quitarPin();
    expect(puente.archivos.get(ARCHIVO)).toEqual({});
    expect(await hayPin()).toBe(false);
    expect(await comprobarPin("2580")).toBe(true);
  });

  it("reads a digest stored by another installation", async () => {
    const puente = instalarPuenteFalso();
    puente.archivos.set(ARCHIVO, { pinAjustes: sha256("vqz:4321") });
    expect(await comprobarPin("4321")).toBe(true);
    expect(await comprobarPin("4320")).toBe(false);
  });

  it("an empty stored value counts as no PIN", async () => {
    const puente = instalarPuenteFalso();
    puente.archivos.set(ARCHIVO, { pinAjustes: "" });
    expect(await hayPin()).toBe(false);
    expect(await comprobarPin("1234")).toBe(true);
  });

  it.each(["123", "12345", "12a4", "", "１２３４"])("refuses to set %j", async (pin) => {
    const puente = instalarPuenteFalso();
    await expect(ponerPin(pin)).rejects.toThrow("El PIN son cuatro números.");
    expect(puente.archivos.get(ARCHIVO)).toBeUndefined();
  });
});
