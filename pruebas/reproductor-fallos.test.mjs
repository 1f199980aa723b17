// Faults of streams and servers end in the player's own texts and leave it responsive.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hasta } from "./lib/app.mjs";
import { capturar, leer, pedir, prepararHistorias, reproducir, reproduce, textoDelVelo } from "./lib/reproductor.mjs";

const h = prepararHistorias({ before, after });
const FORMATO = /^Este canal usa un formato de vídeo o audio que este aparato no admite en el reproductor web\. \(CodecUnsupported\)$/;
const fallos = [
  ["un directo TS que responde 404", "vivo", () => h.directo(2, "ts", "estado:404"), /^Error de red al cargar el canal\. \(HttpStatusCodeInvalid\)$/],
  ["un directo TS que responde 503", "vivo", () => h.directo(2, "ts", "estado:503"), /^Error de red al cargar el canal\. \(HttpStatusCodeInvalid\)$/],
  ["un directo HLS que responde 404", "vivo", () => h.directo(1, "m3u8", "estado:404"), /^Error de red al cargar el canal\. Reintentando…$/],
  ["un directo TS que se corta una y otra vez", "vivo", () => h.directo(2, "ts", "cortar:200000"), /^Error de red al cargar el canal\. \(.+\)$/],
  // A page in place of the stream ends before mpegts.js can tell what it is: a drop.
  ["un directo que responde con una página HTML", "vivo", () => h.directo(2, "ts", "html"), /^Error de red al cargar el canal\. \(.+\)$/],
  ["una película que responde 404", "vod", () => `${h.pelicula(1001)}?__fallo=estado:404`, /^No se ha podido reproducir este contenido\.$/],
  // MPEG-2 video (with MP2 sound): neither engine can demultiplex that picture.
  ["un directo TS en vídeo MPEG-2", "vivo", () => `${h.mundo.origen}/formatos/mpeg2/directo.ts`, FORMATO],
  ["un directo HLS en vídeo MPEG-2", "vivo", () => `${h.mundo.origen}/formatos/mpeg2/index.m3u8`, FORMATO],
];
for (const [nombre, tipo, url, texto] of fallos) {
  test(`${nombre}: el velo lo dice y el reproductor sigue respondiendo`, async () => {
    const { s } = h.app;
    await reproducir(s, pedir(tipo, "f", url()));
    const velo = await hasta(() => textoDelVelo(s), { ms: 30000, que: "el texto del error" });
    assert.match(velo, texto);
    if (!/Reintentando/.test(velo)) assert.equal((await leer(s, "window.__lumoErrorReproduccion()")).texto, velo);
    if (/TS que responde 404/.test(nombre)) await capturar(s, "velo-error");
    if (/TS en vídeo MPEG-2/.test(nombre)) await capturar(s, "velo-formato");
    await reproducir(s, pedir("vivo", "1", h.directo(1, "m3u8")));
    await reproduce(s, { segundos: 1 });
    assert.equal(await textoDelVelo(s), null);
  });
}

test("un directo TS que se queda callado 20 s vuelve a reproducirse tras el corte del proxy", async () => {
  const { s } = h.app;
  const { origen } = h.mundo;
  await fetch(`${origen}/__mundo/peticiones`, { method: "DELETE" });
  await fetch(`${origen}/__mundo/fallos`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ ruta: "/live/demo/demo/2.ts", fallo: "estancar:20000@400000", veces: 1 }),
  });
  await reproducir(s, pedir("vivo", "2", h.directo(2, "ts")));
  // The proxy cuts the silent body after 10 s; the engine reconnects without a final text.
  // The stall outlasts the cut by 10 s: the proxy measures silence again after a pause for
  // a slow reader, so a busy machine can push the cut a few seconds late.
  await hasta(async () => {
    const r = await (await fetch(`${origen}/__mundo/peticiones?ruta=/live/demo/demo/2.ts`)).json();
    return (r.peticiones ?? r).length >= 2;
  }, { ms: 45000, cada: 500, que: "la reconexión" });
  await reproduce(s, { segundos: 3, que: "el directo de vuelta" });
  assert.equal((await (await fetch(`${origen}/__mundo/peticiones?ruta=/live/demo/demo/2.ts`)).json()).length, 2);
  assert.equal(await textoDelVelo(s), null);
  await fetch(`${origen}/__mundo/fallos`, { method: "DELETE" });
});
