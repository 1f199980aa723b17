// Processor time of one thread over any stretch of wall-clock time, to tell a page's own long
// tasks from a machine that shares its processors: a worker samples the thread's scheduler
// figures (/proc/PID/task/TID/schedstat: nanoseconds run on a processor, nanoseconds waited
// for one) every millisecond, and a stretch is read between the two samples around each end.
import { Worker } from "node:worker_threads";

const MUESTRAS = 1 << 18; // about four minutes at one sample per millisecond
const CAMPOS = 3; // wall-clock ms (epoch), run ms, wait ms

const TRABAJADOR = `
  const { workerData } = require("node:worker_threads");
  const { readFileSync } = require("node:fs");
  const { ruta, datos, control, muestras } = workerData;
  const v = new Float64Array(datos);
  const c = new Int32Array(control);
  const pausa = new Int32Array(new SharedArrayBuffer(4));
  let i = 0;
  while (Atomics.load(c, 0) === 0 && i < muestras) {
    let st;
    try { st = readFileSync(ruta, "utf8").split(" "); } catch { break; }
    v[i * 3] = performance.timeOrigin + performance.now();
    v[i * 3 + 1] = Number(st[0]) / 1e6;
    v[i * 3 + 2] = Number(st[1]) / 1e6;
    i++;
    Atomics.store(c, 1, i);
    Atomics.wait(pausa, 0, 0, 1);
  }`;

/**
 * Starts sampling thread `tid` of process `pid` (the main thread when omitted). Returns
 * `tramo(desde, hasta)` → { cpu, espera } in ms over that wall-clock stretch (epoch ms),
 * null when the samples do not cover it, and `parar()`.
 */
export function vigilarHilo(pid, tid = pid) {
  const datos = new SharedArrayBuffer(MUESTRAS * CAMPOS * 8);
  const control = new SharedArrayBuffer(8);
  const v = new Float64Array(datos);
  const c = new Int32Array(control);
  const w = new Worker(TRABAJADOR, {
    eval: true,
    workerData: { ruta: `/proc/${pid}/task/${tid}/schedstat`, datos, control, muestras: MUESTRAS },
  });
  w.unref();

  // The last sample at or before `t` and the first at or after it (binary search).
  const alrededor = (t, n) => {
    let lo = 0;
    let hi = n - 1;
    if (n === 0 || t < v[0] || t > v[(n - 1) * CAMPOS]) return null;
    while (hi - lo > 1) {
      const m = (lo + hi) >> 1;
      if (v[m * CAMPOS] <= t) lo = m;
      else hi = m;
    }
    return [lo, hi];
  };
  return {
    /** Run and wait time of the thread from `desde` to `hasta`, widened to whole samples. */
    tramo(desde, hasta) {
      const n = Atomics.load(c, 1);
      const a = alrededor(desde, n);
      const b = alrededor(hasta, n);
      if (!a || !b) return null;
      const [i] = a;
      const [, j] = b;
      return {
        cpu: v[j * CAMPOS + 1] - v[i * CAMPOS + 1],
        espera: v[j * CAMPOS + 2] - v[i * CAMPOS + 2],
      };
    },
    async parar() {
      Atomics.store(c, 0, 1);
      await w.terminate();
    },
  };
}
