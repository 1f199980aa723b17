// Zapping benchmark in the real test build, in one run:
//  - for the world's live HLS and live TS channels, the time from asking for a channel to
//    "playing" and to the first decoded frame, median and p90 of N zaps, through the proxy
//    (the app's player, `__lumoReproducir`) and directly (the same libraries with the same
//    settings reading the world's address, `__lumoMotorDirecto`), one of each in turn so
//    that the machine's load falls on both alike; targets: proxied ≤ 1.2 × direct;
//  - the web process's memory (resident set) after the first 20 zaps through the player
//    and after 200; target: within 30 MiB.
// Times are taken in the page's own clock. Zaps alternate between two channels of a kind.
//
//   herramientas/bench/zapping/correr.sh [--zaps 20] [--memoria 200]
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { parseArgs } from "node:util";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { abrirApp, procesosWeb } from "../../../pruebas/lib/app.mjs";

const { values: op } = parseArgs({
  options: { zaps: { type: "string", default: "20" }, memoria: { type: "string", default: "200" } },
});
const ZAPS = Number(op.zaps);
const ZAPS_MEMORIA = Number(op.memoria);
const MS_MAXIMO = 20_000;

// Channels of the world with H.264 and AAC (4 carries AC-3 sound, 5 HEVC), each read as a
// live HLS playlist or as one endless MPEG-TS body.
const TIPOS = [
  { nombre: "HLS", motor: "hls", canales: [1, 7], ext: "m3u8" },
  { nombre: "TS", motor: "mpegts", canales: [2, 6], ext: "ts" },
];

/**
 * In the page: starts one zap (proxied: a new request to the player; direct: a new element
 * with the library) and resolves with { playing, cuadro } in milliseconds from the start.
 */
const ZAP = `
  const [modo, motor, url, id, maximo, listo] = arguments;
  const b = (window.__zapping ??= { detener: null, caja: null });
  if (b.detener) { b.detener(); b.detener = null; }
  if (b.caja) { b.caja.remove(); b.caja = null; }
  if (modo === "directo") window.__lumoReproducir(null);
  const antes = modo === "proxy" ? document.querySelector(".rp-video") : null;
  const t0 = performance.now();
  const r = { playing: null, cuadro: null };
  let video = null;
  const alPlaying = (e) => {
    if (e.target === video || (modo === "proxy" && e.target.classList?.contains("rp-video") && e.target !== antes))
      r.playing ??= e.timeStamp - t0;
  };
  document.addEventListener("playing", alPlaying, true);
  const fin = setTimeout(() => terminar(), maximo);
  let hecho = false;
  // Answers once: a second answer would land in the next script's call.
  const terminar = () => {
    if (hecho) return;
    hecho = true;
    clearTimeout(fin);
    document.removeEventListener("playing", alPlaying, true);
    listo(r);
  };
  const mirar = () => {
    if (!video) {
      const v = modo === "proxy" ? document.querySelector(".rp-video") : null;
      if (v && v !== antes) video = v;
    }
    if (video && r.cuadro === null && video.getVideoPlaybackQuality().totalVideoFrames > 0)
      r.cuadro = performance.now() - t0;
    if (hecho) return;
    if (r.cuadro !== null && r.playing !== null) terminar();
    else requestAnimationFrame(mirar);
  };
  if (modo === "proxy") {
    window.__lumoReproducir({ tipo: "vivo", canal: { id, nombre: "Banco " + id, logo: null, grupo: "Banco", url } });
  } else {
    const caja = (b.caja = document.createElement("div"));
    caja.style.cssText = "position:fixed;inset:4rem 0 0 0;z-index:60;background:#000";
    video = document.createElement("video");
    video.playsInline = true;
    video.style.cssText = "width:100%;height:100%";
    caja.appendChild(video);
    document.body.appendChild(caja);
    b.detener = window.__lumoMotorDirecto(motor, video, url);
  }
  requestAnimationFrame(mirar);`;

const mediana = (xs) => percentil(xs, 50);
function percentil(xs, p) {
  const o = xs.filter((x) => x !== null).sort((a, b) => a - b);
  return o.length ? o[Math.min(o.length - 1, Math.ceil((p / 100) * o.length) - 1)] : NaN;
}
const ms = (x) => (Number.isFinite(x) ? `${Math.round(x)} ms` : "—");

function memoriaWeb(pid) {
  return procesosWeb(pid).reduce((suma, p) => {
    const linea = readFileSync(`/proc/${p}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return suma + Number(linea?.match(/\d+/)?.[0] ?? 0) / 1024;
  }, 0);
}

const mundo = await lanzarMundo({ puerto: 18480 });
const app = await abrirApp();
const { s } = app;
await s.setTimeouts(undefined, undefined, 60_000);
// The stream host of the world's redirected channels (second port): it sends the open CORS
// header, so the page can also read its streams without the proxy.
const secundario = mundo.origen.replace(/:(\d+)$/, (_, p) => `:${Number(p) + 1}`);
const url = (n, ext) => `${secundario}/hls/${n}/banco/${ext === "ts" ? "directo.ts" : "index.m3u8"}`;
class SesionPerdida extends Error {}

// A zap whose answer does not come back is counted as one without picture; the page is
// checked (a web process that died reloads the page, and the hooks would be gone).
const incidencias = [];
async function zap(modo, motor, u, id) {
  try {
    return await s.executeAsyncScript(ZAP, [modo, motor, u, id, MS_MAXIMO]);
  } catch (e) {
    const pagina = await s
      .executeScript("return [typeof window.__zapping, Math.round(performance.now())]", [])
      .catch((x) => String(x.message).split("\n")[0]);
    incidencias.push(`${modo} ${id}: ${String(e.message).split("\n")[0]} (página: ${JSON.stringify(pagina)}, procesos web: ${procesosWeb(app.pid()).join(" ")})`);
    // The session ends when the web process crashes or hangs: nothing more can be measured.
    if (/page crash|invalid session/.test(String(pagina))) throw new SesionPerdida(incidencias.length);
    return { playing: null, cuadro: null };
  }
}

try {
  console.log(`Zapping: ${ZAPS} zaps por modo y tipo; carga de la máquina al empezar ${loadavg().map((x) => x.toFixed(1)).join(" / ")}`);
  await s.executeScript("return typeof window.__lumoMotorDirecto === 'function' && typeof window.__lumoReproducir === 'function'", []).then((ok) => {
    if (!ok) throw new Error("Hace falta la versión de pruebas (preset «prueba»).");
  });
  // One warm-up zap of each kind and mode (proxy address, workers, decoders).
  for (const t of TIPOS) for (const modo of ["proxy", "directo"]) await zap(modo, t.motor, url(t.canales[0], t.ext), `c${t.canales[0]}`);

  const filas = [];
  for (const t of ZAPS > 0 ? TIPOS : []) {
    const res = { proxy: [], directo: [] };
    for (let i = 0; i < ZAPS; i++) {
      const n = t.canales[i % 2];
      for (const modo of i % 2 ? ["directo", "proxy"] : ["proxy", "directo"])
        res[modo].push(await zap(modo, t.motor, url(n, t.ext), `c${n}-${i}`));
    }
    const fila = { tipo: t.nombre };
    for (const modo of ["proxy", "directo"])
      for (const m of ["playing", "cuadro"]) {
        const xs = res[modo].map((r) => r[m]);
        fila[`${modo}.${m}`] = { p50: mediana(xs), p90: percentil(xs, 90), fallos: xs.filter((x) => x === null).length };
      }
    filas.push(fila);
  }

  console.log("\n| tipo | medida | proxy p50 / p90 | directo p50 / p90 | proxy ÷ directo (p50) | objetivo ≤ 1,2 |");
  console.log("|---|---|---|---|---|---|");
  for (const f of filas)
    for (const m of ["playing", "cuadro"]) {
      const p = f[`proxy.${m}`];
      const d = f[`directo.${m}`];
      const razon = p.p50 / d.p50;
      const fallos = p.fallos + d.fallos ? ` (sin ${m}: ${p.fallos} + ${d.fallos})` : "";
      console.log(
        `| ${f.tipo} | ${m === "playing" ? "hasta «playing»" : "primer fotograma"} | ${ms(p.p50)} / ${ms(p.p90)} | ${ms(d.p50)} / ${ms(d.p90)} | ${razon.toFixed(2)}${fallos} | ${razon <= 1.2 ? "sí" : "no"} |`,
      );
    }

  // Memory: zaps through the player, alternating the four channels (--memoria 0 skips it).
  if (ZAPS_MEMORIA > 0) await medirMemoria();
  console.log(`Carga de la máquina al terminar ${loadavg().map((x) => x.toFixed(1)).join(" / ")}`);
} catch (e) {
  if (!(e instanceof SesionPerdida)) throw e;
  if (e.message !== "sin medida de memoria") console.log(`\nEl proceso web se cayó o se colgó durante los tiempos:\n  ${incidencias.join("\n  ")}`);
  process.exitCode = 1;
} finally {
  await app.cerrar();
  await mundo.parar();
}

async function medirMemoria() {
  await s.executeScript("window.__zapping?.detener?.(); window.__zapping?.caja?.remove(); window.__zapping = null;", []);
  const todos = TIPOS.flatMap((t) => t.canales.map((n) => ({ motor: t.motor, u: url(n, t.ext), n })));
  let tras20 = null;
  const serie = [];
  let sinImagen = 0;
  for (let i = 1; i <= ZAPS_MEMORIA; i++) {
    const c = todos[i % todos.length];
    let r;
    try {
      r = await zap("proxy", c.motor, c.u, `m${c.n}-${i}`);
    } catch (e) {
      if (!(e instanceof SesionPerdida)) throw e;
      console.log(`\nEl proceso web se cayó o se colgó en el zap ${i} de ${ZAPS_MEMORIA}; memoria cada 20 zaps hasta ahí: ${serie.join(", ")}`);
      console.log(`  ${incidencias.join("\n  ")}`);
      // The last lines of the app's own error output (the host says why its web process ended).
      const anfitrion = app.errores().split("\n").filter((l) => l.trim()).slice(-15);
      if (anfitrion.length) console.log(`  El anfitrión dijo:\n    ${anfitrion.join("\n    ")}`);
      process.exitCode = 1;
      break;
    }
    if (r.cuadro === null) sinImagen++;
    if (i === Math.min(20, ZAPS_MEMORIA)) tras20 = memoriaWeb(app.pid());
    if (i % 20 === 0) serie.push(`${i}: ${memoriaWeb(app.pid()).toFixed(0)} MiB`);
  }
  if (process.exitCode) throw new SesionPerdida("sin medida de memoria");
  console.log(`\nMemoria cada 20 zaps: ${serie.join(", ")}; zaps sin imagen en ${MS_MAXIMO / 1000} s: ${sinImagen}`);
  const trasTodos = memoriaWeb(app.pid());
  const crece = trasTodos - tras20;
  console.log(
    `\nMemoria del proceso web: ${tras20.toFixed(0)} MiB tras 20 zaps, ${trasTodos.toFixed(0)} MiB tras ${ZAPS_MEMORIA}: ${crece >= 0 ? "+" : ""}${crece.toFixed(0)} MiB (objetivo ≤ 30 MiB: ${crece <= 30 ? "sí" : "no"})`,
  );
  if (incidencias.length) console.log(`\nZaps sin respuesta (${incidencias.length}):\n  ${incidencias.join("\n  ")}`);
}
