// Starts the world as a child process and resolves once it answers; for end-to-end tests in
// any Node test runner (plain JavaScript, nothing to compile).
//
//   import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
//   const mundo = await lanzarMundo({ puerto: 0 });   // 0 = a free port; default 18480
//   … mundo.origen …
//   await mundo.parar();
//
// The end-to-end helpers (pruebas/lib/app.mjs) hand the newest running world's origin to
// the apps they open, so a story that starts its world on a free port needs nothing more.
import { spawn } from "node:child_process";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";

const carpeta = dirname(fileURLToPath(import.meta.url));

// Worlds this process started that have not ended, newest last.
const enMarcha = [];

/** Origin of the newest world this process started that is still running, or null. */
export function origenMundoEnMarcha() {
  return enMarcha.at(-1)?.origen ?? null;
}

/**
 * @param {{ puerto?: number, argumentos?: string[], esperaMs?: number }} [opciones]
 *   argumentos: further options of `npm start` (--canales, --manifiesto, …).
 * @returns {Promise<{ origen: string, proceso: import("node:child_process").ChildProcess, parar: () => Promise<void> }>}
 */
export function lanzarMundo({ puerto = 18480, argumentos = [], esperaMs = 180_000 } = {}) {
  const proceso = spawn(process.execPath, ["--import", "tsx", "src/principal.ts", "--puerto", String(puerto), ...argumentos], {
    cwd: carpeta,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let errores = "";
  proceso.stderr.on("data", (c) => (errores = (errores + c).slice(-4000)));
  const parar = () =>
    new Promise((resolver) => {
      if (proceso.exitCode !== null || proceso.signalCode !== null) return resolver();
      proceso.once("exit", () => resolver());
      proceso.kill("SIGTERM");
    });
  return new Promise((resolver, rechazar) => {
    const plazo = setTimeout(() => {
      parar();
      rechazar(new Error(`el mundo no ha dicho «listo» en ${esperaMs} ms\n${errores}`));
    }, esperaMs);
    let salida = "";
    let registro = null;
    proceso.stdout.on("data", (c) => {
      salida += c;
      const m = /^mundo listo en (\S+)$/m.exec(salida);
      if (m && !registro) {
        clearTimeout(plazo);
        registro = { origen: m[1] };
        enMarcha.push(registro);
        resolver({ origen: m[1], proceso, parar });
      }
    });
    proceso.once("exit", (codigo) => {
      clearTimeout(plazo);
      if (registro) enMarcha.splice(enMarcha.indexOf(registro), 1);
      rechazar(new Error(`el mundo ha terminado (código ${codigo}) antes de estar listo\n${errores}`));
    });
  });
}
