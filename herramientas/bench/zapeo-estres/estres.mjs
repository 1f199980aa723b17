// Zapping stress on the real test build: runs of N channel switches at a mixed rhythm (100 ms
// to 3 s between switches, log-uniform, seeded), HLS ↔ MPEG-TS ↔ HLS through the player and
// the host's proxy, with a channel that fails (401), one with AC-3 sound and one with a video
// the engines cannot play, all from the stand-in world on a free port. Counts web-process
// crashes (process gone, page reloaded by the host) and hangs (no switch for 20 s, or the page
// not answering), and the web process's memory (PSS) over the run's engine starts.
//
// Resumable and accumulating: every run (and every 100 switches of it) is appended as a JSON
// line to --salida, a file outside the project; started again with the same --etiqueta it goes
// on with the next run. Run k uses seed k + 1 whatever the build, so two builds (--binario)
// meet the same sequences of channels and pauses.
//
//   herramientas/bench/zapeo-estres/correr.sh --salida F --etiqueta arreglo [--corridas 20]
//       [--cambios 1000] [--binario lumo-player] [--min 100] [--max 3000]
//   herramientas/bench/zapeo-estres/correr.sh --salida F --resumen
import { execFileSync } from "node:child_process";
import { appendFileSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { parseArgs } from "node:util";
import { lanzarMundo } from "../../mundo/lanzar.mjs";
import { abrirApp, esperar, hasta, procesosWeb } from "../../../pruebas/lib/app.mjs";

const { values: op } = parseArgs({
  options: {
    salida: { type: "string" },
    etiqueta: { type: "string", default: "prueba" },
    corridas: { type: "string", default: "20" },
    cambios: { type: "string", default: "1000" },
    binario: { type: "string" },
    min: { type: "string", default: "100" },
    max: { type: "string", default: "3000" },
    resumen: { type: "boolean", default: false },
  },
});
if (!op.salida) throw new Error("Falta --salida (un archivo fuera del proyecto).");
const CAMBIOS = Number(op.cambios);
/**
 * Switches before the memory baseline (libraries, workers, decoders and every channel's
 * kind met a few times); a run makes these and then --cambios more, over which the growth is
 * measured.
 */
const CALENTAMIENTO = 50;
const MS_CUELGUE = 20_000;

const lineas = () =>
  existsSync(op.salida)
    ? readFileSync(op.salida, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l))
    : [];
const anotar = (o) => appendFileSync(op.salida, JSON.stringify({ ...o, en: new Date().toISOString() }) + "\n");
const carga = () => loadavg().map((x) => Number(x.toFixed(1)));

if (op.resumen) {
  resumir();
  process.exit(0);
}

/** Totals per label: whole runs, plus the switches of runs cut short (their last report). */
function resumir() {
  const todas = lineas();
  for (const etiqueta of [...new Set(todas.map((l) => l.etiqueta))]) {
    const mias = todas.filter((l) => l.etiqueta === etiqueta);
    const corridas = mias.filter((l) => l.tipo === "corrida");
    const hechas = new Set(corridas.map((l) => l.intento));
    const cortadas = new Map();
    for (const l of mias) if (l.tipo === "avance" && !hechas.has(l.intento)) cortadas.set(l.intento, l);
    const zaps = corridas.reduce((s, l) => s + l.zaps, 0) + [...cortadas.values()].reduce((s, l) => s + l.zaps, 0);
    const suma = (k) => corridas.reduce((s, l) => s + (l[k] ?? 0), 0);
    const crece = corridas.filter((l) => l.creceMiB !== null).map((l) => l.crecePorMilMiB ?? l.creceMiB);
    const cargas = mias.map((l) => l.carga?.[0]).filter((x) => x !== undefined);
    console.log(
      `${etiqueta}: ${corridas.length} corridas completas + ${cortadas.size} cortadas; ${zaps} cambios; ` +
        `${suma("caidas")} caídas, ${suma("cuelgues")} cuelgues; arranques de motor ${suma("arranques")}; ` +
        `crecimiento PSS por 1000 arranques, por corrida (MiB): ` +
        `${crece.map((x) => x.toFixed(1)).join(", ") || "—"}; con imagen ${suma("conImagen")}; ` +
        `búsquedas con datos y sin imagen ${suma("busquedasTrasDatos")}; carga (1 min) ${Math.min(...cargas)}–${Math.max(...cargas)}`,
    );
    for (const l of corridas.filter((c) => c.incidencias.length)) console.log(`  corrida ${l.corrida}: ${l.incidencias.join("; ")}`);
  }
}

// The world's channels, as zapeo-minimo uses them: live HLS 1 and 7, live TS 2 and 4 (AC-3
// sound), a TS channel answering 401 and an HLS channel in MPEG-2 video.
const CANALES = [
  { motor: "hls", ruta: "/live/demo/demo/1.m3u8" },
  { motor: "ts", ruta: "/live/demo/demo/2.ts" },
  { motor: "hls", ruta: "/live/demo/demo/7.m3u8" },
  { motor: "ts", ruta: "/live/demo/demo/4.ts" },
  { motor: "ts", ruta: "/live/nadie/nadie/6.ts" },
  { motor: "hls", ruta: "/formatos/mpeg2/index.m3u8" },
];

/**
 * In the page: switches channels through the player (as a key does: the request is drawn at
 * once) at the seeded rhythm, stopping with the player closed after `pausaEn` switches and at
 * the end. Counts what the driver reads: switches, those that had a picture when left, seeks
 * made with media in and no frame yet.
 */
const BUCLE = `
  const [canales, semillaInicial, min, max, total, pausaEn] = arguments;
  let semilla = semillaInicial >>> 0 || 1;
  const azar = () => {
    semilla ^= semilla << 13; semilla >>>= 0;
    semilla ^= semilla >>> 17;
    semilla ^= semilla << 5; semilla >>>= 0;
    return semilla / 4294967296;
  };
  const e = (window.__estres = { zaps: 0, arranques: 0, conImagen: 0, busquedasTrasDatos: 0, pausado: false, fin: false });
  // An engine start is a media source given to an element (both libraries make one each).
  const crearUrl = URL.createObjectURL;
  URL.createObjectURL = function (o) {
    if (/MediaSource\]$/.test(Object.prototype.toString.call(o))) e.arranques++;
    return crearUrl.call(this, o);
  };
  document.addEventListener("seeking", (ev) => {
    const v = ev.target;
    if (v.readyState < 2 && v.buffered.length > 0) e.busquedasTrasDatos++;
  }, true);
  let actual = null;
  const zap = () => {
    const v = document.querySelector(".rp-video");
    if (v && v.readyState >= 2) e.conImagen++;
    if (e.zaps === total || (e.zaps === pausaEn && !e.pausado)) {
      window.__lumoReproducir(null);
      if (e.zaps === total) e.fin = true;
      else {
        e.pausado = true;
        window.__estresSeguir = () => { window.__estresSeguir = null; zap(); };
      }
      return;
    }
    let c;
    do c = canales[Math.floor(azar() * canales.length)];
    while (actual && c.motor === actual.motor && azar() < 0.7);
    actual = c;
    e.zaps++;
    window.__lumoReproducir({ tipo: "vivo", canal: { id: "e" + e.zaps, nombre: "Estrés " + e.zaps, logo: null, grupo: "Estrés", url: c.url } });
    setTimeout(zap, Math.round(min * Math.pow(max / min, azar())));
  };
  zap();`;

/** PSS and RSS (MiB) of the app's web processes, summed. */
function memoria(pidApp) {
  let pss = 0;
  let rss = 0;
  for (const p of procesosWeb(pidApp)) {
    const t = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
    pss += Number(t.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0) / 1024;
    rss += Number(t.match(/^Rss:\s+(\d+)/m)?.[1] ?? 0) / 1024;
  }
  return { pss, rss };
}

/**
 * The memory at rest: the least of ten samples a second apart with the player closed (a
 * single sample also catches buffers and garbage the web process has not let go of yet).
 */
async function memoriaEnReposo(pidApp) {
  let menor = null;
  for (let i = 0; i < 10; i++) {
    await esperar(1000);
    const m = memoria(pidApp);
    if (!menor || m.pss < menor.pss) menor = m;
  }
  return menor;
}

/** Reads the page's counters; null when the page does not answer within `ms`. */
async function leer(s, ms = 10_000) {
  const r = await Promise.race([
    s.executeScript("return window.__estres ? Object.assign({}, window.__estres) : 'sin-bucle'", []).catch((e) => `error: ${String(e.message).split("\n")[0]}`),
    esperar(ms).then(() => "sin-respuesta"),
  ]);
  return r;
}

/** A live backtrace of every thread of a hung web process, kept beside the results. */
function pilas(pid, archivo) {
  try {
    const bt = execFileSync("timeout", ["120", "gdb", "-batch", "-p", String(pid), "-ex", "thread apply all bt"], {
      maxBuffer: 64 * 1024 * 1024,
      stdio: ["ignore", "pipe", "pipe"],
    });
    writeFileSync(archivo, bt);
    return archivo;
  } catch (e) {
    return `sin pilas (${String(e.message).split("\n")[0]})`;
  }
}

let enCurso = null;
for (const senal of ["SIGTERM", "SIGINT"])
  process.on(senal, async () => {
    if (enCurso) {
      anotar({ tipo: "avance", ...enCurso.avance(), cortada: senal });
      await enCurso.cerrar();
    }
    process.exit(130);
  });

const CORRIDAS = Number(op.corridas);
// A run that fails for a reason of its own (the world or the session would not start) is
// noted as such and made again; three in a row end the stress.
for (let fallos = 0; fallos < 3; ) {
  const hechas = lineas().filter((l) => l.etiqueta === op.etiqueta && l.tipo === "corrida").length;
  if (hechas >= CORRIDAS) break;
  fallos = (await corrida(hechas)) ? 0 : fallos + 1;
}
resumir();

async function corrida(k) {
  const intento = `${op.etiqueta}-${k}-${Date.now()}`;
  const semilla = k + 1;
  const mundo = await lanzarMundo({ puerto: 0 });
  const app = await abrirApp({ mundo: mundo.origen, entorno: op.binario ? { LUMO_BINARIO: op.binario } : {} });
  const { s } = app;
  const r = {
    tipo: "corrida", etiqueta: op.etiqueta, corrida: k, intento, semilla, cambios: CAMBIOS, zaps: 0, arranques: 0, arranquesBase: 0,
    caidas: 0, cuelgues: 0, incidencias: [], conImagen: 0, busquedasTrasDatos: 0,
    pssBaseMiB: null, pssFinMiB: null, creceMiB: null, crecePorMilMiB: null, rssBaseMiB: null, rssFinMiB: null, cargaInicio: carga(),
  };
  enCurso = {
    avance: () => ({ etiqueta: op.etiqueta, corrida: k, intento, zaps: r.zaps, carga: carga() }),
    cerrar: async () => {
      await app.cerrar();
      await mundo.parar();
    },
  };
  try {
    await s.setTimeouts(undefined, undefined, 30_000);
    const web = procesosWeb(app.pid());
    const canales = CANALES.map((c) => ({ motor: c.motor, url: mundo.origen + c.ruta }));
    // The test hooks come with the page's first render, which a loaded machine may delay.
    await hasta(() => s.executeScript("return typeof window.__lumoReproducir === 'function'", []), { ms: 60_000, que: "la versión de pruebas" });
    await s.executeScript(BUCLE, [canales, semilla, Number(op.min), Number(op.max), CALENTAMIENTO + CAMBIOS, CALENTAMIENTO]);
    let ultimo = { zaps: 0, en: Date.now() };
    let avisado = 0;
    for (;;) {
      await esperar(2000);
      const e = await leer(s);
      const vivos = procesosWeb(app.pid());
      const perdido = web.some((p) => !vivos.includes(p));
      if (perdido || e === "sin-bucle" || /crash/i.test(String(e))) {
        r.caidas++;
        r.incidencias.push(`caída en el cambio ${r.zaps}: ${perdido ? `proceso web ${web.join(" ")} ya no está` : `la página se recargó (${e})`}`);
        break;
      }
      if (typeof e === "object") {
        r.zaps = e.zaps;
        r.arranques = e.arranques;
        r.conImagen = e.conImagen;
        r.busquedasTrasDatos = e.busquedasTrasDatos;
        if (e.zaps !== ultimo.zaps || e.pausado || e.fin) ultimo = { zaps: e.zaps, en: Date.now() };
        if (e.pausado && r.pssBaseMiB === null) {
          const m = await memoriaEnReposo(app.pid());
          r.pssBaseMiB = m.pss;
          r.arranquesBase = e.arranques;
          r.rssBaseMiB = m.rss;
          await s.executeScript("window.__estresSeguir()", []);
          ultimo = { zaps: e.zaps, en: Date.now() };
        }
        if (e.fin) {
          const m = await memoriaEnReposo(app.pid());
          r.pssFinMiB = m.pss;
          r.rssFinMiB = m.rss;
          r.creceMiB = r.pssFinMiB - r.pssBaseMiB;
          // Per 1000 engine starts: with a gap before each engine, not every switch starts one.
          r.crecePorMilMiB = (r.creceMiB * 1000) / Math.max(1, r.arranques - r.arranquesBase);
          break;
        }
      }
      if (Date.now() - ultimo.en >= MS_CUELGUE) {
        r.cuelgues++;
        const pid = vivos[0];
        r.incidencias.push(`cuelgue en el cambio ${r.zaps} (${e}); ${pid ? pilas(pid, `${op.salida}.pilas-${intento}.txt`) : "sin proceso web"}`);
        break;
      }
      if (r.zaps - avisado >= 100) {
        avisado = r.zaps - (r.zaps % 100);
        anotar({ tipo: "avance", ...enCurso.avance(), pssMiB: Number(memoria(app.pid()).pss.toFixed(1)) });
      }
    }
  } catch (e) {
    r.tipo = "fallida";
    r.error = String(e.message).split("\n")[0];
  } finally {
    r.carga = carga();
    anotar(r);
    enCurso = null;
    await app.cerrar();
    await mundo.parar();
  }
  console.log(JSON.stringify(r));
  return r.tipo === "corrida";
}
