// Stories of the host and its window, against the real test build.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import {
  ESCAPE,
  abridorDeApps,
  esperar,
  hasta,
  invocar,
  nuevoPerfil,
  pixelesDeAcento,
  procesosWeb,
  pulsar,
} from "./lib/app.mjs";

const app = abridorDeApps();

const texto = (s, js) => s.executeScript(`return (${js});`, []);

test("la página se dibuja con la cabecera", async () => {
  const { s } = await app();
  assert.equal(await texto(s, "document.querySelector('h1').textContent"), "Lumo Player");
  assert.equal(await texto(s, "getComputedStyle(document.querySelector('h1 .acento')).color"), "rgb(254, 225, 0)");
  assert.equal(await texto(s, "location.origin"), "lumo://app");
});

test("la ventana abre a 1200 × 760 y no baja de 860 × 560", async () => {
  const { s } = await app();
  assert.deepEqual(await texto(s, "[innerWidth, innerHeight]"), [1200, 760]);
  await s.setWindowRect(null, null, 500, 400);
  await esperar(500);
  const [ancho, alto] = await texto(s, "[innerWidth, innerHeight]");
  assert.ok(ancho >= 860 && alto >= 560, `tamaño tras encoger: ${ancho} × ${alto}`);
});

test("una ruta de la página se responde con la página", async () => {
  const { s } = await app();
  await s.navigateTo("lumo://app/canales/deportes");
  await hasta(async () => (await texto(s, "document.querySelector('h1')?.textContent")) === "Lumo Player");
  assert.equal(await texto(s, "location.pathname"), "/canales/deportes");
});

test("Escape abre el diálogo con el foco en «Cancelar», Escape lo cierra y «Salir» termina con código 0", async () => {
  const a = await app();
  const { s } = a;
  await pulsar(s, ESCAPE);
  await hasta(async () => (await texto(s, "document.activeElement?.textContent")) === "Cancelar", {
    que: "el foco en Cancelar",
  });
  assert.ok(await texto(s, "document.body.textContent.includes('¿Salir de Lumo Player?')"));
  await pulsar(s, ESCAPE);
  await hasta(async () => !(await texto(s, "document.body.textContent.includes('¿Salir de Lumo Player?')")));
  await pulsar(s, ESCAPE);
  const salir = await hasta(() =>
    s.findElement("xpath", "//button[normalize-space()='Salir']").then((e) => e["element-6066-11e4-a52e-4f735466cecf"]),
  );
  await s.elementClick(salir).catch(() => {});
  await hasta(() => a.salida() !== null, { que: "el fin del proceso" });
  assert.equal(a.salida(), 0);
});

test("el puente rechaza una llamada a la que le falta una clave, con un texto simple", async () => {
  const { s } = await app();
  const r = await invocar(s, "plugin:store|get", { rid: 1 });
  assert.equal(r.ok, false);
  assert.equal(r.tipo, "string");
  assert.match(r.mensaje, /plugin:store\|get/);
  assert.match(r.mensaje, /«key»/);
  const desconocido = await invocar(s, "Salir_App", {});
  assert.equal(desconocido.ok, false);
});

test("un valor guardado en un almacén sobrevive a reiniciar", async () => {
  const perfil = nuevoPerfil();
  const a = await app({ perfil });
  const rid = (await invocar(a.s, "plugin:store|load", { path: "lumo-player-store.json", options: { autoSave: true } })).valor;
  assert.deepEqual(await invocar(a.s, "plugin:store|set", { rid, key: "deviceId", value: "AB12-CD34" }), { ok: true, valor: null });
  assert.equal((await invocar(a.s, "plugin:store|save", { rid })).ok, true);
  await a.cerrar();
  const b = await app({ perfil });
  const rid2 = (await invocar(b.s, "plugin:store|load", { path: "lumo-player-store.json", options: { autoSave: true } })).valor;
  assert.deepEqual((await invocar(b.s, "plugin:store|get", { rid: rid2, key: "deviceId" })).valor, ["AB12-CD34", true]);
  const archivo = join(perfil, "datos/com.harwick.lumoplayer/lumo-player-store.json");
  assert.equal((execFileSync("stat", ["-c", "%a", archivo]).toString().trim()), "600");
});

test("la política de seguridad bloquea un script en línea", async () => {
  const { s } = await app();
  const r = await s.executeAsyncScript(
    `const listo = arguments[0];
     let violada = false;
     document.addEventListener("securitypolicyviolation", () => (violada = true));
     const el = document.createElement("script");
     el.textContent = "window.__enLinea = true";
     document.body.appendChild(el);
     setTimeout(() => listo({ ejecutado: window.__enLinea === true, violada }), 300);`,
    [],
  );
  assert.deepEqual(r, { ejecutado: false, violada: true });
});

test("el abridor rechaza ftp y entrega https con target _blank al sistema", async () => {
  const a = await app();
  const { s } = a;
  const ftp = await invocar(s, "plugin:opener|open_url", { url: "ftp://ejemplo.org/archivo" });
  assert.equal(ftp.ok, false);
  await s.executeScript(
    `const a = document.createElement("a");
     a.href = "https://ejemplo.org/ayuda"; a.target = "_blank"; a.id = "enlace"; a.textContent = "ayuda";
     document.body.appendChild(a);`,
    [],
  );
  const enlace = await s.findElement("css selector", "#enlace");
  await s.elementClick(enlace["element-6066-11e4-a52e-4f735466cecf"]);
  const registro = join(a.perfil, "abiertos.txt");
  await hasta(() => existsSync(registro), { que: "la dirección entregada al sistema" });
  assert.deepEqual(readFileSync(registro, "utf8").trim().split("\n"), ["https://ejemplo.org/ayuda"]);
  assert.equal(await texto(s, "location.href"), "lumo://app/index.html");
});

// The automation session ends with the web process, so what the user sees is checked on
// the screen itself: the header drawn again by a new web process.
for (const [caso, senal] of [
  ["muere", "SIGKILL"],
  ["deja de responder", "SIGSTOP"],
]) {
  test(`si el proceso web ${caso}, el programa lo sustituye y vuelve a dibujar la página`, async () => {
    const a = await app();
    await hasta(() => pixelesDeAcento() > 500, { que: "la cabecera en pantalla" });
    const antes = procesosWeb(a.pid());
    assert.ok(antes.length > 0, "hay un proceso web");
    for (const pid of antes) process.kill(pid, senal);
    if (senal === "SIGSTOP") {
      // The stopped process must be replaced; ask it for something so its silence shows.
      a.s.executeScript("return 1", []).catch(() => {});
    }
    await hasta(
      () => {
        const ahora = procesosWeb(a.pid());
        return ahora.length > 0 && ahora.every((p) => !antes.includes(p)) && pixelesDeAcento() > 500;
      },
      { ms: 40000, cada: 500, que: "una página nueva en pantalla" },
    );
    assert.equal(a.salida(), null, "el programa sigue abierto");
    for (const pid of antes) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // gone
      }
    }
  });
}

test("las teclas de zoom del navegador no cambian la escala de la página", async () => {
  const { s } = await app();
  const CTRL = "\uE009";
  for (const tecla of ["+", "=", "-", "0"]) {
    await s.performActions([
      {
        type: "key",
        id: "teclado",
        actions: [
          { type: "keyDown", value: CTRL },
          { type: "keyDown", value: tecla },
          { type: "keyUp", value: tecla },
          { type: "keyUp", value: CTRL },
        ],
      },
    ]);
    await s.releaseActions();
  }
  await esperar(300);
  assert.deepEqual(await texto(s, "[innerWidth, devicePixelRatio]"), [1200, 1]);
});

test("la vista no sale de lumo://app; window.open de https va al sistema y no abre nada dentro", async () => {
  const a = await app();
  const { s } = a;
  await s.executeScript(`location.href = "https://ejemplo.org/fuera"; return 1;`, []);
  await esperar(800);
  assert.equal(await texto(s, "location.origin"), "lumo://app");
  // window.open from a click (a user gesture), as the page's own buttons would do it.
  await s.executeScript(
    `for (const [id, url] of [["abrir-https", "https://ejemplo.org/nueva"], ["abrir-file", "file:///etc/passwd"]]) {
       const b = document.createElement("button");
       b.id = id; b.textContent = id;
       b.onclick = () => { window.__abierta = window.open(url); };
       document.body.appendChild(b);
     }`,
    [],
  );
  for (const id of ["abrir-file", "abrir-https"]) {
    const b = await s.findElement("css selector", "#" + id);
    await s.elementClick(b["element-6066-11e4-a52e-4f735466cecf"]);
    assert.equal(await texto(s, "window.__abierta === null"), true);
  }
  const registro = join(a.perfil, "abiertos.txt");
  await hasta(() => existsSync(registro), { que: "la dirección entregada al sistema" });
  await esperar(300);
  assert.deepEqual(readFileSync(registro, "utf8").trim().split("\n"), ["https://ejemplo.org/nueva"]);
  assert.equal((await s.getWindowHandles()).length, 1);
});

test("cerrar la ventana termina el programa con código 0 y guarda lo pendiente", async () => {
  const perfil = nuevoPerfil();
  const a = await app({ perfil });
  const rid = (await invocar(a.s, "plugin:store|load", { path: "lumo-player-store.json", options: { autoSave: 60000 } })).valor;
  await invocar(a.s, "plugin:store|set", { rid, key: "deviceId", value: "ZZ99-YY88" });
  await a.s.closeWindow().catch(() => {});
  await hasta(() => a.salida() !== null, { que: "el fin del proceso" });
  assert.equal(a.salida(), 0);
  const guardado = JSON.parse(readFileSync(join(perfil, "datos/com.harwick.lumoplayer/lumo-player-store.json"), "utf8"));
  assert.equal(guardado.deviceId, "ZZ99-YY88");
});

test("un mensaje de la página anidado 100 000 niveles se rechaza y la app sigue y guarda lo pendiente", async () => {
  const perfil = nuevoPerfil();
  const a = await app({ perfil });
  const rid = (await invocar(a.s, "plugin:store|load", { path: "lumo-player-store.json", options: { autoSave: 60000 } })).valor;
  await invocar(a.s, "plugin:store|set", { rid, key: "deviceId", value: "NE57-ED00" });
  // Written as a hostile script would, straight to the channel: the page's own invoke
  // cannot even serialise such a value. The answer comes back as its text (automation
  // turns a result with an `error` member into an error of its own).
  const enviarCrudo = async (plantilla) =>
    JSON.parse(
      await a.s.executeAsyncScript(
        `const [plantilla, listo] = arguments;
         const hondo = "[".repeat(100000) + "]".repeat(100000);
         window.webkit.messageHandlers.lumo.postMessage(plantilla.replace("HONDO", hondo)).then(
           (r) => listo(r),
           (e) => listo(JSON.stringify({ rechazo: String(e) })));`,
        [plantilla],
      ),
    );
  for (const plantilla of [
    `{"cmd":"plugin:store|set","args":{"rid":${rid},"key":"hondo","value":HONDO}}`,
    `{"cmd":"plugin:event|listen","args":{"event":"store://change","handler":1,"target":HONDO}}`,
    `{"cmd":"salir_app","args":HONDO}`,
  ]) {
    assert.deepEqual(
      await enviarCrudo(plantilla),
      { ok: false, error: "Mensaje del puente no válido: anida más de 100 niveles." },
      plantilla.slice(0, 40),
    );
  }
  assert.deepEqual((await invocar(a.s, "plugin:store|get", { rid, key: "deviceId" })).valor, ["NE57-ED00", true]);
  assert.deepEqual((await invocar(a.s, "plugin:store|has", { rid, key: "hondo" })).valor, false);
  await a.s.closeWindow().catch(() => {});
  await hasta(() => a.salida() !== null, { que: "el fin del proceso" });
  assert.equal(a.salida(), 0);
  const guardado = JSON.parse(readFileSync(join(perfil, "datos/com.harwick.lumoplayer/lumo-player-store.json"), "utf8"));
  assert.equal(guardado.deviceId, "NE57-ED00");
});
