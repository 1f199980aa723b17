// The local world on a free port for a test file, and the apps the file opens (pointed at
// that world), all closed when the file ends.
import { after, before } from "node:test";
import { lanzarMundo } from "../../herramientas/mundo/lanzar.mjs";
import { abridorDeApps, nuevoPerfil } from "./app.mjs";
import { escribirPerfilPanel } from "./en-vivo.mjs";

/**
 * Registers the file's before/after hooks; returns the app opener and the world's origin.
 * `alArrancar(origen, abrir)` runs in the same hook, once the world answers.
 */
export function conMundo({ argumentos = [], alArrancar } = {}) {
  let mundo;
  const app = abridorDeApps();
  before(async () => {
    mundo = await lanzarMundo({ puerto: 0, argumentos });
    await alArrancar?.(mundo.origen, app);
  });
  after(async () => {
    await mundo?.parar();
  });
  return { app, origen: () => mundo.origen };
}

/**
 * The world and one app on a fresh profile holding the demo lists, opened once for the
 * file. Returns { app, origen }: `app` is set before the file's first test.
 */
export function conAppDeDemo() {
  const demo = { app: null, origen: null };
  demo.origen = conMundo({
    alArrancar: async (origen, abrir) => {
      const perfil = nuevoPerfil();
      escribirPerfilPanel(perfil, origen);
      demo.app = await abrir({ perfil });
    },
  }).origen;
  return demo;
}
