// Story of the previous channel on the real test build, against the local world's panel
// (channel n is number n; categories rotate Noticias, Deportes, … so that channel 1 and 8
// are in «Noticias» and channel 2 in «Deportes»). Driven by keys: a lone 0 goes back to the
// channel played before and the next 0 comes back, in the window and in full screen.
import assert from "node:assert/strict";
import { test } from "node:test";
import { hasta, nuevoPerfil, pulsar } from "./lib/app.mjs";
import {
  TECLA,
  categoriaActiva,
  elegirCategoriaConTeclas,
  escribirPerfilPanel,
  irAEnVivo,
  pulsarYEsperar,
  teclear,
  videoAvanza,
} from "./lib/en-vivo.mjs";
import { capturar } from "./lib/listas.mjs";
import { conMundo } from "./lib/mundo.mjs";

const { app, origen } = conMundo();

const js = (s, cuerpo) => s.executeScript(cuerpo, []);
// The title bar in the window; the overlay's name in full screen, where the bar is not drawn.
const enReproduccion = (s) =>
  js(
    s,
    `return (document.querySelector(".rp-nombre") ?? document.querySelector("[data-info-en-vivo] .info-en-vivo-nombre"))?.textContent ?? null`,
  );
const pantallaCompleta = (s) => js(s, `return document.querySelector(".navegador-completa") !== null`);
const botonAnterior = (s) =>
  js(s, `return document.querySelector("[data-info-en-vivo] .info-en-vivo-anterior")?.textContent ?? null`);

const UNO = "Mundo Noticias HD";
const DOS = "Mundo Deportes";
const OCHO = "Estación Noticias 8";

/** Waits until `nombre` plays and its picture advances. */
async function suena(s, nombre) {
  await hasta(async () => (await enReproduccion(s)) === nombre, { que: `«${nombre}» en marcha` });
  await hasta(() => videoAvanza(s), { ms: 30000, que: `el vídeo de «${nombre}» avanzando` });
}

test("un 0 solo vuelve al canal anterior de otra categoría y otro 0 regresa, también a pantalla completa", async () => {
  const perfil = nuevoPerfil();
  escribirPerfilPanel(perfil, origen());
  const { s } = await app({ perfil });
  await irAEnVivo(s);
  await elegirCategoriaConTeclas(s, "Noticias");
  await pulsarYEsperar(s, TECLA.derecha, (f) => f.columna === "canales" && f.canal, "la primera fila");
  await pulsar(s, TECLA.enter);
  await suena(s, UNO);

  // Channel 2 by number: «Deportes» is selected. No previous channel before it: the overlay
  // offers the button only once there is one.
  await teclear(s, "2");
  await suena(s, DOS);
  assert.ok((await categoriaActiva(s)).startsWith("Deportes"));

  // In the window: 0 → channel 1 and «Noticias»; 0 → channel 2 and «Deportes».
  for (const [nombre, categoria] of [
    [UNO, "Noticias"],
    [DOS, "Deportes"],
  ]) {
    await teclear(s, "0");
    await suena(s, nombre);
    await hasta(async () => (await categoriaActiva(s))?.startsWith(categoria), { que: `«${categoria}» elegida` });
    assert.equal(await pantallaCompleta(s), false);
  }

  // "2" on the playing channel toggles full screen; the pair stays as it was.
  await teclear(s, "2");
  await hasta(() => pantallaCompleta(s), { que: "pantalla completa por número" });
  await teclear(s, "0");
  await suena(s, UNO);
  assert.ok(await pantallaCompleta(s), "sigue a pantalla completa tras el 0");
  // The overlay of the channel change shows the button, with the way back in its title.
  await hasta(async () => (await botonAnterior(s)) === "⇄ Canal anterior", { que: "el botón en la superposición" });
  assert.equal(
    await js(s, `return document.querySelector("[data-info-en-vivo] .info-en-vivo-anterior").title`),
    `Volver a ${DOS}`,
  );
  await capturar(s, "canal-anterior-superposicion");
  await teclear(s, "0");
  await suena(s, DOS);
  assert.ok(await pantallaCompleta(s), "sigue a pantalla completa tras el segundo 0");

  // Back to channel 1: zapping then walks «Noticias», the category the 0 selected.
  await teclear(s, "0");
  await suena(s, UNO);
  await pulsar(s, TECLA.abajo);
  await suena(s, OCHO);
  await teclear(s, "0");
  await suena(s, UNO);
  await teclear(s, "0");
  await suena(s, OCHO);
  assert.ok(await pantallaCompleta(s), "a pantalla completa hasta el final");

  // The overlay's button does what the 0 does (← shows the overlay again).
  await pulsar(s, TECLA.izquierda);
  await hasta(async () => (await botonAnterior(s)) !== null, { que: "el botón a la vista" });
  const boton = await s.findElement("css selector", "[data-info-en-vivo] .info-en-vivo-anterior");
  await s.elementClick(boton["element-6066-11e4-a52e-4f735466cecf"]);
  await suena(s, UNO);
  assert.ok(await pantallaCompleta(s), "el botón no sale de pantalla completa");
});
