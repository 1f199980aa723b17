// Live-screen benchmark in the real test build: a 100 000-channel list beside a 1 000-channel
// one, in one run. Measures, in the page's own clock (event time stamps, so WebDriver's round
// trips never count):
//  - start: navigation start → home ready (lists read), and Enter on «En Vivo» → first
//    channel rows drawn and focusable (next frame); the median of several starts of each
//    size, taken in turns (1k, 100k, 1k, …) on copies of profiles written beforehand, so
//    that a busy moment of the shared machine weighs on both sizes alike;
//  - arrow focus: key event → next frame after the focus moved, 200 presses down the list,
//    with the row reached (a press that lands elsewhere shows there) and the processor time
//    the app's processes spent per press (a figure the machine's load moves far less);
//  - filter: key event → first frame in which the list drawn is the one for the new text
//    (the column marks the text its rows were filtered with), one letter at a time;
//  - long tasks: page-thread gaps between frames above 50 ms while browsing (arrows, filter,
//    idle, a favourite marked and unmarked), and how much of each gap the page's thread spent
//    on a processor (WebKit has no long-task entries; a worker samples the thread's scheduler
//    figures, so a gap that is the machine's sharing of its processors, not the page's work,
//    shows as time waited rather than run);
//  - a sliding title: the page thread's processor time per second while the focused row's
//    long name slides, beside a focused row whose name fits;
//  - arrow focus in the category column of a list with 10 000 categories (one channel
//    each): the same key → frame figure, 200 presses down from the first category;
//  - the start on the world's big panel (an Xtream list of 30 000 channels in 147 categories,
//    whose 150 000 films and 30 000 series load at start as for every panel list) beside the
//    same panel with 1 000 channels, 1 000 films and 1 000 series: the same start figures,
//    in turns.
//
//   herramientas/bench/en-vivo/correr.sh [--solo-categorias | --solo-paneles]
import { execFileSync } from "node:child_process";
import { cpSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { vigilarHilo } from "./hilo.mjs";
import { RAIZ, abrirApp, hasta, nuevoPerfil, procesosWeb, pulsar } from "../../../pruebas/lib/app.mjs";

const TAMANOS = [1000, 100000];
/** Categories of the category-column case (one channel in each). */
const CATEGORIAS = 10000;
const soloCategorias = process.argv.includes("--solo-categorias");
const soloPaneles = process.argv.includes("--solo-paneles");
/** Panel accounts of the world (password "grande") and their live channel counts. */
const PANELES = [
  ["grande-1000-1000-1000", 1000],
  ["grande", 30000],
];
const ARRANQUES_PANEL = 7;
// Starts of each size measured before the full run of each size (which adds one more).
const ARRANQUES = 4;
const PULSACIONES = 200;
const ABAJO = "\uE015";
const ENTER = "\uE007";
const DERECHA = "\uE014";

const js = (s, cuerpo, args = []) => s.executeScript(cuerpo, args);

/** Processor milliseconds (user + system) spent so far by a process (all its threads). */
function cpuMs(pid, hilo = null) {
  const st = readFileSync(hilo === null ? `/proc/${pid}/stat` : `/proc/${pid}/task/${hilo}/stat`, "utf8");
  const campos = st.slice(st.lastIndexOf(")") + 2).split(" ");
  return (Number(campos[11]) + Number(campos[12])) * 10;
}

/**
 * Processor time of the app (window process and web processes, every thread) and of the
 * page's own thread (the web process's main thread: scripts, style, layout, painting).
 * The rest is the window process and the web process's other threads (with accelerated
 * compositing on a machine without a GPU, the software GL that draws every frame).
 */
function cpuApp(app) {
  const web = procesosWeb(app.pid());
  return {
    total: [app.pid(), ...web].reduce((t, p) => t + cpuMs(p), 0),
    pagina: web.reduce((t, p) => t + cpuMs(p, p), 0),
  };
}

function escribirPerfil(perfil, origen, n, categorias = 1) {
  execFileSync(
    process.execPath,
    ["--import", "tsx", "../bench/en-vivo/perfil.ts", "--datos", join(perfil, "datos"), "--origen", origen, "--canales", String(n), "--categorias", String(categorias)],
    { cwd: join(RAIZ, "herramientas/mundo"), stdio: "ignore" },
  );
}

function escribirPerfilPanel(perfil, origen, usuario) {
  execFileSync(
    process.execPath,
    ["--import", "tsx", "../bench/en-vivo/perfil.ts", "--datos", join(perfil, "datos"), "--origen", origen, "--panel", usuario],
    { cwd: join(RAIZ, "herramientas/mundo"), stdio: "ignore" },
  );
}

// Installed once in the page: a frame loop that watches the gaps between frames and closes
// the pending measure in the first frame that shows its result (a focus move, or the list
// drawn for the filter text typed).
const SONDAS = `
  if (!window.__banco) {
    const b = (window.__banco = { huecos: [], teclas: [], midiendo: false });
    let previo = performance.now();
    // Keys not yet answered; a press that comes before the focus left the row of the one
    // before (the list still drawing) is answered by the same later move.
    let teclas = [];
    let espera = null;
    const filtroDibujado = () => {
      const col = document.querySelector('[data-columna="canales"]');
      return col && col.getAttribute("data-filtro") === col.querySelector("input").value;
    };
    const cuadro = (t) => {
      if (b.midiendo && t - previo > 50) b.huecos.push([performance.timeOrigin + previo, performance.timeOrigin + t]);
      previo = t;
      if (espera && (espera.foco || (espera.filtro && filtroDibujado()))) {
        const ahora = performance.now();
        for (const k of espera.teclas) b.teclas.push(ahora - k);
        espera = null;
      }
      if (b.pausado) b.pausado = "sí";
      else requestAnimationFrame(cuadro);
    };
    requestAnimationFrame(cuadro);
    // The frame loop stops while the idle cost of the page is measured (it would draw frames
    // the page does not ask for), and starts again afterwards.
    b.pausar = () => { b.pausado = true; };
    b.seguir = () => { if (b.pausado === "sí") { previo = performance.now(); requestAnimationFrame(cuadro); } b.pausado = false; };
    const cerrar = (tipo) => {
      if (teclas.length === 0) return;
      espera = { teclas: [...(espera?.teclas ?? []), ...teclas], [tipo]: true };
      teclas = [];
    };
    b.limpiar = () => { teclas = []; espera = null; b.teclas = []; };
    window.addEventListener("keydown", (e) => teclas.push(e.timeStamp), true);
    document.addEventListener("focusin", () => cerrar("foco"), true);
    document.addEventListener("input", () => cerrar("filtro"), true);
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

/**
 * Each gap between frames with the processor time the page threads ran and waited within
 * it (NaN when the samples do not cover it). A gap the page itself filled shows a run time
 * near its length; one the machine's sharing made shows mostly waiting.
 */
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

/** Gaps whose page run time exceeds 50 ms (or is unknown): the page's own long tasks. */
const propias = (huecos) => huecos.filter((h) => !(h.cpu <= 50));

function percentil(xs, p) {
  const o = [...xs].sort((a, b) => a - b);
  return o.length ? o[Math.min(o.length - 1, Math.ceil((p / 100) * o.length) - 1)] : NaN;
}

/** A fresh profile holding a copy of the data of `plantilla`. */
function copiaDe(plantilla) {
  const perfil = nuevoPerfil();
  cpSync(join(plantilla, "datos"), join(perfil, "datos"), { recursive: true });
  return perfil;
}

/**
 * The start in an app just opened: home ready (lists read), then Enter on «En Vivo» → first
 * channel rows drawn. `antesDeEntrar` runs once the home is ready.
 */
async function medirArranque(s, antesDeEntrar = () => {}) {
  // Home ready: the lists are read (polled every 10 ms in the page's clock).
  const inicio = await s.executeAsyncScript(
      `const listo = arguments[0];
       const mirar = () => {
         const b = [...document.querySelectorAll("button")].find((x) => x.textContent.includes("En Vivo"));
         if (b) listo(performance.now()); else setTimeout(mirar, 10);
       };
       mirar();`,
    [],
  );
  antesDeEntrar();
  await js(s, SONDAS);
  await js(s, `[...document.querySelectorAll("button")].find((x) => x.textContent.includes("En Vivo")).focus()`);
  await js(s, `window.__banco.entrada = null;
    window.addEventListener("keydown", (e) => { window.__banco.t0 ??= e.timeStamp; }, { capture: true, once: true });
    const obs = new MutationObserver(() => {
      const fila = document.querySelector('[data-columna="canales"] [data-canal-id]');
      if (fila) { obs.disconnect(); requestAnimationFrame(() => { window.__banco.entrada = performance.now() - window.__banco.t0; }); }
    });
    obs.observe(document.body, { childList: true, subtree: true });`);
  await pulsar(s, ENTER);
  const entrada = await hasta(() => js(s, `return window.__banco.entrada`), { ms: 60000, que: "las filas" });
  return { inicio, entrada };
}

/** One start alone on a copy of `plantilla`. */
async function soloArranque(plantilla) {
  const app = await abrirApp({ perfil: copiaDe(plantilla) });
  try {
    return await medirArranque(app.s);
  } finally {
    await app.cerrar();
  }
}

async function medir(plantilla, n, arranques) {
  const app = await abrirApp({ perfil: copiaDe(plantilla) });
  const { s } = app;
  try {
    let hilos = [];
    arranques.push(await medirArranque(s, () => (hilos = procesosWeb(app.pid()).map((p) => vigilarHilo(p)))));
    const total = (a) => a.inicio + a.entrada;
    const { inicio, entrada } = [...arranques].sort((a, b) => total(a) - total(b))[arranques.length >> 1];

    // Arrow focus: from the first row, 200 presses down in one batch of key actions.
    const primera = await js(s, `const f = document.querySelector('[data-columna="canales"] [data-canal-id]'); f.focus(); window.__banco.limpiar(); window.__banco.huecos = []; window.__banco.midiendo = true; return f.textContent;`);
    const cpu0 = cpuApp(app);
    const acciones = [];
    for (let i = 0; i < PULSACIONES; i++) acciones.push({ type: "keyDown", value: ABAJO }, { type: "keyUp", value: ABAJO }, { type: "pause", duration: 30 });
    await s.performActions([{ type: "key", id: "teclado", actions: acciones }]);
    await s.releaseActions();
    await new Promise((r) => setTimeout(r, 300));
    const cpu1 = cpuApp(app);
    const cpuFlecha = { total: (cpu1.total - cpu0.total) / PULSACIONES, pagina: (cpu1.pagina - cpu0.pagina) / PULSACIONES };
    const flechas = await js(s, `return window.__banco.teclas.splice(0)`);
    const filaFinal = await js(s, `return document.activeElement?.textContent ?? ""`);

    const desfase = await desfasePagina(s);
    const huecosFlechas = clasificar(await js(s, `return window.__banco.huecos.splice(0)`), hilos, desfase);

    // Filter: letters typed into the field over the whole category.
    await js(s, `document.querySelector('[data-columna="canales"] input').focus(); window.__banco.limpiar()`);
    const letras = [..."generado 9"];
    const filtro = [];
    const cpuF0 = cpuApp(app);
    for (const l of letras) {
      await js(s, `window.__banco.limpiar()`);
      await pulsar(s, l);
      filtro.push(await hasta(() => js(s, `return window.__banco.teclas[0] ?? null`), { ms: 10000, que: "el filtro" }));
    }
    const cpuLetra = (cpuApp(app).pagina - cpuF0.pagina) / letras.length;
    const filas = await js(s, `return document.querySelectorAll('[data-columna="canales"] [data-canal-id]').length`);
    // The field emptied again, a letter at a time (the whole category back in the rows).
    for (const _ of letras) await pulsar(s, "\uE003");
    await hasta(() => js(s, `return document.querySelector('[data-columna="canales"]').getAttribute("data-filtro") === ""`), { que: "la categoría entera" });
    await js(s, `document.querySelector(".columna-canales-lista").scrollTop = 0`);
    await hasta(() => js(s, `return [...document.querySelectorAll('[data-columna="canales"] [data-canal-id]')].slice(0, 2).map((f) => f.textContent.includes("·")).join()`) .then((x) => x === "false,true"), { que: "las dos primeras filas" });
    const huecosFiltro = clasificar(await js(s, `return window.__banco.huecos.splice(0)`), hilos, desfase);

    // A sliding title: the second row's long name slides while it has the focus; the first
    // row's fits. Processor time per second of the page thread and of the whole app over 3 s
    // each, with the bench's own frame loop stopped.
    const reposo = async (fila) => {
      await js(s, `document.querySelectorAll('[data-columna="canales"] [data-canal-id]')[${fila}].focus(); window.__banco.pausar()`);
      await new Promise((r) => setTimeout(r, 500));
      const desde = performance.timeOrigin + performance.now();
      const app0 = cpuApp(app).total;
      await new Promise((r) => setTimeout(r, 3000));
      const hasta_ = performance.timeOrigin + performance.now();
      const app1 = cpuApp(app).total;
      await js(s, `window.__banco.seguir()`);
      await new Promise((r) => setTimeout(r, 50)); // a sample past the end
      const s_ = (hasta_ - desde) / 1000;
      return { pagina: hilos.reduce((t, h) => t + (h.tramo(desde, hasta_)?.cpu ?? NaN), 0) / s_, app: (app1 - app0) / s_ };
    };
    const deslizando = await reposo(1);
    const quieto = await reposo(0);
    const desliza = await js(s, `return document.querySelectorAll('[data-columna="canales"] .titulo-deslizante.desliza').length`);
    const huecosReposo = clasificar(await js(s, `return window.__banco.huecos.splice(0)`), hilos, desfase);

    // A favourite marked and unmarked with → on the focused row (the first one makes the
    // «★ Favoritos» category appear, the second removes it).
    for (const _ of [1, 2]) {
      await pulsar(s, DERECHA);
      await new Promise((r) => setTimeout(r, 400));
    }
    const huecosFavorito = clasificar(await js(s, `return window.__banco.huecos.splice(0)`), hilos, desfase);
    await js(s, `window.__banco.midiendo = false`);
    for (const h of hilos) await h.parar();
    return { n, inicio, entrada, arranques, flechas, cpuFlecha, cpuLetra, primera, filaFinal, filtro, filas, huecosFlechas, huecosFiltro, huecosReposo, huecosFavorito, deslizando, quieto, desliza };
  } finally {
    await app.cerrar();
  }
}

/**
 * Arrow focus down the category column of a list with `CATEGORIAS` categories: key event →
 * next frame after the focus moved, and the processor time per press.
 */
async function medirCategorias(plantilla) {
  const app = await abrirApp({ perfil: copiaDe(plantilla) });
  const { s } = app;
  try {
    await medirArranque(s);
    const filas = await js(s, `return document.querySelectorAll('[data-columna="categorias"] .fila-categoria').length`);
    const primera = await js(s, `const f = document.querySelector('[data-columna="categorias"] .fila-categoria'); f.focus(); window.__banco.limpiar(); return f.textContent;`);
    const cpu0 = cpuApp(app);
    const acciones = [];
    for (let i = 0; i < PULSACIONES; i++) acciones.push({ type: "keyDown", value: ABAJO }, { type: "keyUp", value: ABAJO }, { type: "pause", duration: 30 });
    await s.performActions([{ type: "key", id: "teclado", actions: acciones }]);
    await s.releaseActions();
    await new Promise((r) => setTimeout(r, 300));
    const cpu1 = cpuApp(app);
    const flechas = await js(s, `return window.__banco.teclas.splice(0)`);
    const filaFinal = await js(s, `return document.activeElement?.textContent ?? ""`);
    return {
      flechas,
      cpu: { total: (cpu1.total - cpu0.total) / PULSACIONES, pagina: (cpu1.pagina - cpu0.pagina) / PULSACIONES },
      filas,
      primera,
      filaFinal,
    };
  } finally {
    await app.cerrar();
  }
}

// A free port: the demo keeps 18480, and the apps opened here are pointed at this world.
const mundo = await lanzarMundo({ puerto: 0 });
const resultados = [];
let categorias;
const paneles = PANELES.map(() => []);
try {
  if (!soloCategorias) {
    const plantillas = PANELES.map(([usuario]) => {
      const perfil = nuevoPerfil();
      escribirPerfilPanel(perfil, mundo.origen, usuario);
      return perfil;
    });
    for (let i = 0; i < ARRANQUES_PANEL; i++)
      for (const [k, plantilla] of plantillas.entries()) paneles[k].push(await soloArranque(plantilla));
  }
  const perfilCategorias = nuevoPerfil();
  escribirPerfil(perfilCategorias, mundo.origen, CATEGORIAS, CATEGORIAS);
  if (!soloPaneles) categorias = await medirCategorias(perfilCategorias);
  if (!soloCategorias && !soloPaneles) {
    const plantillas = TAMANOS.map((n) => {
      const perfil = nuevoPerfil();
      escribirPerfil(perfil, mundo.origen, n);
      return perfil;
    });
    const arranques = TAMANOS.map(() => []);
    for (let i = 0; i < ARRANQUES; i++)
      for (const [k, plantilla] of plantillas.entries()) arranques[k].push(await soloArranque(plantilla));
    for (const [k, n] of TAMANOS.entries()) resultados.push(await medir(plantillas[k], n, arranques[k]));
  }
} finally {
  await mundo.parar();
}

const f = (x) => (Number.isFinite(x) ? x.toFixed(1) : "—");
console.log(`Carga media (1, 5, 15 min) al terminar: ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
if (!soloCategorias) {
  const totalA = (a) => a.inicio + a.entrada;
  const medianaA = (as) => [...as].sort((a, b) => totalA(a) - totalA(b))[as.length >> 1];
  console.log("| panel | canales | inicio → portada (ms) | Enter → filas (ms) | total (ms) |");
  console.log("|---|---|---|---|---|");
  for (const [k, [usuario, n]] of PANELES.entries()) {
    const m = medianaA(paneles[k]);
    console.log(`| ${usuario} | ${n} | ${f(m.inicio)} | ${f(m.entrada)} | ${f(totalA(m))} |`);
  }
  for (const [k, [usuario]] of PANELES.entries())
    console.log(`Arranques de ${usuario} (inicio → portada + Enter → filas, ms; en la tabla, el de en medio): ${paneles[k].map((a) => `${f(a.inicio)} + ${f(a.entrada)}`).join(", ")}`);
  const [p1, p30] = paneles.map(medianaA);
  console.log(`Arranque panel 30k / 1k: ${(totalA(p30) / totalA(p1)).toFixed(2)} (objetivo ≤ 1.1)\n`);
}
if (soloPaneles) process.exit(0);
console.log("| categorías | filas de categoría dibujadas | flecha p50 / p95 (ms, n) | CPU por flecha: app / página (ms) |");
console.log("|---|---|---|---|");
console.log(`| ${CATEGORIAS} | ${categorias.filas} | ${f(percentil(categorias.flechas, 50))} / ${f(percentil(categorias.flechas, 95))} (${categorias.flechas.length}) | ${f(categorias.cpu.total)} / ${f(categorias.cpu.pagina)} |`);
console.log(`Categorías: foco de «${categorias.primera.slice(0, 30)}» a «${categorias.filaFinal.slice(0, 30)}» con ${PULSACIONES} flechas\n`);
if (soloCategorias) process.exit(0);

const todos = (r) => [...r.huecosFlechas, ...r.huecosFiltro, ...r.huecosReposo, ...r.huecosFavorito];
console.log("| canales | inicio → portada (ms) | Enter → filas (ms) | total (ms) | flecha p50 / p95 (ms, n) | CPU por flecha: app / página (ms) | filtro por letra máx / mediana (ms) | CPU página por letra (ms) | huecos > 50 ms con flechas / filtro / reposo / favorito (máx) | de ellos, tareas de la página > 50 ms de CPU (máx CPU en un hueco) | CPU por s en reposo, página / app: título deslizante; quieto (ms) |");
console.log("|---|---|---|---|---|---|---|---|---|---|---|");
for (const r of resultados)
  console.log(
    `| ${r.n} | ${f(r.inicio)} | ${f(r.entrada)} | ${f(r.inicio + r.entrada)} | ${f(percentil(r.flechas, 50))} / ${f(percentil(r.flechas, 95))} (${r.flechas.length}) | ${f(r.cpuFlecha.total)} / ${f(r.cpuFlecha.pagina)} | ${f(Math.max(...r.filtro))} / ${f(percentil(r.filtro, 50))} | ${f(r.cpuLetra)} | ${[r.huecosFlechas, r.huecosFiltro, r.huecosReposo, r.huecosFavorito].map((h) => h.length).join(" / ")} (${f(Math.max(0, ...todos(r).map((h) => h.ms)))}) | ${propias(todos(r)).length} (${f(Math.max(0, ...todos(r).map((h) => h.cpu)))}) | ${f(r.deslizando.pagina)} / ${f(r.deslizando.app)}; ${f(r.quieto.pagina)} / ${f(r.quieto.app)} |`,
  );
const [chico, grande] = resultados;
for (const r of resultados)
  console.log(`Arranques de ${r.n} (inicio → portada + Enter → filas, ms; en la tabla, el de en medio): ${r.arranques.map((a) => `${f(a.inicio)} + ${f(a.entrada)}`).join(", ")}`);
console.log(`\nInicio 100k / 1k: ${((grande.inicio + grande.entrada) / (chico.inicio + chico.entrada)).toFixed(2)} (objetivo ≤ 1.5; y ≤ 1500 ms)`);
for (const r of resultados)
  for (const h of todos(r)) console.log(`${r.n}: hueco de ${f(h.ms)} ms: la página ${f(h.cpu)} ms en procesador y ${f(h.espera)} ms esperando uno`);
for (const r of resultados) if (r.desliza !== 0) console.log(`${r.n}: ¡${r.desliza} títulos deslizándose con la fila quieta!`);
for (const r of resultados) console.log(`${r.n}: foco de «${r.primera.slice(0, 30)}» a «${r.filaFinal.slice(0, 30)}» con ${PULSACIONES} flechas, filas tras el filtro ${r.filas}, filtro por letra ${r.filtro.map(f).join(" ")}`);
