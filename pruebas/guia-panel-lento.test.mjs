// Stories of the programme strip on a slow or failing panel: the short guide shows as soon
// as it arrives, whatever the archive lookup (the panel's whole live list) does, and a failed
// lookup is not asked again at every channel change. Real test build against the stand-in
// world on a free port.
import assert from "node:assert/strict";
import { after, before, beforeEach, test } from "node:test";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
import { abridorDeApps, esperar, hasta, nuevoPerfil, pulsar } from "./lib/app.mjs";
import {
  TECLA,
  elegirCategoriaConTeclas,
  escribirPerfilPanel,
  irAEnVivo,
  pulsarYEsperar,
} from "./lib/en-vivo.mjs";
import { alMundo, capturar } from "./lib/listas.mjs";

let mundo;
const app = abridorDeApps();
before(async () => {
  mundo = await lanzarMundo({ puerto: 0 });
});
after(() => mundo?.parar());
beforeEach(() => alMundo(mundo.origen, "/__mundo/fallos", undefined, "DELETE"));

const js = (s, cuerpo) => s.executeScript(cuerpo, []);
const entradas = (s) => js(s, `return document.querySelectorAll(".franja-programas .franja-entrada").length`);
const conDiferido = (s) => js(s, `return document.querySelectorAll(".franja-entrada.con-diferido").length`);
const enReproduccion = (s) => js(s, `return document.querySelector(".rp-nombre")?.textContent ?? null`);

/** The app on «En Vivo», «Noticias» chosen and the focus on its first channel row. */
async function enNoticias() {
  const perfil = nuevoPerfil();
  escribirPerfilPanel(perfil, mundo.origen);
  const { s } = await app({ perfil });
  await irAEnVivo(s);
  await elegirCategoriaConTeclas(s, "Noticias");
  await pulsarYEsperar(s, TECLA.derecha, (f) => f.columna === "canales" && f.canal, "la primera fila");
  return s;
}

const reglaListaEnVivo = (fallo) =>
  alMundo(mundo.origen, "/__mundo/fallos", {
    ruta: "/player_api.php",
    consulta: { action: "get_live_streams" },
    fallo,
  });

test("con la lista en vivo del panel tardando 15 s, la guía sale enseguida y el diferido después", async () => {
  const s = await enNoticias();
  await reglaListaEnVivo("retraso:15000");
  const desde = Date.now();
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await enReproduccion(s)) === "Mundo Noticias HD", { que: "el canal 1 en marcha" });
  await hasta(async () => (await entradas(s)) > 0, { ms: 8000, que: "la guía en la franja sin esperar al archivo" });
  const guia = Date.now() - desde;
  assert.equal(await conDiferido(s), 0, "el diferido aún sin marcar");
  await capturar(s, "franja-sin-diferido");
  await hasta(async () => (await conDiferido(s)) > 0, { ms: 30000, que: "el diferido marcado cuando contesta el archivo" });
  assert.ok(guia < 8000, `la guía tardó ${guia} ms`);
});

test("un archivo que falla no se vuelve a pedir en cada cambio de canal", async () => {
  const s = await enNoticias();
  await reglaListaEnVivo("estado:503");
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await entradas(s)) > 0, { ms: 15000, que: "la guía del canal 1" });
  const pedidas = async () => {
    const r = await alMundo(mundo.origen, "/__mundo/peticiones?ruta=/player_api.php&limite=200", undefined, "GET");
    return r.filter((p) => /action=get_live_streams/.test(p.ruta)).length;
  };
  await hasta(async () => (await pedidas()) >= 1, { que: "la consulta del archivo, fallida" });
  await esperar(1000);
  const antes = await pedidas();

  // Two more channels of «Noticias», each with its guide.
  for (const nombre of ["Estación Noticias 8", "Señal Noticias 15"]) {
    await pulsarYEsperar(s, TECLA.abajo, (f) => f.texto.includes(nombre), `la fila de «${nombre}»`);
    await pulsar(s, TECLA.enter);
    await hasta(async () => (await enReproduccion(s)) === nombre, { que: `«${nombre}» en marcha` });
    await hasta(async () => (await entradas(s)) > 0, { ms: 15000, que: `la guía de «${nombre}»` });
  }
  await esperar(1000);
  assert.equal(await pedidas(), antes, "ninguna consulta más del archivo");
});
