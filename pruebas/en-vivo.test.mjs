// Stories of the live TV screen on the real test build, against the local world's panel
// (40 channels; channel n is number n; categories rotate Noticias, Deportes, … so that
// «Noticias» holds channels 1, 8, 15, 22, 29 and 36). Driven by keys, except the long
// press, which is a pointer gesture.
import assert from "node:assert/strict";
import { test } from "node:test";
import { esperar, hasta, nuevoPerfil, pulsar } from "./lib/app.mjs";
import {
  TECLA,
  canalActivo,
  categoriaActiva,
  elegirCategoriaConTeclas,
  enfocado,
  escribirPerfilPanel,
  filasCanales,
  guiaDelMundo,
  irAEnVivo,
  pulsacionLarga,
  pulsarHasta,
  pulsarYEsperar,
  teclear,
  videoAvanza,
} from "./lib/en-vivo.mjs";
import { conMundo } from "./lib/mundo.mjs";

const { app, origen } = conMundo();

const js = (s, cuerpo) => s.executeScript(cuerpo, []);
const nombreDe = (s, idCanal) =>
  js(s, `return document.querySelector('[data-canal-id="${idCanal}"] .fila-canal-nombre')?.textContent ?? null`);
const reproduciendo = async (s) => {
  const id = await canalActivo(s);
  return id === null ? null : nombreDe(s, id);
};
const pantallaCompleta = (s) => js(s, `return document.querySelector(".navegador-completa") !== null`);
const textoInfo = (s) => js(s, `return document.querySelector("[data-info-en-vivo]")?.textContent ?? null`);

test("pulsación larga, filtro con cifras, y favoritos y recientes tras reiniciar", async () => {
  const perfil = nuevoPerfil();
  escribirPerfilPanel(perfil, origen());
  const a = await app({ perfil });
  const { s } = a;
  await irAEnVivo(s);
  await elegirCategoriaConTeclas(s, "Noticias");

  // A long press marks the favourite and plays nothing; its ending click is swallowed.
  const fila = await s.findElement("css selector", '[data-columna="canales"] [data-canal-id]');
  await pulsacionLarga(s, fila, 1100);
  await hasta(async () => (await filasCanales(s))[0]?.includes("★"), { que: "la estrella en la fila" });
  await esperar(500);
  assert.equal(await canalActivo(s), null);
  assert.equal(await js(s, `return document.querySelector("video")`), null);
  assert.ok(
    await js(s, `return [...document.querySelectorAll('[data-columna="categorias"] .fila-categoria')].some((b) => b.textContent.startsWith("★ Favoritos"))`),
  );

  // Digits typed into the filter go to the field: no number entry. (The press left the
  // focus on the row, where → would toggle the mark again: ↑ leads to the field.)
  await pulsarHasta(s, TECLA.arriba, (f) => f.placeholder === "Buscar canal…", { max: 3, que: "el filtro" });
  await teclear(s, "22");
  await hasta(async () => (await filasCanales(s)).length === 1, { que: "una sola fila con «22»" });
  assert.match((await filasCanales(s))[0], /Emisora Noticias 22/);
  await esperar(1500);
  assert.equal(await js(s, `return document.querySelector('[aria-label="Número de canal"]')`), null);
  assert.equal(await canalActivo(s), null);
  await pulsarYEsperar(s, TECLA.abajo, (f) => f.canal, "la fila filtrada");
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await reproduciendo(s)) === "Emisora Noticias 22", { que: "el canal 22 en marcha" });
  await esperar(800);
  await a.cerrar();

  // After a restart the favourite and the recent channel are still there.
  const { s: s2 } = await app({ perfil });
  await irAEnVivo(s2);
  const categorias = await js(s2, `return [...document.querySelectorAll('[data-columna="categorias"] .fila-categoria')].map((b) => b.textContent)`);
  assert.equal(categorias[0], "🕒 Vistos hace poco1");
  assert.equal(categorias[1], "★ Favoritos1");
  await elegirCategoriaConTeclas(s2, "★ Favoritos");
  assert.match((await filasCanales(s2))[0], /Mundo Noticias HD★/);
  await elegirCategoriaConTeclas(s2, "🕒 Vistos hace poco");
  assert.match((await filasCanales(s2))[0], /Emisora Noticias 22/);
});
