// The player inside the browsing shell: a channel chosen in the live section plays in the
// frame beside the columns, with the live layer, and «Cerrar ✕» gives the place back.
import assert from "node:assert/strict";
import { test } from "node:test";
import { conAppDeDemo } from "./lib/mundo.mjs";
import { hasta, pulsar } from "./lib/app.mjs";
import { capturar, estadoVideo, leer, reproduce } from "./lib/reproductor.mjs";

const demo = conAppDeDemo();

/** Clicks as a user would (WebDriver's element click), again if the row was redrawn meanwhile. */
async function clic(s, xpath, que) {
  await hasta(async () => {
    const el = await s.findElement("xpath", xpath);
    await s.elementClick(el["element-6066-11e4-a52e-4f735466cecf"]);
    return true;
  }, { que });
}

test("un canal elegido en «En Vivo» se reproduce en el marco y «Cerrar ✕» lo quita", async () => {
  const { s } = demo.app;
  await hasta(async () => (await leer(s, "document.activeElement?.textContent ?? ''")).includes("En Vivo"), {
    que: "el foco en «En Vivo»",
  });
  await pulsar(s, "\uE007"); // Enter
  await hasta(() => leer(s, "document.querySelectorAll('[data-canal-id]').length > 0"), { que: "las filas de canales" });
  const nombre = await leer(s, "document.querySelector('[data-canal-id] .fila-canal-nombre')?.textContent ?? ''");
  await clic(s, "(//*[@data-canal-id])[1]", "la primera fila");
  const e = await reproduce(s, { que: `«${nombre}» en el navegador` });
  assert.equal(e.volume, 1);
  assert.equal(e.muted, false);
  assert.match(await leer(s, "document.querySelector('.rp-titulo').textContent"), new RegExp(nombre));
  // A pointer move over the picture shows the controls and the live layer.
  await s.performActions([{ type: "pointer", id: "raton", actions: [{ type: "pointerMove", x: 850, y: 300 }] }]);
  await hasta(async () => (await estadoVideo(s)).controles === "si", { que: "los controles a la vista" });
  await capturar(s, "navegador-directo");
  await clic(s, "//button[normalize-space()='Cerrar ✕']", "el botón Cerrar");
  await hasta(async () => !(await leer(s, "!!document.querySelector('.rp-video')")), { que: "el reproductor cerrado" });
});
