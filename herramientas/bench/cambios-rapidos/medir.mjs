// Rapid channel switching in the real test build: N switches (default 1000) by key between
// two neighbouring rows of the live screen, one HLS and one MPEG-TS channel of the world,
// Down/Up then Enter each time. Measures, in one run:
//  - the host's open file descriptors and threads with one channel playing, before the
//    switches and after them (back to their level);
//  - for every switch, how long the world kept open each upstream connection of the
//    channel left behind (target: all closed within 1 s);
//  - the web process's memory after the first 50 switches and at the end (target: within
//    50 MiB).
//
//   herramientas/bench/cambios-rapidos/correr.sh [--cambios N] [--pausa MS]
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { RAIZ, abrirApp, esperar, hasta, procesosWeb, pulsar } from "../../../pruebas/lib/app.mjs";
import { videoAvanza } from "../../../pruebas/lib/en-vivo.mjs";

const { values } = parseArgs({
  options: { cambios: { type: "string", default: "1000" }, pausa: { type: "string", default: "300" }, detalle: { type: "boolean" } },
});
const CAMBIOS = Number(values.cambios);
const PAUSA = Number(values.pausa);
const [ABAJO, ARRIBA, ENTER] = ["\uE015", "\uE013", "\uE007"];

const hilos = (pid) => Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
const descriptores = (pid) => readdirSync(`/proc/${pid}/fd`).length;
const rssMiB = (pids) =>
  pids.reduce((t, p) => t + Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${p}/status`, "utf8"))[1]) / 1024, 0);

/** Host fds and threads once they settle: the lowest of a few samples. */
async function nivel(pid) {
  let fds = Infinity;
  let h = Infinity;
  for (let i = 0; i < 6; i++) {
    fds = Math.min(fds, descriptores(pid));
    h = Math.min(h, hilos(pid));
    await esperar(500);
  }
  return { fds, hilos: h };
}

const carga = loadavg();
const mundo = await lanzarMundo({ puerto: 18480 });
const perfil = (await import("../../../pruebas/lib/app.mjs")).nuevoPerfil();
execFileSync(process.execPath, ["--import", "tsx", "../bench/cambios-rapidos/perfil.ts", "--datos", join(perfil, "datos"), "--origen", mundo.origen], {
  cwd: join(RAIZ, "herramientas/mundo"),
  stdio: "ignore",
});
const app = await abrirApp({ perfil });
const { s } = app;
const js = (cuerpo) => s.executeScript(cuerpo, []);
const registro = new Map();
async function leerRegistro() {
  const r = await (await fetch(`${mundo.origen}/__mundo/peticiones?ruta=/live/&limite=2000`)).json();
  for (const p of r) registro.set(`${p.instante}|${p.puerto}|${p.ruta}`, p);
}
try {
  await hasta(() => js(`return [...document.querySelectorAll("button")].some((x) => x.textContent.includes("En Vivo"))`), { ms: 60000 });
  await js(`[...document.querySelectorAll("button")].find((x) => x.textContent.includes("En Vivo")).focus()`);
  await pulsar(s, ENTER);
  await hasta(() => js(`return document.querySelectorAll('[data-columna="canales"] [data-canal-id]').length >= 2`), { ms: 30000 });
  await js(`document.querySelector('[data-columna="canales"] [data-canal-id]').focus()`);
  await pulsar(s, ENTER);
  await hasta(() => videoAvanza(s), { ms: 40000, que: "el primer canal en marcha" });
  const pid = app.pid();
  const antes = await nivel(pid);
  await fetch(`${mundo.origen}/__mundo/peticiones`, { method: "DELETE" });

  // The page notes the moment of every Enter (the switch itself, in the machine's clock).
  // It also notes when each engine lets its worker go (both libraries end their worker in
  // their teardown), to tell the page's share of a late close from the rest.
  await js(`window.__cambios = [];
    window.__sueltos = [];
    document.addEventListener("keydown", (e) => { if (e.key === "Enter") window.__cambios.push(Date.now()); }, true);
    const terminar = Worker.prototype.terminate;
    Worker.prototype.terminate = function () { window.__sueltos.push(Date.now()); return terminar.call(this); };`);
  let web50 = null;
  const serie = [];
  const t0 = Date.now();
  // Ten switches per batch of key actions: the WebDriver round trip stays out of the pace.
  for (let hechos = 0; hechos < CAMBIOS; ) {
    const acciones = [];
    for (let k = 0; k < 10 && hechos < CAMBIOS; k++) {
      hechos++;
      const tecla = hechos % 2 ? ABAJO : ARRIBA;
      acciones.push(
        { type: "keyDown", value: tecla },
        { type: "keyUp", value: tecla },
        { type: "pause", duration: 20 },
        { type: "keyDown", value: ENTER },
        { type: "keyUp", value: ENTER },
        { type: "pause", duration: PAUSA },
      );
    }
    await s.performActions([{ type: "key", id: "teclado", actions: acciones }]);
    await s.releaseActions();
    if (hechos % 50 === 0) await leerRegistro();
    if (hechos === 50) {
      // Measured in the same state as the end: the channel playing, then the same settling.
      await hasta(() => videoAvanza(s), { ms: 40000, que: "el canal del cambio 50 en marcha" }).catch(() => {});
      await esperar(8000);
      web50 = rssMiB(procesosWeb(pid));
    }
    if (hechos % 100 === 0) serie.push(`${hechos}: ${rssMiB(procesosWeb(pid)).toFixed(0)}`);
  }
  const instantes = await js(`return window.__cambios`);
  const sueltos = await js(`return window.__sueltos`);
  const duracion = (Date.now() - t0) / 1000;
  // The last channel plays; then the levels settle.
  const reproduce = await hasta(() => videoAvanza(s), { ms: 40000, que: "el último canal en marcha" }).catch(() => false);
  await esperar(5000);
  await leerRegistro();
  const despues = await nivel(pid);
  const webFin = rssMiB(procesosWeb(pid));

  // For each switch: the upstream requests begun before it and still open at it belong to
  // the channels left behind; each must close within 1 s of the switch.
  const peticiones = [...registro.values()].map((p) => ({
    inicio: Date.parse(p.instante),
    fin: p.cerrada ? Date.parse(p.cerrada) : Infinity,
    ruta: p.ruta,
  }));
  if (values.detalle) {
    for (const t of instantes) console.log(`cambio ${t - t0}`);
    for (const q of peticiones) console.log(`${q.inicio - t0} → ${q.fin - t0} ${q.ruta}`);
  }
  const demoras = [];
  const tardias = [];
  let abiertas = 0;
  for (const t of instantes) {
    for (const p of peticiones) {
      if (p.inicio < t - 50 && p.fin > t) {
        if (p.fin === Infinity) abiertas++;
        else demoras.push(p.fin - t);
        if (p.fin - t > 1000) tardias.push(`${p.ruta} (${p.fin === Infinity ? "sin cerrar" : `${p.fin - t} ms`})`);
      }
    }
  }
  // From each Enter to the first engine teardown after it (the page's share).
  const enPagina = instantes
    .map((t, i) => {
      const siguiente = instantes[i + 1] ?? Infinity;
      const u = sueltos.find((x) => x >= t && x < siguiente);
      return u === undefined ? null : u - t;
    })
    .filter((x) => x !== null)
    .sort((a, b) => a - b);
  const q = (xs, f) => (xs.length ? xs[Math.min(xs.length - 1, Math.floor(f * xs.length))] : 0);
  demoras.sort((a, b) => a - b);
  const tarde = demoras.filter((d) => d > 1000).length;
  const p = (q) => (demoras.length ? demoras[Math.min(demoras.length - 1, Math.floor(q * demoras.length))] : 0);
  const cargaFin = loadavg();
  console.log(`| ${CAMBIOS} cambios (HLS ↔ TS, pausa ${PAUSA} ms, ${duracion.toFixed(0)} s) | Antes | Después | Objetivo |`);
  console.log("|---|---|---|---|");
  console.log(`| Descriptores abiertos del anfitrión | ${antes.fds} | ${despues.fds} | vuelven a su nivel |`);
  console.log(`| Hilos del anfitrión | ${antes.hilos} | ${despues.hilos} | vuelven a su nivel |`);
  console.log(`| RSS del proceso web (MiB), tras 50 cambios / al final | ${web50?.toFixed(1)} | ${webFin.toFixed(1)} (${(webFin - web50).toFixed(1)}) | ≤ +50 |`);
  console.log(
    `| Conexiones del canal dejado que seguían abiertas al cambiar: cuántas / cerradas en más de 1 s / sin cerrar | ${demoras.length + abiertas} | ${tarde} / ${abiertas} | 0 / 0 |`,
  );
  console.log(`| Tiempo hasta el cierre, mediana / p99 / máximo (ms) | ${p(0.5)} / ${p(0.99)} / ${demoras.at(-1) ?? 0} | | ≤ 1000 |`);
  console.log(`| Del Enter a soltar el motor en la página, mediana / p99 / máximo (ms) | ${q(enPagina, 0.5)} / ${q(enPagina, 0.99)} / ${enPagina.at(-1) ?? 0} | | |`);
  if (tardias.length) console.log(`\nCerradas tarde: ${tardias.join(", ")}`);
  console.log(`\nPeticiones del mundo a /live/: ${peticiones.length}. El último canal ${reproduce ? "se reproduce" : "NO se reproduce"}.`);
  console.log(`RSS del proceso web cada 100 cambios, en plena serie (MiB): ${serie.join(", ")}`);
  console.log(`Carga de la máquina (1/5/15 min) al empezar: ${carga.map((x) => x.toFixed(1)).join(" ")}; al acabar: ${cargaFin.map((x) => x.toFixed(1)).join(" ")}`);
} finally {
  await app.cerrar();
  await mundo.parar();
}
