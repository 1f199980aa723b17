// The player's controls, resume, full screen and stored volume.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { ESCAPE, abrirApp, esperar, hasta, pulsar } from "./lib/app.mjs";
import { capturar, clicEnBoton, estadoVideo, leer, moverControl, pedir, prepararHistorias, pulsarBoton, reproducir, reproduce } from "./lib/reproductor.mjs";

const h = prepararHistorias({ before, after });
test("los controles se ocultan a los 4 s y siguen a la vista en pausa", async () => {
  const { s } = h.app;
  await reproducir(s, pedir("vivo", "2", h.directo(2, "ts"), "Mundo Deportes"));
  await reproduce(s, { segundos: 1 });
  await capturar(s, "directo-controles");
  await hasta(async () => (await estadoVideo(s)).controles === "no", { ms: 7000, que: "controles ocultos" });
  await pulsar(s, "\uE015"); // Down: any key shows them again
  assert.equal((await estadoVideo(s)).controles, "si");
  await pulsarBoton(s, "Pausar");
  await esperar(5500);
  const e = await estadoVideo(s);
  assert.equal(e.paused, true);
  assert.equal(e.controles, "si");
  await pulsarBoton(s, "Reproducir");
  await hasta(async () => (await estadoVideo(s)).controles === "no", { ms: 7000, que: "ocultos tras reanudar" });
});

test("una película cerrada a media reproducción sigue donde se dejó; cerca del final empieza de cero", async () => {
  const { s } = h.app;
  // The world's films last 60 s: 25 s is kept; 40 s is within 30 s of the end (finished).
  for (const [cierre, esperado] of [
    [25, 25],
    [40, 0],
  ]) {
    await reproducir(s, pedir("vod", "vod-1003", h.pelicula(1003)));
    await reproduce(s, { segundos: 1 });
    await moverControl(s, ".rp-busqueda", cierre);
    await hasta(async () => (await estadoVideo(s)).t >= cierre + 0.5, { que: `posición ${cierre}` });
    await reproducir(s, null);
    await esperar(300);
    await reproducir(s, pedir("vod", "vod-1003", h.pelicula(1003)));
    // The saved position is read from the store once the metadata is there, then sought.
    const e = await hasta(async () => {
      const e = await estadoVideo(s);
      return e && e.duracion > 0 && !e.paused && Math.abs(e.t - esperado) < 3 ? e : null;
    }, { ms: 10000, que: `cerrada a ${cierre} s, empieza en ${esperado} s` });
    await esperar(1500);
    assert.ok((await estadoVideo(s)).t >= e.t, "sigue avanzando desde ahí");
  }
  await capturar(s, "pelicula-controles");
});

test("pantalla completa: la ventana ocupa la pantalla y Escape la devuelve", async () => {
  const { s } = h.app;
  await reproducir(s, pedir("vod", "vod-1004", h.pelicula(1002, "mkv")));
  await reproduce(s, { segundos: 1 });
  const antes = await s.getWindowRect();
  await clicEnBoton(s, "Pantalla completa");
  await hasta(() => leer(s, "document.fullscreenElement?.classList.contains('rp-imagen')"), { que: "pantalla completa" });
  await hasta(async () => (await leer(s, "innerWidth")) === 1600, { que: "la ventana a pantalla completa" });
  assert.equal(await leer(s, "!!document.querySelector('.rp-titulo')"), false);
  await capturar(s, "pantalla-completa");
  await pulsar(s, ESCAPE);
  await hasta(() => leer(s, "document.fullscreenElement === null && !!document.querySelector('.rp-titulo')"), {
    que: "fuera de pantalla completa con la barra de título",
  });
  await hasta(async () => {
    const r = await s.getWindowRect();
    return r.width === antes.width && r.height === antes.height;
  }, { que: "la ventana a su tamaño" });
});


test("el volumen y el silencio se guardan y vuelven tras reiniciar el programa", async () => {
  let { s } = h.app;
  await reproducir(s, pedir("vivo", "2", h.directo(2, "ts")));
  await reproduce(s, { segundos: 1 });
  await moverControl(s, '.rp-marco input[aria-label="Volumen"]', 0.35);
  await pulsarBoton(s, "Silenciar");
  assert.deepEqual(await leer(s, "[localStorage.lumo_volumen, localStorage.lumo_silenciado]"), ["0.35", "1"]);
  const perfil = h.app.perfil;
  await h.app.cerrar();
  h.app = await abrirApp({ perfil });
  s = h.app.s;
  await reproducir(s, pedir("vivo", "1", h.directo(1, "m3u8")));
  const e = await reproduce(s, { segundos: 1 });
  assert.ok(Math.abs(e.volume - 0.35) < 1e-6, `volumen ${e.volume}`);
  assert.equal(e.muted, true);
  assert.equal(await leer(s, "document.querySelector('.rp-marco input[aria-label=\"Volumen\"]').value"), "0");
  await pulsarBoton(s, "Activar sonido");
  assert.equal((await estadoVideo(s)).muted, false);
  assert.equal(await leer(s, "localStorage.lumo_silenciado"), "0");
});
