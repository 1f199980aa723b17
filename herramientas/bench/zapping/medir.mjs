// Zapping benchmark in the real test build, in one run:
//  - for the world's live HLS and live TS channels, the time from asking for a channel to
//    "playing" and to the first decoded frame, median and p90 of N zaps, through the proxy
//    (the app's player, `__lumoReproducir`) and directly (the same libraries with the same
//    settings reading the world's address, `__lumoMotorDirecto`), one of each in turn so
//    that the machine's load falls on both alike; targets: proxied ≤ 1.1 × direct, and a
//    first frame in ≤ 350 ms on HLS and ≤ 500 ms on TS; with each zap's breakdown by stage;
//  - the web process's memory (resident set) after the first 20 zaps through the player
//    and after 200; target: within 30 MiB.
// Times are taken in the page's own clock. Zaps alternate between two channels of a kind.
//
//   herramientas/bench/zapping/correr.sh [--zaps 20] [--memoria 200]
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { parseArgs } from "node:util";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { abrirApp, hasta, procesosWeb } from "../../../pruebas/lib/app.mjs";

const { values: op } = parseArgs({
  options: {
    zaps: { type: "string", default: "20" },
    memoria: { type: "string", default: "200" },
    detalle: { type: "boolean", default: false },
    binario: { type: "string" },
  },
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
 * In the page, once: marks of a zap's stages in the page's clock, whatever the engine. The
 * libraries are seen through what they call: a worker created (the MPEG-TS library reads its
 * stream from it; the HLS library transmuxes in one), a source buffer added (the library has
 * its tracks: ready), the first append and its end; the playlist and the first segment are
 * the page's own requests (resource timing; through the proxy, cross-origin, only their start
 * and end are known).
 */
const MARCAS = `
  if (window.__desglose) return;
  const d = (window.__desglose = { marcas: null });
  const marcar = (k, t = performance.now()) => { if (d.marcas && d.marcas[k] === undefined) d.marcas[k] = t; };
  // A source buffer belongs to the zap during which it was added: a previous zap's buffer
  // finishing an append after the next key marks nothing.
  const marcarEn = (m, k) => { if (m && m[k] === undefined) m[k] = performance.now(); };
  const anadir = MediaSource.prototype.addSourceBuffer;
  MediaSource.prototype.addSourceBuffer = function (...a) {
    marcar("lista");
    const sb = anadir.apply(this, a);
    const m = d.marcas;
    sb.__marcas = m;
    sb.addEventListener("updateend", () => marcarEn(m, "anadidoFin"));
    return sb;
  };
  const agregar = SourceBuffer.prototype.appendBuffer;
  SourceBuffer.prototype.appendBuffer = function (...a) {
    marcarEn(this.__marcas, "anadido");
    return agregar.apply(this, a);
  };
  // A library's worker made from a blob gets a prologue that tells, over a broadcast channel
  // (the library's own messages stay untouched), when its first fetch starts, when its answer
  // comes and when its first bytes are read: the MPEG-TS library reads its stream there.
  const canal = new BroadcastChannel("desglose");
  canal.onmessage = (e) => marcar(e.data.k, e.data.t - performance.timeOrigin);
  const prologo = (url) => URL.createObjectURL(new Blob([\`
    const canal = new BroadcastChannel("desglose");
    const decir = (k) => canal.postMessage({ k, t: performance.timeOrigin + performance.now() });
    const buscar = self.fetch;
    self.fetch = (...a) => { decir("peticion"); return buscar(...a).then((r) => { decir("respuesta"); return r; }); };
    const leer = ReadableStreamDefaultReader.prototype.read;
    ReadableStreamDefaultReader.prototype.read = function () {
      return leer.call(this).then((x) => { if (x.value && x.value.byteLength) decir("segmento"); return x; });
    };
    importScripts(\${JSON.stringify(url)});\`], { type: "text/javascript" }));
  const W = window.Worker;
  window.Worker = class extends W {
    constructor(url, ...a) {
      marcar("trabajador");
      super(typeof url === "string" && url.startsWith("blob:") ? prologo(url) : url, ...a);
    }
  };`;

/**
 * In the page: starts one zap (proxied: a new request to the player; direct: a new element
 * with the library) and resolves with the stages in milliseconds from the start: the first
 * request, the playlist, the first segment, worker, library ready, first append, first
 * decoded frame (getVideoPlaybackQuality), first painted frame (requestVideoFrameCallback,
 * where the engine has it) and "playing".
 */
const ZAP = `
  const [modo, motor, url, id, maximo, detalle, listo] = arguments;
  const b = (window.__zapping ??= { detener: null, caja: null });
  if (b.detener) { b.detener(); b.detener = null; }
  if (b.caja) { b.caja.remove(); b.caja = null; }
  if (modo === "directo") window.__lumoReproducir(null);
  const antes = modo === "proxy" ? document.querySelector(".rp-video") : null;
  performance.clearResourceTimings();
  const t0 = performance.now();
  const marcas = (window.__desglose.marcas = {});
  const r = { playing: null, cuadro: null, pintado: null };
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
    window.__desglose.marcas = null;
    for (const [k, t] of Object.entries(marcas)) r[k] = t - t0;
    // A late message of the previous zap's worker is not this zap's.
    for (const k of ["peticion", "respuesta", "segmento"]) if (r[k] < 0) delete r[k];
    const recursos = performance.getEntriesByType("resource").filter((e) => e.startTime >= t0);
    const lista = recursos.find((e) => /m3u8/.test(e.name));
    const segmento = recursos.find((e) => e.name.endsWith(".ts"));
    if (recursos.length) r.peticion = Math.min(...recursos.map((e) => e.startTime)) - t0;
    if (motor === "hls") delete r.respuesta;
    if (lista) r.listaDescargada = lista.responseEnd - t0;
    if (segmento) r.segmento = segmento.responseEnd - t0;
    r.rvfc = typeof HTMLVideoElement.prototype.requestVideoFrameCallback === "function";
    if (detalle) r.recursos = recursos.map((e) => e.name.slice(-60));
    listo(r);
  };
  let pedido = false;
  const mirar = () => {
    if (!video) {
      const v = modo === "proxy" ? document.querySelector(".rp-video") : null;
      if (v && v !== antes) video = v;
    }
    if (video && !pedido && video.requestVideoFrameCallback) {
      pedido = true;
      video.requestVideoFrameCallback((ahora, m) => (r.pintado = (m.expectedDisplayTime ?? ahora) - t0));
    }
    if (video && r.cuadro === null && video.getVideoPlaybackQuality().totalVideoFrames > 0)
      r.cuadro = performance.now() - t0;
    if (hecho) return;
    // A painted frame is waited for 300 ms past the decoded one, no more (the callback
    // may not come for an element drawn without compositing).
    const pintura = !video?.requestVideoFrameCallback || r.pintado !== null || performance.now() - t0 - r.cuadro > 300;
    if (r.cuadro !== null && r.playing !== null && pintura) terminar();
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
  mirar();`;

/** The stages of the breakdown, in their order. */
const ETAPAS = [
  ["peticion", "primera petición (TS: desde su worker)"],
  ["listaDescargada", "lista descargada"],
  ["trabajador", "worker creado"],
  ["respuesta", "respuesta (cabeceras)"],
  ["segmento", "primer segmento descargado (TS: primeros bytes leídos)"],
  ["lista", "biblioteca lista (primer SourceBuffer)"],
  ["anadido", "primer añadido"],
  ["anadidoFin", "primer añadido hecho"],
  ["cuadro", "primer fotograma decodificado"],
  ["pintado", "primer fotograma pintado"],
  ["playing", "«playing»"],
];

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

const mundo = await lanzarMundo({ puerto: 0 });
const app = await abrirApp({ entorno: op.binario ? { LUMO_BINARIO: op.binario } : {} });
const { s } = app;
await s.setTimeouts(undefined, undefined, 60_000);
await s.executeScript(MARCAS, []);
// The stream host of the world's redirected channels (served on both ports): it sends the
// open CORS header, so the page can also read its streams without the proxy.
const url = (n, ext) => `${mundo.origen}/hls/${n}/banco/${ext === "ts" ? "directo.ts" : "index.m3u8"}`;
class SesionPerdida extends Error {}

// A zap whose answer does not come back is counted as one without picture; the page is
// checked (a web process that died reloads the page, and the hooks would be gone).
const incidencias = [];
async function zap(modo, motor, u, id) {
  try {
    return await s.executeAsyncScript(ZAP, [modo, motor, u, id, MS_MAXIMO, op.detalle]);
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
  // The test hooks come with the page's first render, which a loaded machine may delay.
  await hasta(() => s.executeScript("return typeof window.__lumoMotorDirecto === 'function' && typeof window.__lumoReproducir === 'function'", []), {
    que: "la versión de pruebas (preset «prueba»)",
  });
  // One warm-up zap of each kind and mode (proxy address, workers, decoders).
  for (const t of TIPOS) for (const modo of ["proxy", "directo"]) await zap(modo, t.motor, url(t.canales[0], t.ext), `c${t.canales[0]}`);

  const filas = [];
  for (const t of ZAPS > 0 ? TIPOS : []) {
    const res = { proxy: [], directo: [] };
    for (let i = 0; i < ZAPS; i++) {
      const n = t.canales[i % 2];
      for (const modo of i % 2 ? ["directo", "proxy"] : ["proxy", "directo"])
      {
        const r = await zap(modo, t.motor, url(n, t.ext), `c${n}-${i}`);
        if (op.detalle) console.log(t.nombre, modo, JSON.stringify(r, (_k, v) => (typeof v === "number" ? Math.round(v) : v)));
        res[modo].push(r);
      }
    }
    const fila = { tipo: t.nombre };
    for (const modo of ["proxy", "directo"])
      for (const [m] of ETAPAS) {
        const xs = res[modo].map((r) => r[m] ?? null);
        fila[`${modo}.${m}`] = { p50: mediana(xs), p90: percentil(xs, 90), fallos: xs.filter((x) => x === null).length };
      }
    filas.push(fila);
  }

  // Where a zap's time goes: the median of each stage, from the request (the key).
  console.log("\n| tipo | etapa (desde la tecla) | proxy p50 | directo p50 |");
  console.log("|---|---|---|---|");
  for (const f of filas)
    for (const [m, nombre] of ETAPAS) {
      const p = f[`proxy.${m}`];
      const d = f[`directo.${m}`];
      if (Number.isNaN(p.p50) && Number.isNaN(d.p50)) continue;
      console.log(`| ${f.tipo} | ${nombre} | ${ms(p.p50)} | ${ms(d.p50)} |`);
    }

  console.log("\n| tipo | medida | proxy p50 / p90 | directo p50 / p90 | proxy ÷ directo (p50) | ≤ 1,1 | primer fotograma ≤ 350 ms (HLS) / 500 ms (TS) |");
  console.log("|---|---|---|---|---|---|---|");
  for (const f of filas)
    for (const m of ["playing", "cuadro", "pintado"]) {
      const p = f[`proxy.${m}`];
      if (Number.isNaN(p.p50)) continue;
      const d = f[`directo.${m}`];
      const razon = p.p50 / d.p50;
      const fallos = p.fallos + d.fallos ? ` (sin ${m}: ${p.fallos} + ${d.fallos})` : "";
      console.log(
        `| ${f.tipo} | ${{ playing: "hasta «playing»", cuadro: "primer fotograma decodificado", pintado: "primer fotograma pintado" }[m]} | ${ms(p.p50)} / ${ms(p.p90)} | ${ms(d.p50)} / ${ms(d.p90)} | ${razon.toFixed(2)}${fallos} | ${razon <= 1.1 ? "sí" : "no"} | ${m === "playing" ? "" : p.p50 <= (f.tipo === "HLS" ? 350 : 500) ? "sí" : "no"} |`,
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
