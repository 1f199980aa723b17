// Story of a refresh that brings back almost nothing, on the real test build against the
// stand-in world: the provider answers the playlist with films only (no live channel).
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { ABAJO, ENTER, abridorDeApps, esperar, focoActual, hasta, muestra, pulsar } from "./lib/app.mjs";
import { abrirAjustes } from "./lib/ajustes.mjs";
import { CARPETA_DATOS, capturar, listaGuardada, perfilConListas, pulsarHasta } from "./lib/listas.mjs";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";

// A world on a free port: the list is an M3U address of this world, and nothing else of it
// is needed.
let mundo;
const app = abridorDeApps();
const origen = () => mundo.origen;
before(async () => {
  mundo = await lanzarMundo({ puerto: 0 });
});
after(async () => {
  await mundo?.parar();
});

const AVISO = "El proveedor ha devuelto la lista sin ningún canal";

test("un refresco sin canales no borra favoritos ni ocultos; el hub lo dice y «⟳ Actualizar ahora» lo aplica", async () => {
  const lista = listaGuardada("a", "Mi lista", 3, { url: `${origen()}/listas/solo-peliculas.m3u` });
  // Three days old: due under the default policy, so the start downloads it again.
  lista.actualizadaEn = new Date(Date.now() - 72 * 3_600_000).toISOString();
  const perfil = perfilConListas([lista], "a");
  const dir = join(perfil, ...CARPETA_DATOS);
  const leer = (archivo) => JSON.parse(readFileSync(join(dir, archivo), "utf8"));
  const ajustes = leer("lumo-player-store.json");
  ajustes.estadoListas.listas.a.config = { favoritos: ["a-0"], canalesOcultos: ["a-1"] };
  writeFileSync(join(dir, "lumo-player-store.json"), JSON.stringify(ajustes));

  const { s } = await app({ perfil });
  await abrirAjustes(s);
  await hasta(() => muestra(s, AVISO), { que: "el aviso del refresco rechazado" });
  await capturar(s, "refresco-rechazado");
  await esperar(800); // the lists state is written 300 ms after the last change
  const config = () => leer("lumo-player-store.json").estadoListas.listas.a.config;
  assert.deepEqual([config().favoritos, config().canalesOcultos], [["a-0"], ["a-1"]]);
  assert.equal(leer("lumo-player-canales.json").a.length, 3);

  // The user read it and asks again: now the download is applied as it comes.
  if ((await focoActual(s))?.texto !== "⟳ Actualizar ahora")
    await pulsarHasta(s, ABAJO, "⟳ Actualizar ahora", 6);
  await pulsar(s, ENTER);
  await hasta(async () => !(await muestra(s, AVISO)), { que: "el aviso quitado" });
  await hasta(() => leer("lumo-player-canales.json").a.length === 0, { que: "la lista nueva guardada" });
  await hasta(() => config().favoritos.length === 0, { que: "los ajustes podados" });
});
