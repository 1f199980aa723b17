#!/usr/bin/env node
// Makes the README's screenshot again (docs/captura-en-vivo.png): the local world and the test
// build on a fresh demo profile, a virtual display, «En Vivo» reached with the keys, the first
// channel playing until its video advances, then the window (1200 × 760) grabbed as PNG.
//
//   herramientas/captura-readme.mjs      (after cmake --build --preset prueba)
//
// Without a display it runs itself again under xvfb-run.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { RAIZ, abrirApp, esperar, hasta, nuevoPerfil, pulsar } from "../pruebas/lib/app.mjs";
import { TECLA, canalActivo, elegirCategoriaConTeclas, enfocado, escribirPerfilPanel, irAEnVivo, pulsarHasta, videoAvanza } from "../pruebas/lib/en-vivo.mjs";
import { lanzarMundo } from "./mundo/lanzar.mjs";

if (!process.env.DISPLAY) {
  const r = spawnSync("xvfb-run", ["-a", "-s", "-screen 0 1600x1000x24", process.execPath, fileURLToPath(import.meta.url)], {
    stdio: "inherit",
  });
  process.exit(r.status ?? 1);
}

const destino = join(RAIZ, "docs/captura-en-vivo.png");
const mundo = await lanzarMundo({ puerto: 18480 });
const perfil = nuevoPerfil();
let app;
try {
  escribirPerfilPanel(perfil, mundo.origen);
  app = await abrirApp({ perfil });
  const { s } = app;
  await irAEnVivo(s);
  await elegirCategoriaConTeclas(s, "Noticias");
  // → from the category column to the first channel row; Enter plays it.
  await pulsarHasta(s, TECLA.derecha, (f) => f.columna === "canales" && f.canal, { max: 3, que: "la primera fila de canales" });
  const primero = (await enfocado(s)).canal;
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await canalActivo(s)) === primero, { que: "el primer canal en marcha" });
  await hasta(() => videoAvanza(s), { ms: 30000, que: "el vídeo del primer canal avanzando" });
  // The programme strip and the channel logos finish loading, the controls fade out.
  await hasta(() => s.executeScript("return !document.body.textContent.includes('Cargando programación')", []), {
    que: "la programación cargada",
  });
  await esperar(4000);
  await hasta(() => videoAvanza(s), { que: "el vídeo avanzando aún" });
  const [ancho, alto] = await s.executeScript("return [innerWidth, innerHeight]", []);
  if (ancho !== 1200 || alto !== 760) throw new Error(`la ventana mide ${ancho} × ${alto}, no 1200 × 760`);
  mkdirSync(join(RAIZ, "docs"), { recursive: true });
  // The web view's own snapshot leaves the video black: the display is grabbed instead, at
  // the place of the 1200 × 760 window (its absolute position, as xwininfo lists it).
  const arbol = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const sitio = arbol.match(/ 1200x760\+-?\d+\+-?\d+ +\+(-?\d+)\+(-?\d+)/);
  if (!sitio) throw new Error("no se encuentra la ventana de 1200 × 760 en la pantalla");
  const [x, y] = [sitio[1], sitio[2]];
  const png = execFileSync("ffmpeg", ["-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size", "1200x760", "-i", `${process.env.DISPLAY}+${x},${y}`,
    "-frames:v", "1", "-f", "image2", "-c:v", "png", "-"], { maxBuffer: 64 * 1024 * 1024 });
  writeFileSync(destino, png);
  console.log(`Captura guardada en docs/captura-en-vivo.png`);
} finally {
  await app?.cerrar();
  await mundo.parar();
  // The web process may still be writing its shader cache: the folder is left if it will not go.
  try {
    rmSync(perfil, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch {
    // a temporary folder
  }
}
