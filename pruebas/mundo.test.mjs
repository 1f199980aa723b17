// Stories of the real test build against the local stand-in world, on a free port.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { conMundo } from "./lib/mundo.mjs";
import { RAIZ, VERSION, esperar, hasta, invocar, nuevoPerfil } from "./lib/app.mjs";

const { app, origen } = conMundo();

test("descargar_texto sin «url» lo rechaza el puente; con ella trae la lista", async () => {
  const { s } = await app();
  const sinUrl = await invocar(s, "descargar_texto", {});
  assert.equal(sinUrl.ok, false);
  assert.match(sinUrl.mensaje, /descargar_texto/);
  assert.match(sinUrl.mensaje, /«url»/);
  const lista = await invocar(s, "descargar_texto", { url: `${origen()}/get.php?username=demo&password=demo&type=m3u_plus&output=m3u8` });
  assert.equal(lista.ok, true);
  assert.match(lista.valor, /^#EXTM3U/);
});

test("con el mundo en un puerto libre, la aplicación le lleva sus cinco servicios externos", async () => {
  const { s } = await app();
  // What the page reaches itself (web site, backend, TMDB API and images), as the host
  // handed it over before the page's scripts ran.
  const o = origen();
  assert.notEqual(o, "http://127.0.0.1:18480");
  assert.deepEqual(await s.executeScript("return globalThis.__lumoOrigenes ?? null", []), {
    web: o,
    backend: o,
    tmdbApi: o,
    tmdbImagenes: o,
  });
  // What the host reaches: AllDebrid (the update site is the next stories' business).
  await fetch(`${o}/__mundo/peticiones`, { method: "DELETE" });
  const pin = await invocar(s, "alldebrid_pin_obtener", {});
  assert.equal(pin.ok, true, pin.mensaje);
  const vistas = await (await fetch(`${o}/__mundo/peticiones?ruta=/v4.1/pin/get`)).json();
  assert.equal(vistas.length, 1);
});

test("salir_app termina con código 0 mientras un directo pasa por el proxy", async () => {
  const a = await app();
  const { s } = a;
  const leidos = await s.executeAsyncScript(
    `const [origen, listo] = arguments;
     window.lumo.invoke("obtener_puerto_proxy", {}).then(async ([puerto, token]) => {
       const url = "http://127.0.0.1:" + puerto + "/stream?t=" + token + "&url=" + encodeURIComponent(origen + "/live/demo/demo/1.ts");
       const r = await fetch(url);
       const lector = r.body.getReader();
       let n = 0;
       while (n < 200000) n += (await lector.read()).value.length;
       window.__lector = lector;
       listo(n);
     }).catch((e) => listo(String(e)));`,
    [origen()],
  );
  assert.ok(typeof leidos === "number" && leidos >= 200000, `leídos: ${leidos}`);
  await s.executeScript(`window.lumo.invoke("salir_app", {}); return 1;`, []).catch(() => {});
  await hasta(() => a.salida() !== null, { que: "el fin del proceso" });
  assert.equal(a.salida(), 0);
});

test("una versión nueva firmada se comprueba, se descarga, se verifica y se instala; el programa sale con 0", async () => {
  const a = await app();
  const { s } = a;
  const comprobacion = await invocar(s, "actualizacion_comprobar", {});
  assert.equal(comprobacion.ok, true, comprobacion.mensaje);
  assert.equal(comprobacion.valor.hayActualizacion, true);
  assert.equal(comprobacion.valor.versionActual, VERSION);
  const descarga = await invocar(s, "actualizacion_descargar", {});
  assert.equal(descarga.ok, true, descarga.mensaje);
  const ruta = descarga.valor;
  assert.ok(ruta.startsWith(join(a.perfil, "datos/com.harwick.lumoplayer/")), ruta);
  const ajena = await invocar(s, "actualizacion_instalar", { ruta: "/bin/sh" });
  assert.equal(ajena.ok, false);
  await s.executeScript(`window.lumo.invoke("actualizacion_instalar", { ruta: arguments[0] }); return 1;`, [ruta]).catch(() => {});
  await hasta(() => a.salida() !== null, { que: "el fin del proceso" });
  assert.equal(a.salida(), 0);
  const registro = join(a.perfil, "datos/com.harwick.lumoplayer/instalador-lanzado.txt");
  await hasta(() => existsSync(registro) && readFileSync(registro, "utf8").trim() !== "", {
    que: "el instalador lanzado",
  });
  assert.deepEqual(readFileSync(registro, "utf8").trim().split("\n"), ["/P", "/R", "/UPDATE"]);
});

test("el lector de listas corre en un worker de módulo servido por lumo://app", async () => {
  const { s } = await app();
  const activos = join(RAIZ, "build/prueba/pagina-dist/assets");
  const worker = readdirSync(activos).find((n) => n.startsWith("m3u.worker") && n.endsWith(".js"));
  assert.ok(worker, "el build emite el worker");
  const respuesta = await s.executeAsyncScript(
    `const [ruta, listo] = arguments;
     const w = new Worker(ruta, { type: "module" });
     w.onmessage = (e) => listo(typeof e.data === "string" ? e.data.length : JSON.stringify(e.data).length);
     w.onerror = (e) => listo("error: " + (e.message || "desconocido"));
     w.postMessage("#EXTM3U\\n#EXTINF:-1 group-title=\\"Noticias\\",Canal 1\\nhttp://ejemplo.org/1.ts\\n");`,
    [`/assets/${worker}`],
  );
  assert.equal(typeof respuesta, "number", String(respuesta));
  assert.ok(respuesta > 0);
});

test("con el perfil de demostración, el arranque conserva las listas y los canales guardados", async () => {
  const perfil = nuevoPerfil();
  const datos = join(perfil, "datos");
  execFileSync(process.execPath, ["--import", "tsx", "src/perfil-demo.ts", "--datos", datos, "--origen", origen()], {
    cwd: join(RAIZ, "herramientas/mundo"),
  });
  const carpeta = join(datos, "com.harwick.lumoplayer");
  const leer = (n) => JSON.parse(readFileSync(join(carpeta, n), "utf8"));
  const antes = { ajustes: leer("lumo-player-store.json"), canales: leer("lumo-player-canales.json") };
  const id = antes.ajustes.estadoListas.listaActivaId;
  assert.ok(antes.canales[id].length > 0);

  const a = await app({ perfil });
  // The first start rewrites the lists state once (300 ms after loading).
  await esperar(2000);
  assert.equal(await a.s.executeScript("return document.body.textContent.includes('Cargando…')", []), false);
  await a.cerrar();

  const despues = { ajustes: leer("lumo-player-store.json"), canales: leer("lumo-player-canales.json") };
  assert.equal(despues.ajustes.estadoListas.listaActivaId, id);
  assert.deepEqual(Object.keys(despues.ajustes.estadoListas.listas), Object.keys(antes.ajustes.estadoListas.listas));
  assert.deepEqual(despues.canales[id], antes.canales[id]);
});

test("un vídeo de la página se reproduce desde el proxy, con sonido y saltando por rangos", async () => {
  const { s } = await app();
  const r = await s.executeAsyncScript(
    `const [origen, listo] = arguments;
     window.lumo.invoke("obtener_puerto_proxy", {}).then(([puerto, token]) => {
       const v = document.createElement("video");
       v.src = "http://127.0.0.1:" + puerto + "/stream?t=" + token + "&url=" + encodeURIComponent(origen + "/movie/demo/demo/1001.mp4");
       document.body.appendChild(v);
       v.addEventListener("error", () => listo({ fallo: v.error && v.error.code }));
       v.addEventListener("loadedmetadata", () => { v.currentTime = 30; });
       v.addEventListener("seeked", () => {
         v.play().then(() => setTimeout(() => listo({ t: v.currentTime, muted: v.muted, pausado: v.paused }), 1500),
                       (e) => listo({ fallo: String(e) }));
       }, { once: true });
     }).catch((e) => listo({ fallo: String(e) }));`,
    [origen()],
  );
  assert.equal(r.fallo, undefined, JSON.stringify(r));
  assert.equal(r.muted, false);
  assert.equal(r.pausado, false);
  assert.ok(r.t > 30, `posición tras reproducir: ${r.t}`);
});
