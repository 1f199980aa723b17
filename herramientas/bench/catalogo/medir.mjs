// Films and global-search benchmark in the real test build: the world's big panel (150 000
// films, 30 000 series, 30 000 channels) beside the same panel with 1 000 of each, in one
// run. Times in the page's own clock (event time stamps), so WebDriver's round trips never
// count. For each panel:
//  - first opening of «Películas» (Enter → first cards drawn) while the catalogue still loads,
//    and the time from the home ready to that;
//  - grid open: Enter on «Películas» from the home with the catalogue loaded → first cards
//    drawn (next frame), the median of three;
//  - a filter letter: key → first frame whose grid is the one filtered with the new text
//    (the header marks the text its grid was filtered with), one letter at a time;
//  - arrows: key → next frame with the focus moved, 200 presses down the first category
//    (the largest one on the big panel);
//  - global search: key → first frame whose results are those of the new text;
//  - long tasks: gaps between frames above 50 ms while doing all that, each with the page
//    thread's processor time within it (WebKit has no long-task entries: a worker samples
//    the thread's scheduler figures, so a gap that is the machine sharing its processors
//    shows as time waited, not run);
//  - PSS of all the app's processes at rest, after the above.
//
//   herramientas/bench/catalogo/correr.sh
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { vigilarHilo } from "../en-vivo/hilo.mjs";
import { ABAJO, ENTER, ESCAPE, RAIZ, abrirApp, esperar, hasta, nuevoPerfil, procesosWeb, pulsar } from "../../../pruebas/lib/app.mjs";

/** World accounts (password "grande") and their film counts. */
const PANELES = [
  ["grande-1000-1000-1000", 1000],
  ["grande", 150000],
];
const PULSACIONES = 200;
const APERTURAS = 3;
const LETRAS = [..."la noche"];
const REPOSO_MS = 10000;

const js = (s, cuerpo, args = []) => s.executeScript(cuerpo, args);

function escribirPerfilPanel(perfil, origen, usuario) {
  execFileSync(
    process.execPath,
    ["--import", "tsx", "../bench/en-vivo/perfil.ts", "--datos", join(perfil, "datos"), "--origen", origen, "--panel", usuario],
    { cwd: join(RAIZ, "herramientas/mundo"), stdio: "ignore" },
  );
}

/** Every process under `pid` (the window process, its web and network processes). */
function arbol(pid) {
  const hijos = new Map();
  for (const p of execFileSync("ps", ["-e", "-o", "pid=,ppid="]).toString().trim().split("\n")) {
    const [h, padre] = p.trim().split(/\s+/).map(Number);
    if (!hijos.has(padre)) hijos.set(padre, []);
    hijos.get(padre).push(h);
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

/** MiB of PSS of the app's processes (window, web and network processes), by process name. */
function pssMiB(pid) {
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

const sumaPss = (m) => Object.values(m).reduce((a, b) => a + b, 0);

// Installed once in the page: a frame loop that records the gaps between frames and closes
// the pending measure in the first frame that shows its result.
const SONDAS = `
  if (!window.__banco) {
    const b = (window.__banco = { huecos: [], teclas: [], midiendo: false });
    let previo = performance.now();
    let teclas = [];
    let espera = null;
    const listo = {
      foco: () => true,
      filtro: () => {
        const h = document.querySelector(".vod-cabecera");
        return h && h.getAttribute("data-filtro") === h.querySelector("input").value;
      },
      busqueda: () => {
        const i = document.querySelector(".busqueda-entrada");
        const r = document.querySelector(".busqueda-resultados");
        return i && r && r.getAttribute("data-termino") === i.value;
      },
      rejilla: () => !!document.querySelector('[data-columna="rejilla"] .tarjeta-poster'),
    };
    const cuadro = (t) => {
      if (b.midiendo && t - previo > 50) b.huecos.push([performance.timeOrigin + previo, performance.timeOrigin + t]);
      previo = t;
      if (espera && listo[espera.tipo]()) {
        const ahora = performance.now();
        for (const k of espera.teclas) b.teclas.push(ahora - k);
        espera = null;
      }
      if (b.pausado) b.pausado = "sí";
      else requestAnimationFrame(cuadro);
    };
    requestAnimationFrame(cuadro);
    b.pausar = () => { b.pausado = true; };
    b.seguir = () => { if (b.pausado === "sí") { previo = performance.now(); requestAnimationFrame(cuadro); } b.pausado = false; };
    const cerrar = (tipo) => {
      if (teclas.length === 0) return;
      espera = { teclas: [...(espera?.teclas ?? []), ...teclas], tipo };
      teclas = [];
    };
    b.limpiar = () => { teclas = []; espera = null; b.teclas = []; };
    /** What the next keys wait for: "foco" (a focus move), "filtro", "busqueda" or "rejilla". */
    b.esperar = (tipo) => { b.tipo = tipo; };
    window.addEventListener("keydown", (e) => { teclas.push(e.timeStamp); if (b.tipo === "rejilla") cerrar("rejilla"); }, true);
    document.addEventListener("focusin", () => { if (b.tipo === "foco") cerrar("foco"); }, true);
    document.addEventListener("input", () => { if (b.tipo === "filtro" || b.tipo === "busqueda") cerrar(b.tipo); }, true);
  }`;

/** Milliseconds to add to the page's wall clock (timeOrigin + now) to get this process's. */
async function desfasePagina(s) {
  let mejor = null;
  for (let i = 0; i < 7; i++) {
    const a = performance.timeOrigin + performance.now();
    const p = await js(s, `return performance.timeOrigin + performance.now()`);
    const b = performance.timeOrigin + performance.now();
    if (!mejor || b - a < mejor.ida) mejor = { ida: b - a, desfase: (a + b) / 2 - p };
  }
  return mejor.desfase;
}

function clasificar(huecos, hilos, desfase) {
  return huecos.map(([a, b]) => {
    let cpu = 0;
    let espera = 0;
    for (const h of hilos) {
      const r = h.tramo(a + desfase, b + desfase);
      cpu += r ? r.cpu : NaN;
      espera += r ? r.espera : NaN;
    }
    return { ms: b - a, cpu, espera };
  });
}

function percentil(xs, p) {
  const o = [...xs].sort((a, b) => a - b);
  return o.length ? o[Math.min(o.length - 1, Math.ceil((p / 100) * o.length) - 1)] : NaN;
}

const portada = (s) =>
  hasta(() => js(s, `return [...document.querySelectorAll("button")].some((x) => x.textContent.includes("Películas")) && !!document.querySelector("h1")`), {
    ms: 60000,
    que: "la portada",
  });

async function alInicio(s) {
  for (let i = 0; i < 10 && !(await js(s, `return !!document.querySelector("h1")`)); i++) {
    await pulsar(s, ESCAPE);
    await esperar(300);
  }
  await portada(s);
}

/** Enter on the home's «Películas» → first cards drawn; ms in the page's clock. */
async function abrirPeliculas(s, ms = 20000) {
  await js(s, `[...document.querySelectorAll("button")].find((x) => x.textContent.includes("Películas")).focus(); window.__banco.limpiar(); window.__banco.esperar("rejilla")`);
  await pulsar(s, ENTER);
  return hasta(() => js(s, `return window.__banco.teclas[0] ?? null`), { ms, que: "la rejilla de películas" });
}

/** Types `letras` one at a time into the focused field; each key → frame of its result. */
async function teclearMidiendo(s, tipo, letras) {
  const tiempos = [];
  for (const l of letras) {
    await js(s, `window.__banco.limpiar(); window.__banco.esperar(${JSON.stringify(tipo)})`);
    await pulsar(s, l);
    tiempos.push(await hasta(() => js(s, `return window.__banco.teclas[0] ?? null`), { ms: 20000, que: `la letra «${l}»` }));
  }
  return tiempos;
}

async function medir(plantilla, usuario, n) {
  const app = await abrirApp({ perfil: plantilla });
  const { s } = app;
  let hilos = [];
  try {
    const t0 = Date.now();
    await portada(s);
    hilos = procesosWeb(app.pid()).map((p) => vigilarHilo(p));
    await js(s, SONDAS);
    // First opening: the catalogue may still be loading; the cards come when it is there.
    const primera = await abrirPeliculas(s, 180000);
    const hastaCatalogo = Date.now() - t0;
    await alInicio(s);
    await esperar(1500);

    await js(s, `window.__banco.huecos = []; window.__banco.midiendo = true`);
    const aperturas = [];
    for (let i = 0; i < APERTURAS; i++) {
      aperturas.push(await abrirPeliculas(s));
      if (i < APERTURAS - 1) {
        await alInicio(s);
        await esperar(800);
      }
    }
    const categoria = await js(s, `return document.querySelector(".vod-titulo")?.textContent ?? ""`);
    const enCategoria = await js(s, `return document.querySelector('[data-columna="categorias"] [data-activo="true"] .fila-categoria-cantidad')?.textContent ?? ""`);

    // Filter letters in the grid's own field, then emptied again.
    await js(s, `document.querySelector(".vod-buscar").focus()`);
    const filtro = await teclearMidiendo(s, "filtro", LETRAS);
    const tarjetasFiltradas = await js(s, `return document.querySelectorAll('[data-columna="rejilla"] .tarjeta-poster').length`);
    await js(s, `window.__banco.esperar(null)`);
    for (const _ of LETRAS) await pulsar(s, "\uE003");
    await hasta(() => js(s, `return document.querySelector(".vod-cabecera")?.getAttribute("data-filtro") === ""`), { que: "la categoría entera" });
    await esperar(500);

    // Arrows down the grid from its first card.
    await js(s, `document.querySelector('[data-columna="rejilla"] .tarjeta-poster').focus(); window.__banco.limpiar(); window.__banco.esperar("foco")`);
    const acciones = [];
    for (let i = 0; i < PULSACIONES; i++) acciones.push({ type: "keyDown", value: ABAJO }, { type: "keyUp", value: ABAJO }, { type: "pause", duration: 30 });
    await s.performActions([{ type: "key", id: "teclado", actions: acciones }]);
    await s.releaseActions();
    await esperar(500);
    const flechas = await js(s, `return window.__banco.teclas.splice(0)`);
    const tarjetas = await js(s, `return document.querySelectorAll('[data-columna="rejilla"] .tarjeta-poster').length`);

    // Global search: opened from the section bar, letters typed one at a time.
    await js(s, `window.__banco.esperar(null); document.querySelector(".busqueda-abrir").focus()`);
    await pulsar(s, ENTER);
    await hasta(() => js(s, `return document.activeElement?.classList.contains("busqueda-entrada")`), { que: "el buscador" });
    const busqueda = await teclearMidiendo(s, "busqueda", LETRAS);
    const resultados = await js(s, `return document.querySelectorAll(".busqueda-fila").length`);
    await js(s, `window.__banco.esperar(null)`);
    await pulsar(s, ESCAPE);
    await esperar(500);

    const desfase = await desfasePagina(s);
    const huecos = clasificar(await js(s, `window.__banco.midiendo = false; return window.__banco.huecos.splice(0)`), hilos, desfase);

    // At rest with the films shown, the bench's frame loop stopped.
    await js(s, `window.__banco.pausar()`);
    await esperar(REPOSO_MS);
    const muestras = [];
    for (let i = 0; i < 5; i++) {
      muestras.push(pssMiB(app.pid()));
      await esperar(1000);
    }
    muestras.sort((a, b) => sumaPss(a) - sumaPss(b));
    const porProceso = muestras[2];
    const pss = sumaPss(porProceso);
    return { usuario, n, primera, hastaCatalogo, aperturas, categoria, enCategoria, filtro, tarjetasFiltradas, flechas, tarjetas, busqueda, resultados, huecos, pss, porProceso };
  } catch (e) {
    // The host's own account of a failure (a web process restarted, say) is in its output.
    console.error(`${usuario}: ${e.message}\n${app.errores().slice(-3000)}`);
    throw e;
  } finally {
    for (const h of hilos) await h.parar();
    await app.cerrar();
  }
}

// A free port: the demo keeps 18480, and the apps opened here are pointed at this world.
const mundo = await lanzarMundo({ puerto: 0 });
const resultados = [];
try {
  for (const [usuario, n] of PANELES) {
    const perfil = nuevoPerfil();
    escribirPerfilPanel(perfil, mundo.origen, usuario);
    resultados.push(await medir(perfil, usuario, n));
  }
} finally {
  await mundo.parar();
}

const f = (x) => (Number.isFinite(x) ? x.toFixed(1) : "—");
const propias = (hs) => hs.filter((h) => !(h.cpu <= 50));
console.log(`Carga media (1, 5, 15 min) al terminar: ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
console.log(
  "| películas | 1.ª apertura, cargando (ms) | portada → películas (ms, reloj del banco) | apertura de la rejilla (ms, mediana de 3) | filtro por letra máx / mediana (ms) | flecha p50 / p95 (ms, n) | búsqueda por letra máx / mediana (ms) | huecos > 50 ms (máx) | de ellos, tareas de la página > 50 ms de CPU (máx CPU) | PSS en reposo (MiB) |",
);
console.log("|---|---|---|---|---|---|---|---|---|---|");
for (const r of resultados)
  console.log(
    `| ${r.n} | ${f(r.primera)} | ${r.hastaCatalogo} | ${f(percentil(r.aperturas, 50))} | ${f(Math.max(...r.filtro))} / ${f(percentil(r.filtro, 50))} | ${f(percentil(r.flechas, 50))} / ${f(percentil(r.flechas, 95))} (${r.flechas.length}) | ${f(Math.max(...r.busqueda))} / ${f(percentil(r.busqueda, 50))} | ${r.huecos.length} (${f(Math.max(0, ...r.huecos.map((h) => h.ms)))}) | ${propias(r.huecos).length} (${f(Math.max(0, ...r.huecos.map((h) => h.cpu)))}) | ${f(r.pss)} |`,
  );
const [, g] = resultados;
console.log(`\nObjetivos con 150 000: apertura ≤ 300 ms: ${f(percentil(g.aperturas, 50))}; filtro ≤ 50 ms por letra: ${f(Math.max(...g.filtro))}; flecha p95 ≤ 16 ms: ${f(percentil(g.flechas, 95))}; ninguna tarea > 50 ms: ${propias(g.huecos).length}; PSS ≤ 450 MiB: ${f(g.pss)}; búsqueda ≤ 100 ms por letra: ${f(Math.max(...g.busqueda))}`);
for (const r of resultados) {
  console.log(`${r.n}: PSS por proceso (MiB): ${Object.entries(r.porProceso).map(([k, v]) => `${k} ${f(v)}`).join(", ")}`);
  console.log(`${r.n}: categoría «${r.categoria}» (${r.enCategoria}), aperturas ${r.aperturas.map(f).join(" ")}, filtro ${r.filtro.map(f).join(" ")} (${r.tarjetasFiltradas} tarjetas con «${LETRAS.join("")}»), búsqueda ${r.busqueda.map(f).join(" ")} (${r.resultados} filas), ${r.tarjetas} tarjetas tras las flechas`);
  for (const h of r.huecos) console.log(`${r.n}: hueco de ${f(h.ms)} ms: la página ${f(h.cpu)} ms en procesador y ${f(h.espera)} ms esperando uno`);
}
