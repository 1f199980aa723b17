// Live-screen benchmark in the real test build: a 100 000-channel list beside a 1 000-channel
// one, in one run. Measures, in the page's own clock:
//  - start: navigation start → home ready (lists read), and Enter on «En Vivo» → first
//    channel rows drawn and focusable (next frame);
//  - arrow focus: key event → next frame after the focus moved, 200 presses down the list;
//  - filter: key event → next frame after the list redrew, one letter at a time;
//  - long tasks: page-thread gaps between frames above 50 ms while browsing (frames are
//    the observable here: WebKit has no long-task entries).
//
//   herramientas/bench/en-vivo/correr.sh
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { RAIZ, abrirApp, hasta, nuevoPerfil, pulsar } from "../../../pruebas/lib/app.mjs";

const TAMANOS = [1000, 100000];
const PULSACIONES = 200;
const ABAJO = "\uE015";
const ENTER = "\uE007";

const js = (s, cuerpo, args = []) => s.executeScript(cuerpo, args);

function escribirPerfil(perfil, origen, n) {
  execFileSync(
    process.execPath,
    ["--import", "tsx", "../bench/en-vivo/perfil.ts", "--datos", join(perfil, "datos"), "--origen", origen, "--canales", String(n)],
    { cwd: join(RAIZ, "herramientas/mundo"), stdio: "ignore" },
  );
}

// Installed once in the page: frame-gap watcher and the key → frame probes.
const SONDAS = `
  if (!window.__banco) {
    const b = (window.__banco = { huecos: [], teclas: [], midiendo: false });
    let previo = performance.now();
    const cuadro = (t) => {
      if (b.midiendo && t - previo > 50) b.huecos.push(t - previo);
      previo = t;
      requestAnimationFrame(cuadro);
    };
    requestAnimationFrame(cuadro);
    let pendiente = null;
    window.addEventListener("keydown", (e) => { pendiente = { t: e.timeStamp, foco: document.activeElement }; }, true);
    const alCambiar = () => {
      if (!pendiente) return;
      const p = pendiente;
      pendiente = null;
      requestAnimationFrame(() => b.teclas.push(performance.now() - p.t));
    };
    document.addEventListener("focusin", alCambiar, true);
    document.addEventListener("input", () => setTimeout(alCambiar, 0), true);
  }`;

function percentil(xs, p) {
  const o = [...xs].sort((a, b) => a - b);
  return o.length ? o[Math.min(o.length - 1, Math.ceil((p / 100) * o.length) - 1)] : NaN;
}

async function medir(origen, n) {
  const perfil = nuevoPerfil();
  escribirPerfil(perfil, origen, n);
  const app = await abrirApp({ perfil });
  const { s } = app;
  try {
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

    // Arrow focus: from the first row, 200 presses down in one batch of key actions.
    await js(s, `document.querySelector('[data-columna="canales"] [data-canal-id]').focus(); window.__banco.teclas = []; window.__banco.huecos = []; window.__banco.midiendo = true;`);
    const acciones = [];
    for (let i = 0; i < PULSACIONES; i++) acciones.push({ type: "keyDown", value: ABAJO }, { type: "keyUp", value: ABAJO }, { type: "pause", duration: 30 });
    await s.performActions([{ type: "key", id: "teclado", actions: acciones }]);
    await s.releaseActions();
    await new Promise((r) => setTimeout(r, 300));
    const flechas = await js(s, `return window.__banco.teclas.splice(0)`);
    const filaFinal = await js(s, `return document.activeElement?.textContent ?? ""`);

    // Filter: letters typed into the field over the whole category.
    await js(s, `document.querySelector('[data-columna="canales"] input').focus()`);
    const letras = [..."generado 9"];
    const filtro = [];
    for (const l of letras) {
      await js(s, `window.__banco.teclas = []`);
      await pulsar(s, l);
      filtro.push(await hasta(() => js(s, `return window.__banco.teclas[0] ?? null`), { ms: 10000, que: "el filtro" }));
    }
    const filas = await js(s, `return document.querySelectorAll('[data-columna="canales"] [data-canal-id]').length`);
    await js(s, `window.__banco.midiendo = false`);
    const huecos = await js(s, `return window.__banco.huecos`);
    return { n, inicio, entrada, flechas, filaFinal, filtro, filas, huecos };
  } finally {
    await app.cerrar();
  }
}

const mundo = await lanzarMundo({ puerto: 18480 });
const resultados = [];
try {
  for (const n of TAMANOS) resultados.push(await medir(mundo.origen, n));
} finally {
  await mundo.parar();
}

const f = (x) => (Number.isFinite(x) ? x.toFixed(1) : "—");
console.log("| canales | inicio → portada (ms) | Enter → filas (ms) | total (ms) | flecha p50 / p95 (ms, n) | filtro por letra máx / mediana (ms) | huecos > 50 ms (máx) |");
console.log("|---|---|---|---|---|---|---|");
for (const r of resultados)
  console.log(
    `| ${r.n} | ${f(r.inicio)} | ${f(r.entrada)} | ${f(r.inicio + r.entrada)} | ${f(percentil(r.flechas, 50))} / ${f(percentil(r.flechas, 95))} (${r.flechas.length}) | ${f(Math.max(...r.filtro))} / ${f(percentil(r.filtro, 50))} | ${r.huecos.length} (${f(Math.max(0, ...r.huecos))}) |`,
  );
const [chico, grande] = resultados;
console.log(`\nInicio 100k / 1k: ${((grande.inicio + grande.entrada) / (chico.inicio + chico.entrada)).toFixed(2)} (objetivo ≤ 1.5; y ≤ 1500 ms)`);
for (const r of resultados) console.log(`${r.n}: foco final «${r.filaFinal.slice(0, 40)}», filas tras el filtro ${r.filas}, filtro por letra ${r.filtro.map(f).join(" ")}`);
