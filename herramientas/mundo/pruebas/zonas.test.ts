import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { instanteEnZona, textoEnZona } from "../src/xtream/zonas.ts";

describe("reloj de un panel en su zona", () => {
  const casos: [string, [number, number, number, number, number], string, string][] = [
    ["Londres en invierno", [2026, 1, 15, 20, 0], "Europe/London", "2026-01-15T20:00:00.000Z"],
    ["Londres en verano", [2026, 7, 15, 21, 0], "Europe/London", "2026-07-15T20:00:00.000Z"],
    ["Calcuta, media hora de desfase", [2026, 1, 16, 1, 30], "Asia/Kolkata", "2026-01-15T20:00:00.000Z"],
    ["Bogotá, el día antes", [2026, 1, 15, 15, 0], "America/Bogota", "2026-01-15T20:00:00.000Z"],
    ["Madrid, la hora que se repite al atrasar: la primera", [2026, 10, 25, 2, 30], "Europe/Madrid", "2026-10-25T00:30:00.000Z"],
  ];
  for (const [nombre, [a, m, d, h, mi], zona, iso] of casos) {
    it(nombre, () => {
      const t = instanteEnZona(a, m, d, h, mi, zona);
      assert.equal(new Date(t).toISOString(), iso);
      assert.equal(textoEnZona(t, zona).slice(0, 16), `${a}-${String(m).padStart(2, "0")}-${String(d).padStart(2, "0")} ${String(h).padStart(2, "0")}:${String(mi).padStart(2, "0")}`);
    });
  }
});
