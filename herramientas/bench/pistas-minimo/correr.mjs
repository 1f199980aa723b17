// Serves the track experiments page and the world's streams on one loopback origin, opens it
// in WebKitGTK's MiniBrowser (not composited, as the app's web view) and writes what the page
// reports to salida/informe.jsonl, with screenshots of the virtual display where it asks.
//
//   node correr.mjs [--solo mkv,mp4,hls,mpegts,velocidad,ajustes] [--salida CARPETA] [--gst GST_DEBUG]
import { spawn, execFileSync } from "node:child_process";
import { createServer, request } from "node:http";
import { readFileSync, mkdirSync, writeFileSync, appendFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { lanzarMundo } from "../../mundo/lanzar.mjs";

const aqui = dirname(fileURLToPath(import.meta.url));
const raiz = resolve(aqui, "../../..");
const { values: op } = parseArgs({
  options: {
    solo: { type: "string", default: "" },
    salida: { type: "string", default: join(aqui, "salida") },
    gst: { type: "string", default: "2" },
    plazo: { type: "string", default: "300" },
  },
});
const SALIDA = resolve(op.salida);
mkdirSync(SALIDA, { recursive: true });
const INFORME = join(SALIDA, "informe.jsonl");
writeFileSync(INFORME, "");
const DIR_WEBKIT = join(execFileSync("pkg-config", ["--variable=libdir", "webkit2gtk-4.1"], { encoding: "utf8" }).trim(), "webkit2gtk-4.1");
const MINI = join(DIR_WEBKIT, "MiniBrowser");

const mundo = await lanzarMundo({ puerto: 0 });
const destino = new URL(mundo.origen);
const ficheros = {
  "/pistas.html": [join(aqui, "pistas.html"), "text/html; charset=utf-8"],
  "/pistas.js": [join(aqui, "pistas.js"), "text/javascript"],
  "/libs/hls.js": [join(raiz, "pagina/node_modules/hls.js/dist/hls.js"), "text/javascript"],
  "/libs/mpegts.js": [join(raiz, "pagina/node_modules/mpegts.js/dist/mpegts.js"), "text/javascript"],
};

let terminar;
const fin = new Promise((r) => (terminar = r));
const servidor = createServer((pet, res) => {
  const ruta = pet.url.split("?")[0];
  if (ruta === "/informe") {
    let c = "";
    pet.on("data", (d) => (c += d));
    pet.on("end", () => {
      let datos = {};
      try {
        datos = JSON.parse(c);
      } catch {}
      if (datos.captura) {
        // the whole virtual display: the page sits at its top left corner
        try {
          execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "x11grab", "-video_size", "800x500", "-i", `${process.env.DISPLAY}+0,0`, "-frames:v", "1", join(SALIDA, `${datos.captura}.png`)]);
        } catch (e) {
          console.log(`captura fallida: ${e}`);
        }
      } else {
        appendFileSync(INFORME, JSON.stringify(datos) + "\n");
        console.log(JSON.stringify(datos));
      }
      if (datos.fin) terminar();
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
  const arriba = request({ host: destino.hostname, port: destino.port, path: pet.url, method: pet.method, headers: { ...pet.headers, host: destino.host } }, (r) => {
    res.writeHead(r.statusCode, r.headers);
    r.pipe(res);
  });
  arriba.on("error", () => res.destroy());
  res.on("close", () => arriba.destroy());
  pet.pipe(arriba);
});
await new Promise((r) => servidor.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${servidor.address().port}/pistas.html?solo=${op.solo}`;
const nav = spawn(MINI, ["--autoplay-policy=allow", url], {
  env: { ...process.env, WEBKIT_DISABLE_COMPOSITING_MODE: "1", GST_DEBUG: op.gst, GST_DEBUG_NO_COLOR: "1" },
  stdio: ["ignore", "ignore", "pipe"],
});
const log = [];
nav.stderr.on("data", (d) => log.push(String(d)));
const plazo = setTimeout(() => {
  appendFileSync(INFORME, JSON.stringify({ plazoAgotado: true }) + "\n");
  terminar();
}, Number(op.plazo) * 1000);
await fin;
clearTimeout(plazo);
writeFileSync(join(SALIDA, "navegador.log"), log.join("").slice(-2_000_000));
nav.kill("SIGTERM");
servidor.close();
await mundo.parar();
process.exit(0);
