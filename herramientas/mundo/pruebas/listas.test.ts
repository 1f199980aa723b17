import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { mundoDePrueba } from "./ayuda.ts";

describe("listas M3U grandes", () => {
  const mundo = mundoDePrueba();

  it("grande.m3u pesa lo pedido y solo una entrada de cada cinco es un canal en directo", async () => {
    const r = await fetch(`${mundo().origen}/listas/grande.m3u?mb=5`);
    assert.equal(r.status, 200);
    const texto = await r.text();
    const bytes = Buffer.byteLength(texto);
    assert.ok(bytes >= 5 << 20 && bytes < (5 << 20) + 4096, `${bytes} bytes`);
    const lineas = texto.trimEnd().split("\n");
    assert.equal(lineas[0], "#EXTM3U");
    const direcciones = lineas.filter((l) => !l.startsWith("#"));
    assert.equal(direcciones.length, (lineas.length - 1) / 2, "cada cabecera lleva su dirección");
    const directos = direcciones.filter((d) => d.includes("/live/")).length;
    assert.equal(directos, Math.floor(direcciones.length / 5));
  });

  it("rechaza un tamaño fuera de 1 a 400 MB", async () => {
    for (const mb of ["0", "401", "x"]) {
      assert.equal((await fetch(`${mundo().origen}/listas/grande.m3u?mb=${mb}`)).status, 404, mb);
    }
  });
});
