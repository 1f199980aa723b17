// The local world on its fixed port for a test file, and the apps the file opens, all
// closed when the file ends.
import { after, before } from "node:test";
import { lanzarMundo } from "../../herramientas/mundo/lanzar.mjs";
import { abridorDeApps } from "./app.mjs";

/** Registers the file's before/after hooks; returns the app opener and the world's origin. */
export function conMundo({ argumentos = [] } = {}) {
  let mundo;
  const app = abridorDeApps();
  before(async () => {
    mundo = await lanzarMundo({ puerto: 18480, argumentos });
  });
  after(async () => {
    await mundo?.parar();
  });
  return { app, origen: () => mundo.origen };
}
