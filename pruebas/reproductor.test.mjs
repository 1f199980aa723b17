// Every kind of stream the local world serves plays in the player with picture and sound.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { hasta } from "./lib/app.mjs";
import { leer, nivelDeSonido, pedir, prepararHistorias, reproducir, reproduce, textoDelVelo } from "./lib/reproductor.mjs";

const h = prepararHistorias({ before, after });

const dos = (n) => String(n).padStart(2, "0");
/** A catch-up start two hours ago, in the panel's local-time form. */
function inicioDiferido() {
  const d = new Date(Date.now() - 2 * 3600_000);
  return `${d.getFullYear()}-${dos(d.getMonth() + 1)}-${dos(d.getDate())}:${dos(d.getHours())}-${dos(d.getMinutes())}`;
}

const filas = [
  ["directo HLS (canal 1)", "vivo", "1", "/live/CRED/1.m3u8", "hls"],
  ["directo HLS tras un 302 con segmentos relativos (canal 3)", "vivo", "3", "/live/CRED/3.m3u8", "hls"],
  ["directo TS (canal 2)", "vivo", "2", "/live/CRED/2.ts", "mpegts"],
  ["audio AC-3 (canal 4)", "vivo", "4", "/live/CRED/4.ts", "mpegts"],
  ["vídeo HEVC (canal 5)", "vivo", "5", "/live/CRED/5.ts", "mpegts"],
  ["película MP4", "vod", "vod-1001", "/movie/CRED/1001.mp4", "vod"],
  ["película Matroska", "vod", "vod-1002", "/movie/CRED/1002.mkv", "vod"],
  ["archivo de diferido (TS como a demanda)", "vod", "diferido-1-x", () => `/timeshift/CRED/30/${inicioDiferido()}/1.ts`, "mpegts"],
];

for (const [nombre, tipo, id, ruta, motor] of filas) {
  test(`reproduce ${nombre} con imagen y sonido`, async () => {
    const { s } = h.app;
    const url = h.mundo.origen + (typeof ruta === "function" ? ruta() : ruta).replace("CRED", "demo/demo");
    await reproducir(s, { tipo, canal: { id, nombre, logo: null, grupo: "Pruebas", url } });
    const fin = await reproduce(s, { que: nombre });
    assert.equal(fin.motor, motor);
    assert.equal(fin.muted, false);
    assert.equal(fin.volume, 1);
    const sonido = await nivelDeSonido(s);
    assert.ok(sonido.max > 0.01, `sonido: ${JSON.stringify(sonido)}`);
    assert.equal(await textoDelVelo(s), null);
  });
}

test("la pantalla se mantiene encendida mientras hay algo que reproducir", async () => {
  const { s } = h.app;
  await reproducir(s, pedir("vivo", "1", h.directo(1, "m3u8")));
  await hasta(() => leer(s, "window.__lumoPantallaRetenida()"), { que: "el cerrojo de pantalla tomado" });
  await reproducir(s, null);
  await hasta(async () => !(await leer(s, "window.__lumoPantallaRetenida()")), { que: "el cerrojo soltado" });
});

