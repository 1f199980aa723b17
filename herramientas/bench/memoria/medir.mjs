// Memory at rest of the real test build: the PSS of every process of the app (the host and
// the web view's processes), idle on the demo profile and idle with a 100 000-channel list
// shown in «En Vivo», in one run. Beside the PSS, the memory the same processes would hold
// alone on the machine (see huella.mjs): the PSS moves with whatever else maps the same
// libraries (another WebKit program, another copy of the player), that figure does not.
//
//   herramientas/bench/memoria/correr.sh [--reposo SEGUNDOS]
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { huellaSola } from "./huella.mjs";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { RAIZ, abrirApp, esperar, hasta, nuevoPerfil, pulsar } from "../../../pruebas/lib/app.mjs";
import { escribirPerfilPanel } from "../../../pruebas/lib/en-vivo.mjs";

const { values } = parseArgs({ options: { reposo: { type: "string", default: "20" } } });
const REPOSO_MS = Number(values.reposo) * 1000;
const ENTER = "\uE007";

/** The process and all its descendants, with their names. */
function arbol(pid) {
  const hijos = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!hijos.has(ppid)) hijos.set(ppid, []);
      hijos.get(ppid).push(Number(d));
    } catch {
      // ended meanwhile
    }
  }
  const todos = [];
  const pendientes = [pid];
  while (pendientes.length) {
    const p = pendientes.pop();
    todos.push(p);
    pendientes.push(...(hijos.get(p) ?? []));
  }
  return todos;
}

/** PSS in MiB of each process of the app, by process name. */
function pss(pid) {
  const porNombre = {};
  for (const p of arbol(pid)) {
    try {
      const nombre = readFileSync(`/proc/${p}/comm`, "utf8").trim();
      const kib = Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, "utf8"))[1]);
      porNombre[nombre] = (porNombre[nombre] ?? 0) + kib / 1024;
    } catch {
      // ended meanwhile
    }
  }
  return porNombre;
}

const total = (m) => Object.values(m).reduce((a, b) => a + b, 0);

const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/**
 * Idle for a while, then five samples a second apart: the one of median PSS, and the median
 * of the memory held alone (null where page frames cannot be read).
 */
async function enReposo(app) {
  await esperar(REPOSO_MS);
  const muestras = [];
  const solas = [];
  for (let i = 0; i < 5; i++) {
    muestras.push(pss(app.pid()));
    const h = huellaSola(arbol(app.pid()));
    if (h) solas.push(h.total);
    await esperar(1000);
  }
  muestras.sort((a, b) => total(a) - total(b));
  return { pss: muestras[2], sola: solas.length ? mediana(solas) : null };
}

const portadaLista = (s) =>
  hasta(() => s.executeScript(`return [...document.querySelectorAll("button")].some((x) => x.textContent.includes("En Vivo"))`, []), {
    ms: 60000,
    que: "la portada",
  });

async function demo(origen) {
  const perfil = nuevoPerfil();
  escribirPerfilPanel(perfil, origen);
  const app = await abrirApp({ perfil });
  try {
    await portadaLista(app.s);
    return await enReposo(app);
  } finally {
    await app.cerrar();
  }
}

async function cienMil(origen) {
  const perfil = nuevoPerfil();
  execFileSync(
    process.execPath,
    ["--import", "tsx", "../bench/en-vivo/perfil.ts", "--datos", join(perfil, "datos"), "--origen", origen, "--canales", "100000"],
    { cwd: join(RAIZ, "herramientas/mundo"), stdio: "ignore" },
  );
  const app = await abrirApp({ perfil });
  const { s } = app;
  try {
    await portadaLista(s);
    await s.executeScript(`[...document.querySelectorAll("button")].find((x) => x.textContent.includes("En Vivo")).focus()`, []);
    await pulsar(s, ENTER);
    await hasta(() => s.executeScript(`return document.querySelectorAll('[data-columna="canales"] [data-canal-id]').length > 0`, []), {
      ms: 60000,
      que: "las filas de 100 000 canales",
    });
    const cuantos = await s.executeScript(`return document.querySelector('[data-columna="categorias"] [data-activo="true"]')?.textContent ?? ""`, []);
    const r = await enReposo(app);
    return { r, cuantos };
  } finally {
    await app.cerrar();
  }
}

const carga = loadavg();
const mundo = await lanzarMundo({ puerto: 18480 });
let a;
let b;
try {
  a = await demo(mundo.origen);
  b = await cienMil(mundo.origen);
} finally {
  await mundo.parar();
}
const cargaFin = loadavg();

const nombres = [...new Set([...Object.keys(a.pss), ...Object.keys(b.r.pss)])].sort();
const f = (x) => (x === undefined || x === null ? "–" : x.toFixed(1));
console.log(`| PSS (MiB), en reposo ${REPOSO_MS / 1000} s | perfil demo | 100 000 canales en «En Vivo» |`);
console.log("|---|---|---|");
for (const n of nombres) console.log(`| ${n} | ${f(a.pss[n])} | ${f(b.r.pss[n])} |`);
console.log(`| **total** | **${f(total(a.pss))}** (objetivo ≤ 250) | **${f(total(b.r.pss))}** (objetivo ≤ 400) |`);
console.log(`| a solas (cada página una vez) | ${f(a.sola)} | ${f(b.r.sola)} |`);
console.log(`\nCategoría mostrada: «${b.cuantos}».`);
console.log(`Carga de la máquina (1/5/15 min) al empezar: ${carga.map((x) => x.toFixed(1)).join(" ")}; al acabar: ${cargaFin.map((x) => x.toFixed(1)).join(" ")}`);
