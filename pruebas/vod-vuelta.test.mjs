// Story of coming back to a long film grid: a film chosen far down (beyond the first page
// of cards) and closed gives the focus back to its card, drawn and in view. Real test build
// against the stand-in world (400 films, about 80 per category) on a free port, by keys.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
import { ESCAPE, abridorDeApps, esperar, hasta, nuevoPerfil, pulsar } from "./lib/app.mjs";
import { TECLA, escribirPerfilPanel, pulsarHasta } from "./lib/en-vivo.mjs";
import { capturar, enfocarBaldosa } from "./lib/listas.mjs";
import { estadoVideo } from "./lib/reproductor.mjs";

let mundo;
const app = abridorDeApps();
before(async () => {
  mundo = await lanzarMundo({ puerto: 0, argumentos: ["--peliculas", "400"] });
});
after(() => mundo?.parar());

/** The focused card: its position among the drawn cards, its title, the cards drawn, and
 * whether it lies inside the visible part of the grid's scroller. */
const tarjetaEnfocada = (s) =>
  s.executeScript(
    `const a = document.activeElement;
     const tarjetas = [...document.querySelectorAll(".tarjeta-poster")];
     const i = tarjetas.indexOf(a);
     if (i < 0) return { indice: -1, dibujadas: tarjetas.length, en: a === document.body ? "body" : a?.className ?? null };
     let caja = a.parentElement;
     while (caja && !/auto|scroll/.test(getComputedStyle(caja).overflowY)) caja = caja.parentElement;
     const r = a.getBoundingClientRect();
     const v = (caja ?? document.documentElement).getBoundingClientRect();
     return {
       indice: i,
       titulo: a.innerText.replace(/\\s+/g, " ").trim(),
       dibujadas: tarjetas.length,
       aLaVista: r.top >= v.top - 1 && r.bottom <= v.bottom + 1,
     };`,
    [],
  );

test("una película elegida más allá de las primeras 60 tarjetas recupera el foco al cerrarla", async () => {
  const perfil = nuevoPerfil();
  escribirPerfilPanel(perfil, mundo.origen);
  const { s } = await app({ perfil });
  await enfocarBaldosa(s, "🎬 Películas");
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await tarjetaEnfocada(s)).dibujadas > 0, { que: "la rejilla de películas" });
  // «Acción» holds about 80 films (the first category, «99», only one).
  await pulsarHasta(s, TECLA.abajo, (f) => f.filaCategoria && f.texto.startsWith("Acción"), {
    que: "la categoría «Acción»",
  });
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await tarjetaEnfocada(s)).dibujadas >= 60, { que: "la rejilla de «Acción»" });

  // Into the grid, then down row by row until a card past the first page has the focus.
  let f = await tarjetaEnfocada(s);
  for (let i = 0; i < 6 && f.indice < 0; i++) {
    await pulsar(s, TECLA.derecha);
    await esperar(150);
    f = await tarjetaEnfocada(s);
  }
  assert.ok(f.indice >= 0, `una tarjeta enfocada (${JSON.stringify(f)})`);
  for (let i = 0; i < 40 && f.indice < 65; i++) {
    await pulsar(s, TECLA.abajo);
    await esperar(150);
    f = await tarjetaEnfocada(s);
  }
  assert.ok(f.indice >= 65, `una tarjeta más allá de la primera página (${JSON.stringify(f)})`);
  const elegida = f;

  await pulsar(s, TECLA.enter);
  await hasta(async () => (await estadoVideo(s)) !== null, { que: "la película en el reproductor" });
  await esperar(1500);
  // Back until the player is gone (the first press may only hide its controls).
  for (let i = 0; i < 4 && (await estadoVideo(s)) !== null; i++) {
    await pulsar(s, ESCAPE);
    await esperar(500);
  }
  const vuelta = await hasta(
    async () => {
      const t = await tarjetaEnfocada(s);
      return t.indice >= 0 ? t : null;
    },
    { ms: 5000, que: "el foco en una tarjeta de la rejilla" },
  );
  await capturar(s, "vuelta-a-la-rejilla");
  assert.equal(vuelta.titulo, elegida.titulo);
  assert.equal(vuelta.indice, elegida.indice);
  assert.ok(vuelta.aLaVista, "la tarjeta a la vista");
});
