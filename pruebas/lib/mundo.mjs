// The local world on its fixed port for a test file, and the apps the file opens, all
// closed when the file ends.
import { after, before } from "node:test";
import { lanzarMundo } from "../../herramientas/mundo/lanzar.mjs";
import { abrirApp } from "./app.mjs";

/** Registers the file's before/after hooks; returns the app opener and the world's origin. */
export function conMundo({ argumentos = [] } = {}) {
  let mundo;
  const abiertas = [];
  before(async () => {
    mundo = await lanzarMundo({ puerto: 18480, argumentos });
  });
  after(async () => {
    for (const a of abiertas) await a.cerrar();
    await mundo?.parar();
  });
  return {
    origen: () => mundo.origen,
    async app(opciones) {
      const a = await abrirApp(opciones);
      abiertas.push(a);
      return a;
    },
  };
}
