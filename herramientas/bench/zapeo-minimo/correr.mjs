// Serves the minimal zapping page and the world's streams on one loopback origin, opens it in
// WebKitGTK's MiniBrowser and watches the web process: a crash (the process ends) or a hang
// (no report from the page for 20 s) is counted, its core dump or a live backtrace is kept
// with the tail of the GStreamer log, and the browser is started again.
//
//   node correr.mjs [--modo elemento|nuevo|fijo] [--zaps N] [--minutos M] [--min MS] [--max MS] [--motores ts|hls]
//                   [--compuesto si|no]
//                   [--salida CARPETA] [--gst GST_DEBUG]
import { spawn, execFileSync } from "node:child_process";
import { createServer, request } from "node:http";
import { readFileSync, readdirSync, mkdirSync, writeFileSync, existsSync, renameSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { lanzarMundo } from "../../mundo/lanzar.mjs";

const aqui = dirname(fileURLToPath(import.meta.url));
const raiz = resolve(aqui, "../../..");
const { values: op } = parseArgs({
  options: {
    modo: { type: "string", default: "elemento" },
    zaps: { type: "string", default: "1000" },
    minutos: { type: "string", default: "60" },
    salida: { type: "string", default: join(aqui, "salida") },
    gst: { type: "string", default: "3,webkit*:5" },
    min: { type: "string", default: "100" },
    max: { type: "string", default: "3000" },
    motores: { type: "string", default: "" },
    // the app's web view paints without accelerated compositing; "si" runs it composited
    compuesto: { type: "string", default: "no" },
  },
});
const ZAPS = Number(op.zaps);
const PLAZO = Date.now() + Number(op.minutos) * 60_000;
const SALIDA = resolve(op.salida);
mkdirSync(SALIDA, { recursive: true });
// WebKitGTK installs MiniBrowser and the web process binary beside its library
const DIR_WEBKIT = join(execFileSync("pkg-config", ["--variable=libdir", "webkit2gtk-4.1"], { encoding: "utf8" }).trim(), "webkit2gtk-4.1");
const MINI = join(DIR_WEBKIT, "MiniBrowser");

const mundo = await lanzarMundo({ puerto: 0 });
const destino = new URL(mundo.origen);
const ficheros = {
  "/zapeo.html": [join(aqui, "zapeo.html"), "text/html; charset=utf-8"],
  "/zapeo.js": [join(aqui, "zapeo.js"), "text/javascript"],
  "/libs/hls.js": [join(raiz, "pagina/node_modules/hls.js/dist/hls.js"), "text/javascript"],
  "/libs/mpegts.js": [join(raiz, "pagina/node_modules/mpegts.js/dist/mpegts.js"), "text/javascript"],
};

let ultimoLatido = null;
let momentoLatido = Date.now();
const servidor = createServer((pet, res) => {
  const ruta = pet.url.split("?")[0];
  if (ruta === "/latido") {
    let c = "";
    pet.on("data", (d) => (c += d));
    pet.on("end", () => {
      try {
        ultimoLatido = JSON.parse(c);
        momentoLatido = Date.now();
      } catch {}
      res.end();
    });
    return;
  }
  if (ficheros[ruta]) {
    res.writeHead(200, { "content-type": ficheros[ruta][1], "cache-control": "no-store" });
    res.end(readFileSync(ficheros[ruta][0]));
    return;
  }
  // everything else goes to the world, as the player's loopback proxy does
  const arriba = request(
    { host: destino.hostname, port: destino.port, path: pet.url, method: pet.method, headers: { ...pet.headers, host: destino.host } },
    (r) => {
      res.writeHead(r.statusCode, r.headers);
      r.pipe(res);
    },
  );
  arriba.on("error", () => res.destroy());
  res.on("close", () => arriba.destroy());
  pet.pipe(arriba);
});
await new Promise((r) => servidor.listen(0, "127.0.0.1", r));
const origen = `http://127.0.0.1:${servidor.address().port}`;

function hijosWeb(pid) {
  // WebKitWebProcess children of the browser (the process name is cut to 15 characters)
  const r = [];
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const st = readFileSync(`/proc/${d}/stat`, "utf8");
      const m = /^\d+ \((.*)\) \S+ (\d+)/.exec(st);
      if (m && Number(m[2]) === pid && m[1].startsWith("WebKitWebProces")) r.push(Number(d));
    } catch {}
  }
  return r;
}
const vivo = (pid) => existsSync(`/proc/${pid}`);
const rssKiB = (pid) => {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
  } catch {
    return null;
  }
};
const espera = (ms) => new Promise((r) => setTimeout(r, ms));

const resumen = { modo: op.modo, sesiones: 0, zaps: 0, caidas: 0, cuelgues: 0, incidencias: [] };
let semilla = 1;
while (resumen.zaps < ZAPS && Date.now() < PLAZO) {
  resumen.sesiones++;
  const carpeta = join(SALIDA, `sesion-${resumen.sesiones}`);
  mkdirSync(carpeta, { recursive: true });
  ultimoLatido = null;
  momentoLatido = Date.now();
  const url = `${origen}/zapeo.html?modo=${op.modo}&semilla=${semilla++}&min=${op.min}&max=${op.max}&motores=${op.motores}`;
  // cwd = carpeta: the kernel writes "core" into the crashing process's working directory
  const nav = spawn("bash", ["-c", `ulimit -c unlimited; exec ${MINI} --autoplay-policy=allow "$0"`, url], {
    cwd: carpeta,
    env: {
      ...process.env,
      ...(op.compuesto === "no" ? { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } : {}),
      GST_DEBUG: op.gst, GST_DEBUG_NO_COLOR: "1", GST_DEBUG_FILE: "/dev/stderr" },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let cola = [];
  let resto = "";
  nav.stderr.on("data", (d) => {
    const lineas = (resto + d).split("\n");
    resto = lineas.pop();
    cola.push(...lineas);
    if (cola.length > 40000) cola = cola.slice(-20000);
  });
  let web = [];
  let base = 0;
  let rssInicio = null;
  let incidencia = null;
  let aviso = Date.now();
  for (;;) {
    await espera(1000);
    if (Date.now() - aviso > 60_000) {
      aviso = Date.now();
      console.log(`  … ${ultimoLatido?.zaps ?? 0} zaps, ${ultimoLatido?.imagenes ?? 0} s con imagen`);
    }
    const ahora = hijosWeb(nav.pid);
    for (const p of ahora) if (!web.includes(p)) web.push(p);
    const z = ultimoLatido?.zaps ?? 0;
    if (rssInicio === null && z >= 50 && web.length) rssInicio = rssKiB(web[web.length - 1]);
    if (nav.exitCode !== null) {
      incidencia = { tipo: "navegador-terminado" };
      break;
    }
    const muertos = web.filter((p) => !vivo(p));
    if (muertos.length) {
      incidencia = { tipo: "caida", pid: muertos[0] };
      break;
    }
    if (ultimoLatido && Date.now() - momentoLatido > 20_000) {
      incidencia = { tipo: "cuelgue", pid: web[web.length - 1] };
      break;
    }
    if (!ultimoLatido && Date.now() - momentoLatido > 60_000) {
      incidencia = { tipo: "sin-arranque" };
      break;
    }
    if (base + z >= ZAPS || Date.now() > PLAZO) break;
  }
  const z = ultimoLatido?.zaps ?? 0;
  resumen.zaps += z;
  const rssFin = web.length ? rssKiB(web[web.length - 1]) : null;
  console.log(`sesión ${resumen.sesiones}: ${z} zaps, último latido ${JSON.stringify(ultimoLatido)}, RSS web ${rssInicio} → ${rssFin} KiB`);
  if (incidencia) {
    incidencia.zaps = z;
    incidencia.sesion = resumen.sesiones;
    incidencia.canal = ultimoLatido?.canal;
    if (incidencia.tipo === "cuelgue" && incidencia.pid) {
      try {
        const bt = execFileSync("gdb", ["-batch", "-p", String(incidencia.pid), "-ex", "thread apply all bt"], { encoding: "utf8", timeout: 120_000, maxBuffer: 64 << 20 });
        writeFileSync(join(carpeta, "cuelgue-bt.txt"), bt);
      } catch (e) {
        writeFileSync(join(carpeta, "cuelgue-bt.txt"), String(e.stdout ?? e));
      }
    }
    resumen.caidas += incidencia.tipo === "caida" ? 1 : 0;
    resumen.cuelgues += incidencia.tipo === "cuelgue" ? 1 : 0;
    resumen.incidencias.push(incidencia);
    console.log(`  ${incidencia.tipo} (pid ${incidencia.pid ?? "-"}) tras ${z} zaps en ${incidencia.canal}`);
  }
  nav.kill("SIGTERM");
  await espera(1500);
  if (nav.exitCode === null) nav.kill("SIGKILL");
  for (const p of web) if (vivo(p)) try { process.kill(p, "SIGKILL"); } catch {}
  await espera(3000);
  writeFileSync(join(carpeta, "gst-cola.log"), cola.join("\n") + "\n" + resto);
  if (existsSync(join(carpeta, "core"))) {
    const bt = (() => {
      try {
        return execFileSync("gdb", ["-batch", "-ex", "thread apply all bt", join(DIR_WEBKIT, "WebKitWebProcess"), join(carpeta, "core")], { encoding: "utf8", timeout: 300_000, maxBuffer: 64 << 20 });
      } catch (e) {
        return String(e.stdout ?? e);
      }
    })();
    writeFileSync(join(carpeta, "core-bt.txt"), bt);
    console.log(`  núcleo guardado, traza en ${join(carpeta, "core-bt.txt")}`);
  }
}
resumen.incidencias = resumen.incidencias;
console.log(`\nmodo ${resumen.modo}: ${resumen.sesiones} sesiones, ${resumen.zaps} zaps, ${resumen.caidas} caídas, ${resumen.cuelgues} cuelgues`);
writeFileSync(join(SALIDA, "resumen.json"), JSON.stringify(resumen, null, 2));
servidor.close();
await mundo.parar();
process.exit(0);
