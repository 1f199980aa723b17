// Stories of the browsing shell on the real test build, driven by the keys of a remote.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import {
  ABAJO,
  ARRIBA,
  DERECHA,
  ENTER,
  ESCAPE,
  IZQUIERDA,
  focoActual,
  hasta,
  muestra,
  nuevoPerfil,
  pulsar,
  pulsarYEsperarFoco as tecla,
  teclear,
} from "./lib/app.mjs";
import { conMundo } from "./lib/mundo.mjs";

const { app, origen } = conMundo();

/** A profile whose settings store already holds these keys. */
function perfilConAjustes(ajustes) {
  const perfil = nuevoPerfil();
  const dir = join(perfil, "datos", "com.harwick.lumoplayer");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "lumo-player-store.json"), JSON.stringify(ajustes));
  return perfil;
}

const digestoPin = (pin) => createHash("sha256").update(`vqz:${pin}`).digest("hex");

const esperarTexto = (s, texto) => hasta(() => muestra(s, texto), { que: `«${texto}» en pantalla` });

/** From a fresh start with no lists: «Cambiar lista», then the editor, focus on its first mode. */
async function abrirEditorDesdeInicio(s) {
  await hasta(async () => (await focoActual(s))?.texto === "📡 En Vivo", { que: "el foco en «En Vivo»" });
  await tecla(s, ABAJO, "📃 Cambiar lista");
  await tecla(s, ENTER, /Añadir/);
  await tecla(s, ENTER, "URL M3U");
}

/** From a fresh start: adds the panel account demo/demo in "Xtream Codes" mode, back at home. */
async function anadirCuentaDemo(s) {
  await abrirEditorDesdeInicio(s);
  await tecla(s, DERECHA, "Xtream Codes");
  await tecla(s, ENTER, "Xtream Codes");
  await tecla(s, ABAJO, /Nombre/);
  await tecla(s, ABAJO, "Servidor");
  await teclear(s, origen());
  await tecla(s, ABAJO, "Usuario");
  await teclear(s, "demo");
  await tecla(s, ABAJO, "Contraseña");
  await teclear(s, "demo");
  await tecla(s, ABAJO, "Añadir lista");
  await tecla(s, ENTER, "📃 Cambiar lista");
}

const filasCategorias = (s) =>
  s.executeScript(`return document.querySelectorAll('[data-columna="categorias"] button').length`, []);

test("sin listas: inicio, «En Vivo» sin lista y atrás hasta «¿Salir de Lumo Player?», con el foco siempre visible", async () => {
  const { s } = await app();
  await esperarTexto(s, "Todavía no has añadido ninguna lista — entra en «Cambiar lista»");
  await hasta(async () => (await focoActual(s))?.texto === "📡 En Vivo", { que: "el foco en «En Vivo»" });
  await tecla(s, ENTER, "En Vivo");
  assert.ok(await muestra(s, "Todavía no has añadido ninguna lista."));
  await tecla(s, ESCAPE, "📡 En Vivo");
  await tecla(s, ESCAPE, "Cancelar");
  assert.ok(await muestra(s, "¿Salir de Lumo Player?"));
  await tecla(s, ESCAPE, "📡 En Vivo");
  assert.equal(await muestra(s, "¿Salir de Lumo Player?"), false);
});

test("con el mando: añadir la cuenta demo del panel, ver su caducidad y recorrer todas las secciones hasta «¿Salir?»", async () => {
  const { s } = await app();
  await anadirCuentaDemo(s);
  await hasta(() => muestra(s, "Tu lista vence el "), { que: "la línea de caducidad" });
  const linea = await s.executeScript(`return document.querySelector(".inicio-linea").textContent`, []);
  assert.match(linea, /^Tu lista vence el \d{1,2} de [a-z]+ de \d{4}$/);

  // En Vivo: the categories of the panel, then back twice (column, then home).
  await tecla(s, ARRIBA, "📡 En Vivo");
  await pulsarYSalir(s, "📡 En Vivo", async () => {
    await hasta(async () => (await filasCategorias(s)) > 1, { que: "las categorías en vivo" });
  });
  // Películas and Series: the three tabs and the catalogue's categories.
  await tecla(s, DERECHA, "🎬 Películas");
  await pulsarYSalir(s, "🎬 Películas", async () => {
    await hasta(async () => (await filasCategorias(s)) > 1, { que: "las categorías de películas" });
    const tabs = await s.executeScript(`return [...document.querySelectorAll(".barra-pestana")].map((b) => b.textContent)`, []);
    assert.deepEqual(tabs, ["En Vivo", "Películas", "Series"]);
  });
  await tecla(s, DERECHA, "🎞 Series");
  await pulsarYSalir(s, "🎞 Series", () => hasta(async () => (await filasCategorias(s)) > 1, { que: "las categorías de series" }));
  await tecla(s, ABAJO, "👤 Mi cuenta");
  await tecla(s, ENTER, "← Volver al inicio");
  await esperarTexto(s, "Código de activación");
  await hasta(() => muestra(s, "Caducidad de la cuenta"), { que: "la tarjeta de la cuenta" });
  // The account screen leads to the list's settings hub.
  assert.equal(await muestra(s, "Ajustes de «"), true);
  await tecla(s, ESCAPE, "👤 Mi cuenta");
  await tecla(s, IZQUIERDA, "⚙ Ajustes");
  await tecla(s, ENTER, "← Inicio");
  await tecla(s, ESCAPE, "⚙ Ajustes");
  await tecla(s, IZQUIERDA, "📃 Cambiar lista");
  await tecla(s, ENTER, /Lista|demo|127\.0\.0\.1/);
  await esperarTexto(s, "Tus listas");
  await tecla(s, ESCAPE, "📃 Cambiar lista");
  await tecla(s, ESCAPE, "Cancelar");
  await esperarTexto(s, "¿Salir de Lumo Player?");
});

test("una lista M3U añadida por su dirección: inicio sin caducidad y la barra solo ofrece «En Vivo»", async () => {
  const { s } = await app();
  await abrirEditorDesdeInicio(s);
  await tecla(s, ABAJO, /Nombre/);
  await teclear(s, "Básica");
  await tecla(s, ABAJO, "URL M3U/M3U8");
  await teclear(s, `${origen()}/listas/basica.m3u`);
  await tecla(s, ABAJO, "Añadir lista");
  await tecla(s, ENTER, "📃 Cambiar lista");
  await tecla(s, ARRIBA, "📡 En Vivo");
  assert.equal(await muestra(s, "vence"), false);
  await tecla(s, ENTER, /.+/);
  await hasta(async () => (await filasCategorias(s)) > 0, { que: "las categorías de la lista" });
  const tabs = await s.executeScript(`return [...document.querySelectorAll(".barra-pestana")].map((b) => b.textContent)`, []);
  assert.deepEqual(tabs, ["En Vivo"]);
});

/** Enters the focused tile's section, runs the checks, and backs out to the same tile. */
async function pulsarYSalir(s, baldosa, comprobar) {
  await tecla(s, ENTER, /.+/);
  await comprobar();
  // The first back may only move the focus to the category column; the next goes home.
  for (let i = 0; i < 3 && (await focoActual(s))?.texto !== baldosa; i++) {
    await tecla(s, ESCAPE, /.+/);
  }
  assert.equal((await focoActual(s))?.texto, baldosa);
}

test("un PIN guardado cierra Ajustes: atrás vuelve a inicio, un PIN incorrecto avisa y el correcto abre", async () => {
  const { s } = await app({ perfil: perfilConAjustes({ pinAjustes: digestoPin("2580") }) });
  await hasta(async () => (await focoActual(s))?.texto === "📡 En Vivo", { que: "el foco en «En Vivo»" });
  await tecla(s, ABAJO, "📃 Cambiar lista");
  await tecla(s, DERECHA, "⚙ Ajustes");
  await tecla(s, ENTER, "1");
  await esperarTexto(s, "Ajustes protegidos");
  await tecla(s, ESCAPE, "⚙ Ajustes");
  await tecla(s, ENTER, "1");
  for (let i = 0; i < 4; i++) await tecla(s, ENTER, "1");
  await esperarTexto(s, "PIN incorrecto.");
  await tecla(s, DERECHA, "2");
  await tecla(s, ENTER, "2");
  for (const d of ["5", "8"]) {
    await tecla(s, ABAJO, d);
    await tecla(s, ENTER, d);
  }
  await tecla(s, ABAJO, "0");
  await tecla(s, ENTER, "← Inicio");
  assert.ok(await muestra(s, "No tienes ninguna lista para configurar todavía."));
  await tecla(s, ESCAPE, "⚙ Ajustes");
  await tecla(s, ENTER, "1");
  await tecla(s, ABAJO, "4");
  await tecla(s, ABAJO, "7");
  await tecla(s, ABAJO, "Salir");
  await tecla(s, ENTER, "⚙ Ajustes");
});

test("con los controles del reproductor ocultos, Escape sigue a las capas de abajo", async () => {
  const { s } = await app();
  await anadirCuentaDemo(s);
  await tecla(s, ARRIBA, "📡 En Vivo");
  await tecla(s, ENTER, /.+/);
  await hasta(async () => (await filasCategorias(s)) > 1, { que: "las categorías en vivo" });
  await teclear(s, "1");
  const controles = () => s.executeScript(`return document.querySelector("[data-controles]")?.dataset.controles ?? null`, []);
  await hasta(async () => (await controles()) === "si", { que: "el reproductor con sus controles" });
  // Shown, Escape only hides them; hidden, it reaches the browsing handler, which focuses
  // the active category row, and then goes home.
  await hasta(async () => (await controles()) === "no", { ms: 20000, que: "los controles ocultos" });
  const enColumna = () =>
    s.executeScript(`return document.activeElement?.closest('[data-columna="categorias"]') != null`, []);
  assert.equal(await enColumna(), false);
  await pulsar(s, ESCAPE);
  await hasta(enColumna, { que: "el foco en la columna de categorías" });
  assert.equal(await controles(), "no");
  await tecla(s, ESCAPE, "📡 En Vivo");
});
