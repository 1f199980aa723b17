// Stories of the live TV screen on the real test build, against the local world's panel
// (40 channels; channel n is number n; categories rotate Noticias, Deportes, … so that
// «Noticias» holds channels 1, 8, 15, 22, 29 and 36). Driven by keys, except the long
// press, which is a pointer gesture.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { ESCAPE, esperar, hasta, nuevoPerfil, pulsar } from "./lib/app.mjs";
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
// The platform window covers the whole screen (not only the section filling the window).
const ventanaCubre = async (s) => {
  const r = await s.getWindowRect();
  const p = await js(s, `return [screen.width, screen.height]`);
  return r.width === p[0] && r.height === p[1];
};
const textoInfo = (s) => js(s, `return document.querySelector("[data-info-en-vivo]")?.textContent ?? null`);

test("categorías, canal 1, números, la guía en la superposición y los programas en diferido", async () => {
  const perfil = nuevoPerfil();
  escribirPerfilPanel(perfil, origen());
  const { s } = await app({ perfil });
  await irAEnVivo(s);
  await elegirCategoriaConTeclas(s, "Noticias");

  // → from the category column lands on the first channel row; Enter plays it.
  const primera = await pulsarYEsperar(s, TECLA.derecha, (f) => f.columna === "canales" && f.canal, "la primera fila");
  assert.match(primera.texto, /^1\s*Mundo Noticias HD/);
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await reproduciendo(s)) === "Mundo Noticias HD", { que: "el canal 1 en marcha" });
  await hasta(() => videoAvanza(s), { ms: 30000, que: "el vídeo del canal 1 avanzando" });
  // The strip under the player offers the archived programmes of channel 1 for catch-up.
  await hasta(() => js(s, `return document.querySelectorAll(".franja-entrada.con-diferido").length >= 1`), {
    que: "programas en diferido en la franja",
  });

  // Enter on the playing channel toggles full screen, which shows the overlay.
  await pulsar(s, TECLA.enter);
  await hasta(() => pantallaCompleta(s), { que: "pantalla completa" });
  await hasta(async () => (await textoInfo(s))?.includes("Mundo Noticias HD"), { que: "la superposición" });

  // Zapping in full screen through «Noticias» (1, 8, 15, 22, 29, 36) with wrap-around: the
  // element in full screen stays the same, and each new channel plays.
  await hasta(() => js(s, `return document.fullscreenElement?.classList.contains("rp-imagen") ?? false`), {
    que: "la imagen a pantalla completa",
  });
  await js(s, `window.__elementoCompleto = document.fullscreenElement; return true;`);
  for (const [tecla, nombre] of [
    [TECLA.abajo, "Estación Noticias 8"],
    [TECLA.abajo, "Señal Noticias 15"],
    [TECLA.arriba, "Estación Noticias 8"],
    [TECLA.arriba, "Mundo Noticias HD"],
    [TECLA.arriba, "Canal Noticias 36"],
  ]) {
    await pulsar(s, tecla);
    await hasta(async () => (await js(s, `return document.querySelector(".rp-imagen [data-info-en-vivo] .info-en-vivo-nombre")?.textContent ?? ""`)).includes(nombre), {
      que: `«${nombre}» tras el zapping`,
    });
    await hasta(() => videoAvanza(s), { ms: 30000, que: `el vídeo de «${nombre}» avanzando` });
    assert.ok(await pantallaCompleta(s), `pantalla completa con «${nombre}»`);
    assert.ok(await js(s, `return document.fullscreenElement !== null && document.fullscreenElement === window.__elementoCompleto`), `el mismo elemento a pantalla completa con «${nombre}»`);
    assert.equal(await js(s, `return document.querySelectorAll("video").length`), 1);
  }

  // Enter leaves full screen and the focus is on the playing row.
  await pulsar(s, TECLA.enter);
  await hasta(async () => !(await pantallaCompleta(s)), { que: "fuera de pantalla completa" });
  const vuelta = await hasta(async () => ((await enfocado(s))?.canalActivo ? enfocado(s) : null), {
    que: "el foco en la fila que suena",
  });
  assert.match(vuelta.texto, /Canal Noticias 36/);

  // Catch-up by keys: up to the filter field, right into the player column, down to an
  // archived programme of the strip; Enter plays it.
  await pulsarHasta(s, TECLA.arriba, (f) => f.placeholder === "Buscar canal…", { max: 8, que: "el filtro" });
  const enReproductor = await pulsarYEsperar(s, TECLA.derecha, (f) => f.columna === "reproductor", "la columna del reproductor");
  assert.equal(enReproductor.etiqueta, "button");
  await hasta(() => js(s, `return document.querySelectorAll(".franja-entrada.con-diferido").length >= 1`), {
    que: "programas en diferido del canal 36",
  });
  const programa = await pulsarHasta(s, TECLA.abajo, (f) => f.texto.includes("↺"), { max: 10, que: "un programa en diferido" });
  await pulsar(s, TECLA.enter);
  const titulo = programa.texto.replace(/^\d\d:\d\d↺/, "").replace(/\d\d:\d\d$/, "");
  await hasta(async () => (await js(s, `return document.querySelector(".rp-nombre")?.textContent ?? ""`)) === `${titulo} · Canal Noticias 36`, {
    que: `el diferido «${titulo}» en el título`,
  });
  assert.equal(await js(s, `return document.querySelector(".rp-marco")?.dataset.motor`), "mpegts");
  await hasta(() => videoAvanza(s), { ms: 40000, que: "el diferido avanzando" });

  // "2" then "0": the box shows the digits; channel 20 plays and its category is selected.
  await teclear(s, "2");
  await hasta(async () => (await js(s, `return document.querySelector('[aria-label="Número de canal"]')?.textContent`)) === "2");
  await teclear(s, "0");
  assert.equal(await js(s, `return document.querySelector('[aria-label="Número de canal"]')?.textContent`), "20");
  await hasta(async () => (await categoriaActiva(s))?.startsWith("Infantil"), { que: "«Infantil» elegida por número" });
  await hasta(async () => (await reproduciendo(s)) === "Estación Infantil 20", { que: "el canal 20 en marcha" });
  assert.equal(await js(s, `return document.querySelector('[aria-label="Número de canal"]')`), null);

  // A number beyond the last channel does nothing.
  await teclear(s, "99");
  await esperar(1800);
  assert.equal(await reproduciendo(s), "Estación Infantil 20");
  assert.ok((await categoriaActiva(s)).startsWith("Infantil"));

  // "1" plays channel 1 again; "1" once more toggles full screen, which shows the overlay
  // with the world's current and next programme.
  await teclear(s, "1");
  await hasta(async () => (await reproduciendo(s)) === "Mundo Noticias HD", { que: "el canal 1 por número" });
  await teclear(s, "1");
  await hasta(() => pantallaCompleta(s), { que: "pantalla completa por número" });
  const guia = await guiaDelMundo(origen(), 1, 4);
  const ahora = Date.now();
  const actual = guia.find((p) => p.inicio <= ahora && p.fin > ahora);
  const siguiente = guia.find((p) => p.inicio > ahora);
  const info = await hasta(async () => {
    const t = await textoInfo(s);
    return t?.includes("A continuación") ? t : null;
  }, { que: "las líneas de programa" });
  assert.ok(info.includes(actual.titulo), `programa actual «${actual.titulo}» en «${info}»`);
  assert.ok(info.includes(`· A continuación: ${siguiente.titulo}`), `siguiente en «${info}»`);
  assert.match(info, /^noticias/i);
  assert.equal(await js(s, `return document.querySelector("[data-info-en-vivo] .info-en-vivo-numero")?.textContent`), "1");

  // Full screen by number arrives 1200 ms after the key, which the platform may judge too
  // late for the element: either way the window covers the screen, and Enter and Escape
  // bring it back, each time.
  await hasta(() => ventanaCubre(s), { que: "la ventana a pantalla completa por número" });
  await pulsar(s, TECLA.enter);
  await hasta(async () => !(await pantallaCompleta(s)) && !(await ventanaCubre(s)), { que: "fuera con Enter" });
  for (const tecla of [ESCAPE, TECLA.enter]) {
    await esperar(1300);
    await teclear(s, "1");
    await hasta(async () => (await pantallaCompleta(s)) && (await ventanaCubre(s)), {
      que: "la ventana a pantalla completa otra vez por número",
    });
    // With the window alone full screen the page gets Escape, and Back hides the overlay
    // first: once it is gone, Escape leaves full screen in both cases.
    if (tecla === ESCAPE) await hasta(async () => (await textoInfo(s)) === null, { ms: 8000, que: "la superposición oculta" });
    await pulsar(s, tecla);
    await hasta(async () => !(await pantallaCompleta(s)) && !(await ventanaCubre(s)), {
      que: `fuera de pantalla completa con ${tecla === ESCAPE ? "Escape" : "Enter"}`,
    });
  }
  assert.equal(await reproduciendo(s), "Mundo Noticias HD");
});

/** How many recent channels the stored lists state holds (0 while the file is not written). */
function recientesGuardados(perfil) {
  try {
    const archivo = join(perfil, "datos", "com.harwick.lumoplayer", "lumo-player-store.json");
    const { listas } = JSON.parse(readFileSync(archivo, "utf8")).estadoListas;
    return Object.values(listas).reduce((n, e) => n + (e.config?.canalesRecientes?.length ?? 0), 0);
  } catch {
    return 0;
  }
}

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
  // The app is killed below, not closed: wait until the recent channel is in the store file.
  await hasta(() => recientesGuardados(perfil) > 0, { que: "el canal reciente guardado en disco" });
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
