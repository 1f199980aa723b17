// Stories of the films, series, global search and AllDebrid screens, by keys, on the real
// test build against the stand-in world.
import assert from "node:assert/strict";
import { test } from "node:test";
import { conAppDeDemo } from "./lib/mundo.mjs";
import {
  ABAJO,
  ARRIBA,
  DERECHA,
  ENTER,
  ESCAPE,
  IZQUIERDA,
  esperar,
  hasta,
  muestra as muestraEn,
  pulsar,
  teclear as teclearEn,
} from "./lib/app.mjs";
import { capturar as capturarEn } from "./lib/listas.mjs";
import { estadoVideo, reproduce } from "./lib/reproductor.mjs";


const demo = conAppDeDemo();

const leer = (js) => demo.app.s.executeScript(`return (${js});`, []);

/** Text of the focused element (its label for icon buttons). */
const foco = () =>
  leer(`(() => { const a = document.activeElement;
    return a && a !== document.body ? (a.getAttribute("aria-label") || a.labels?.[0]?.innerText || a.innerText || a.value || "").replace(/\\s+/g, " ").trim() : ""; })()`);

/** Presses `tecla` until the focus lands on an element whose text matches, at most `veces`. */
async function llevarFoco(tecla, esperado, veces = 12) {
  const coincide = (t) => (esperado instanceof RegExp ? esperado.test(t) : t === esperado);
  let visto = await foco();
  for (let i = 0; i <= veces; i++) {
    if (coincide(visto)) return visto;
    if (i === veces) break;
    await pulsar(demo.app.s, tecla);
    await esperar(120);
    visto = await foco();
    if (process.env.LUMO_TRAZA) process.stderr.write(`TRAZA ${visto}\n`);
  }
  await capturar("fallo-foco");
  throw new Error(`el foco no llega a «${esperado}»: está en «${visto}»`);
}

const teclear = (texto) => teclearEn(demo.app.s, texto);
const muestra = (texto) => muestraEn(demo.app.s, texto);
const esperarTexto = (texto, ms = 15000) => hasta(() => muestra(texto), { ms, que: `«${texto}» en pantalla` });
const filaActiva = () => leer(`document.querySelector('[data-columna="categorias"] [data-activo="true"]')?.innerText.replace(/\\s+/g, " ").trim() ?? null`);

/** Saves the window for people to look at (LUMO_CAPTURAS=folder). */
const capturar = (nombre) => capturarEn(demo.app.s, nombre);

/** Back until the player is gone: the first press may only hide its controls. */
async function cerrarReproductor() {
  for (let i = 0; i < 3 && (await estadoVideo(demo.app.s)) !== null; i++) {
    await pulsar(demo.app.s, ESCAPE);
    await esperar(400);
  }
  await hasta(async () => (await estadoVideo(demo.app.s)) === null, { ms: 5000, que: "el reproductor cerrado" });
}

/** From anywhere to home, by the back key. */
async function aInicio() {
  for (let i = 0; i < 10 && !(await leer("!!document.querySelector('h1')")); i++) {
    await pulsar(demo.app.s, ESCAPE);
    await esperar(200);
  }
  assert.ok(await leer("!!document.querySelector('h1')"), "de vuelta en inicio");
}

const grupos = () => leer("[...document.querySelectorAll('.busqueda-grupo-titulo')].map((h) => h.textContent)");

/** Opens the global search from a browsing section and types a term. */
async function buscar(termino) {
  await llevarFoco(ARRIBA, /Inicio|En Vivo|Películas|Series/);
  await llevarFoco(DERECHA, "Buscar en toda la lista");
  await pulsar(demo.app.s, ENTER);
  await hasta(async () => (await foco()) === "Buscar canales, películas o series", { que: "el campo del buscador enfocado" });
  await teclear(termino);
}

test("películas: rejilla de la categoría, filtro y la película a pantalla completa", async () => {
  await esperarTexto("Lumo");
  await llevarFoco(DERECHA, "🎬 Películas");
  await pulsar(demo.app.s, ENTER);
  await hasta(async () => (await leer("document.querySelectorAll('.tarjeta-poster').length")) > 0, { que: "la rejilla de películas" });
  assert.ok(await filaActiva(), "una categoría elegida");
  // Right from the first category row (above where the grid starts) reaches the first card.
  const enfocadoEs = (css) => leer(`document.activeElement === document.querySelector(${JSON.stringify(css)})`);
  const primeraFila = ".columna-categorias-filas button";
  for (let i = 0; i < 4 && !(await enfocadoEs(primeraFila)); i++) {
    await pulsar(demo.app.s, ABAJO);
    await esperar(120);
  }
  assert.ok(await enfocadoEs(primeraFila), "la primera fila de categorías enfocada");
  await pulsar(demo.app.s, DERECHA);
  await hasta(() => enfocadoEs(".tarjeta-poster"), { ms: 3000, que: "la primera tarjeta enfocada" });
  await pulsar(demo.app.s, IZQUIERDA);
  await llevarFoco(ABAJO, "Acción 4");
  await pulsar(demo.app.s, ENTER);
  await hasta(async () => (await filaActiva()) === "Acción 4", { que: "Acción elegida" });
  // Right from a category row goes into the grid; up from the first card, its search field.
  await llevarFoco(DERECHA, /^El último faro \(2012\)$/, 2);
  await hasta(() => leer("[...document.querySelectorAll('.tarjeta-poster img')].every((i) => i.complete && i.naturalWidth > 0)"), {
    que: "los pósteres cargados",
  });
  await capturar("vod-peliculas");
  await llevarFoco(ARRIBA, "Buscar película…", 2);
  await teclear("zzz");
  await esperarTexto("Ninguna película coincide con «zzz».");
  await aInicio();
});

test("buscador: «mundo» lleva al canal con su categoría; «faro» a la película y a la serie 5, con sus temporadas en orden", async () => {
  await llevarFoco(IZQUIERDA, "📡 En Vivo", 3);
  await pulsar(demo.app.s, ENTER);
  await buscar("mundo");
  await hasta(async () => (await grupos()).join() === "Canales", { que: "el grupo de canales" });
  await capturar("vod-buscador");
  await llevarFoco(ABAJO, "Mundo Deportes");
  await pulsar(demo.app.s, ENTER);
  await hasta(async () => (await filaActiva())?.startsWith("Deportes"), { que: "la categoría Deportes elegida" });
  assert.equal(await leer("!!document.querySelector('.busqueda-resultados')"), false, "el buscador se cierra");
  await pulsar(demo.app.s, ESCAPE);
  await esperar(300);

  // Escape closes an open box and empties it.
  await buscar("faro");
  await hasta(async () => (await grupos()).join() === "Películas,Series", { que: "los grupos de películas y series" });
  await capturar("vod-buscador-faro");
  // With a channel playing beside, the first back may only hide the player's controls.
  for (let i = 0; i < 3 && (await leer("!!document.querySelector('.busqueda-entrada')")); i++) {
    await pulsar(demo.app.s, ESCAPE);
    await esperar(300);
  }
  assert.equal(await leer("!!document.querySelector('.busqueda-entrada')"), false, "el buscador cerrado con atrás");

  await buscar("faro");
  await llevarFoco(ABAJO, /^El último faro/);
  await pulsar(demo.app.s, ENTER);
  await hasta(async () => (await leer("document.querySelector('.barra-pestana-actual')?.textContent")) === "Películas", { que: "la sección Películas" });
  await hasta(() => leer("!!document.querySelector('.navegador-reproductor')"), { que: "la película en el reproductor" });
  // Back closes the film and shows its category.
  for (let i = 0; i < 3 && !(await filaActiva()); i++) {
    await pulsar(demo.app.s, ESCAPE);
    await esperar(300);
  }
  assert.match(await filaActiva(), /^Acción/);

  await buscar("faro");
  await llevarFoco(ABAJO, "El faro perdido");
  await pulsar(demo.app.s, ENTER);
  await hasta(async () => (await leer("document.querySelector('.barra-pestana-actual')?.textContent")) === "Series", { que: "la sección Series" });
  await esperarTexto("Temporada 10");
  assert.match(await filaActiva(), /^Policíacas|^Series españolas|^Documentales en serie/);
  assert.deepEqual(await leer("[...document.querySelectorAll('.temporada')].map((b) => b.textContent)"), ["Temporada 1", "Temporada 2", "Temporada 10"]);
  assert.equal(await leer("document.querySelector('.temporada.activa').textContent"), "Temporada 1");
  await capturar("vod-serie");
  assert.equal(await foco(), "← Volver", "la serie abierta toma el foco");
  await llevarFoco(ABAJO, /^1 ?El faro perdido 1x01/, 4);
  await pulsar(demo.app.s, ENTER);
  await hasta(() => leer("!!document.querySelector('.navegador-reproductor')"), { que: "el episodio en el reproductor" });
  await aInicio();
});

test("una película vista 20 s, cerrada y abierta de nuevo sigue donde estaba", async () => {
  await llevarFoco(IZQUIERDA, "📡 En Vivo", 3);
  await llevarFoco(DERECHA, "🎬 Películas");
  await pulsar(demo.app.s, ENTER);
  await pulsar(demo.app.s, ABAJO);
  await llevarFoco(ABAJO, "Acción 4");
  await pulsar(demo.app.s, ENTER);
  await llevarFoco(DERECHA, /^El último faro \(2012\)$/, 2);
  await pulsar(demo.app.s, ENTER);
  const visto = await reproduce(demo.app.s, { segundos: 20, que: "la película" });
  assert.ok(visto.t >= 20 && visto.t < 45, `posición ${visto.t}`);
  // Back leaves full screen and closes the film (its position is saved on the way out).
  await cerrarReproductor();
  // The focus is back on the chosen card (the recents category now holds the film too).
  await hasta(async () => /^El último faro \(2012\)$/.test(await foco()), { ms: 3000, que: "la tarjeta elegida enfocada" });
  await pulsar(demo.app.s, ENTER);
  const vuelta = await hasta(async () => {
    const e = await estadoVideo(demo.app.s);
    return e && e.t > 1 ? e : null;
  }, { ms: 30000, que: "la película otra vez" });
  assert.ok(vuelta.t >= visto.t - 3, `sigue en ${vuelta.t} tras ${visto.t}`);
  await cerrarReproductor();
  await aInicio();
});

const ad = (ruta, cuerpo) =>
  fetch(`${demo.origen()}/__mundo/alldebrid/${ruta}`, { method: "POST", body: JSON.stringify(cuerpo) });

test("AllDebrid: PIN confirmado en el mundo, dos magnets y un enlace, un magnet con varios archivos, y a reproducir", async () => {
  await ad("paso", { ms: 200 });
  await llevarFoco(DERECHA, "🎞 Series", 3);
  await llevarFoco(ABAJO, "👤 Mi cuenta", 2);
  await pulsar(demo.app.s, ENTER);
  await llevarFoco(ABAJO, "Abrir AllDebrid →");
  await pulsar(demo.app.s, ENTER);
  await esperarTexto("Conecta tu cuenta de AllDebrid");
  await llevarFoco(ABAJO, "Conectar con AllDebrid");
  await pulsar(demo.app.s, ENTER);
  const pin = await hasta(() => leer("document.querySelector('.alldebrid-codigo')?.textContent"), { que: "el PIN" });
  await esperarTexto("Esperando confirmación…");
  await capturar("alldebrid-pin");
  assert.equal((await ad("confirmar", { pin })).status, 200);
  await esperarTexto("Cuenta premium", 10000);
  await esperarTexto(`usuario-${pin.toLowerCase()}`);

  const m = (hash, nombre) => `magnet:?xt=urn:btih:${hash.repeat(40 / hash.length)}&dn=${nombre}`;
  const enlace = `${demo.origen()}/hoster/archivos/Otra.Pelicula.2020.mp4`;
  await llevarFoco(ABAJO, "Enlace o magnet (uno por línea, o pega varios de golpe)");
  await teclear(`${m("ab", "Pelicula.Uno.2019")} ${m("cd", "Serie.Dos")} ${enlace}`);
  await llevarFoco(ABAJO, "Reproducir");
  await pulsar(demo.app.s, ENTER);
  await hasta(() => leer("document.querySelectorAll('.alldebrid .tarjeta-poster').length === 3"), { ms: 40000, que: "tres resultados" });
  assert.equal(await muestra("No se han podido resolver"), false);
  await capturar("alldebrid-resultados");
  // The results come below the form and the focus goes onto the first of them.
  await hasta(async () => /^(Pelicula\.Uno|Serie\.Dos|Otra\.Pelicula)/.test(await foco()), { que: "el foco en el primer resultado" });
  await llevarFoco(DERECHA, /^Otra\.Pelicula\.2020\.mp4/, 3);
  await pulsar(demo.app.s, ENTER);
  await reproduce(demo.app.s, { segundos: 2, que: "el enlace de AllDebrid" });
  await cerrarReproductor();

  // One magnet with several files: the chooser, then the chosen file is unlocked and played.
  await esperarTexto("Cuenta premium");
  await llevarFoco(ABAJO, "Enlace o magnet (uno por línea, o pega varios de golpe)");
  await teclear(m("ef", "Documental.Tres"));
  await llevarFoco(ABAJO, "Reproducir");
  await pulsar(demo.app.s, ENTER);
  await esperarTexto("Este magnet tiene varios archivos — elige cuál reproducir:", 30000);
  await capturar("alldebrid-archivos");
  const primerArchivo = await leer("document.querySelector('.alldebrid-archivo')?.textContent");
  await hasta(async () => (await foco()) === primerArchivo, { que: "el foco en el primer archivo" });
  await llevarFoco(ABAJO, "Muestra.mp4");
  await pulsar(demo.app.s, ENTER);
  await reproduce(demo.app.s, { segundos: 2, que: "el archivo elegido" });
  await cerrarReproductor();
});

/** How many times the app asked the world for a delayed link so far. */
const preguntasDiferido = async () =>
  (await (await fetch(`${demo.origen()}/__mundo/peticiones?ruta=/v4/link/delayed&limite=1000`)).json()).length;

test("AllDebrid: un enlace diferido dice que se está generando y se reproduce; cancelar deja de preguntar", async () => {
  // Follows the story above: the account is connected and the AllDebrid screen is open.
  await esperarTexto("Cuenta premium");
  const enlace = `${demo.origen()}/hoster/archivos/diferido/Pelicula.Lenta.2021.mp4`;
  const escribirEnlace = async (tecla) => {
    await llevarFoco(tecla, "Enlace o magnet (uno por línea, o pega varios de golpe)");
    if (!(await leer("document.activeElement.value"))) await teclear(enlace);
    assert.equal(await leer("document.activeElement.value"), enlace);
    await llevarFoco(ABAJO, "Reproducir");
    await pulsar(demo.app.s, ENTER);
  };

  // The world keeps generating (status 1): the progress says so; «Cancelar» stops the asking.
  await ad("paso", { ms: 600_000 });
  await escribirEnlace(ABAJO);
  await esperarTexto("Resolviendo (generando el enlace)…");
  await hasta(async () => (await preguntasDiferido()) >= 1, { ms: 12000, que: "una pregunta por el enlace diferido" });
  // The focus waits on «Cancelar» while the button that started it is disabled.
  await llevarFoco(DERECHA, "Cancelar", 0);
  await pulsar(demo.app.s, ENTER);
  await hasta(async () => (await leer("document.querySelector('.alldebrid .boton-principal')?.textContent")) === "Reproducir", {
    ms: 3000,
    que: "«Reproducir» de nuevo",
  });
  await esperar(500);
  const alCancelar = await preguntasDiferido();
  await esperar(11000); // two polling intervals
  assert.equal(await preguntasDiferido(), alCancelar, "ninguna pregunta más tras cancelar");
  assert.equal(await estadoVideo(demo.app.s), null);

  // Ready after two short steps: the progress shows while waiting, then the file plays.
  await ad("paso", { ms: 200 });
  await escribirEnlace(ARRIBA);
  await esperarTexto("Resolviendo (generando el enlace)…");
  await reproduce(demo.app.s, { segundos: 2, que: "el enlace diferido" });
  assert.ok((await preguntasDiferido()) > alCancelar);
  assert.equal(await leer("document.querySelector('.rp-nombre')?.textContent"), "Pelicula.Lenta.2021.mp4");
  await cerrarReproductor();
});
