import assert from "node:assert/strict";
import { it } from "node:test";
// @ts-expect-error plain JavaScript module without type declarations
import { lanzarMundo } from "../lanzar.mjs";

it("lanzarMundo arranca el mundo en un puerto libre, espera a que responda y lo para", async () => {
  const mundo = await lanzarMundo({ puerto: 0, argumentos: ["--canales", "6"] });
  const estado = await (await fetch(`${mundo.origen}/__mundo/estado`)).json();
  assert.equal(estado.origen, mundo.origen);
  assert.equal(estado.catalogo.canales, 6);
  await mundo.parar();
  await assert.rejects(fetch(`${mundo.origen}/__mundo/estado`));
});
