// Starts the real test build of the player under WebKitWebDriver with fresh per-test
// XDG folders, and gives the tests a W3C WebDriver session on it.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { after } from "node:test";
import WebDriver from "webdriver";
import { origenMundoEnMarcha } from "../../herramientas/mundo/lanzar.mjs";

const aqui = dirname(fileURLToPath(import.meta.url));
export const RAIZ = resolve(aqui, "../..");
export const BINARIO = join(RAIZ, "build/prueba/lumo-player");
/** The program's version, from its one source (the page's package.json). */
export const VERSION = JSON.parse(readFileSync(join(RAIZ, "pagina/package.json"), "utf8")).version;
/** The outside-service origin compiled into the test build (CMakePresets.json), the demo's. */
export const ORIGEN_COMPILADO = "http://127.0.0.1:18480";

export const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

export async function hasta(condicion, { ms = 15000, cada = 100, que = "la condición" } = {}) {
  const fin = Date.now() + ms;
  let ultimo;
  while (Date.now() < fin) {
    try {
      ultimo = await condicion();
      if (ultimo) return ultimo;
    } catch (e) {
      ultimo = e;
    }
    await esperar(cada);
  }
  throw new Error(`No se cumplió ${que} en ${ms} ms (último: ${ultimo})`);
}

function puertoLibre() {
  return new Promise((ok, mal) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
    s.on("error", mal);
  });
}

// Profile folders made by this process, removed when it ends (LUMO_CONSERVAR_PERFILES=1
// keeps them to look at after a failure).
const perfilesCreados = new Set();
process.on("exit", () => {
  if (process.env.LUMO_CONSERVAR_PERFILES === "1") return;
  for (const p of perfilesCreados) rmSync(p, { recursive: true, force: true });
});

/** A fresh profile folder (XDG data, cache and config); reuse it to restart on the same data. */
export function nuevoPerfil() {
  const perfil = mkdtempSync(join(tmpdir(), "lumo-e2e-"));
  perfilesCreados.add(perfil);
  return perfil;
}

/**
 * Opens the player. Returns { s (WebDriver session), perfil, pid(), salida(), cerrar() }.
 * `mundo` is the origin of the stand-in world the app's outside services point at: by
 * default the newest world this process started and still runs (whatever its port); with
 * none running, the build's own origins stay.
 */
export async function abrirApp({ perfil = nuevoPerfil(), entorno = {}, mundo = origenMundoEnMarcha() } = {}) {
  const puerto = await puertoLibre();
  rmSync(join(perfil, "salida"), { force: true });
  rmSync(join(perfil, "pid"), { force: true });
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(perfil, "datos"),
    XDG_CACHE_HOME: join(perfil, "cache"),
    XDG_CONFIG_HOME: join(perfil, "config"),
    LUMO_BINARIO: BINARIO,
    LUMO_PRUEBA_DIR: perfil,
    LUMO_PRUEBA_REGISTRO_ABRIR: join(perfil, "abiertos.txt"),
    ...(mundo ? { LUMO_MUNDO_ORIGEN: mundo } : {}),
    ...entorno,
  };
  const driver = spawn("WebKitWebDriver", [`--port=${puerto}`], { env, stdio: ["ignore", "ignore", "pipe"] });
  let errores = "";
  driver.stderr.on("data", (d) => (errores += d));
  await hasta(
    () =>
      new Promise((ok) => {
        fetch(`http://127.0.0.1:${puerto}/status`)
          .then((r) => ok(r.ok))
          .catch(() => ok(false));
      }),
    { que: "WebKitWebDriver listo" },
  );
  const s = await WebDriver.newSession({
    hostname: "127.0.0.1",
    port: puerto,
    path: "/",
    logLevel: "silent",
    connectionRetryCount: 0,
    capabilities: {
      "webkitgtk:browserOptions": { binary: join(aqui, "lumo-envuelto.sh"), args: ["--automation"] },
    },
  });
  const app = {
    s,
    perfil,
    pid: () => Number(readFileSync(join(perfil, "pid"), "utf8")),
    salida: () => (existsSync(join(perfil, "salida")) ? Number(readFileSync(join(perfil, "salida"), "utf8")) : null),
    async cerrar() {
      await Promise.race([s.deleteSession().catch(() => {}), esperar(5000)]);
      driver.kill("SIGTERM");
      try {
        process.kill(app.pid(), "SIGKILL");
      } catch {
        // already ended
      }
      await esperar(200);
    },
    errores: () => errores,
  };
  await hasta(async () => (await s.executeScript("return document.querySelector('h1')?.textContent ?? ''", [])) !== "", {
    que: "la página cargada",
  });
  return app;
}

/**
 * Calls window.lumo.invoke inside the page; returns { ok, valor } or { ok: false, mensaje }.
 * (WebKit's automation turns an async-script result that has an `error` member into a
 * WebDriver error, so results never use that name.)
 */
export async function invocar(s, nombre, args) {
  return s.executeAsyncScript(
    `const [nombre, args, listo] = arguments;
     window.lumo.invoke(nombre, args).then(
       (valor) => listo({ ok: true, valor }),
       (motivo) => listo({ ok: false, mensaje: motivo, tipo: typeof motivo }));`,
    [nombre, args],
  );
}

/** Presses one key with W3C actions ("\uE00C" is Escape). */
export async function pulsar(s, tecla) {
  await s.performActions([
    { type: "key", id: "teclado", actions: [{ type: "keyDown", value: tecla }, { type: "keyUp", value: tecla }] },
  ]);
  await s.releaseActions();
}

export const ESCAPE = "\uE00C";

/** A screenshot of the whole virtual display as raw RGB rows (needs ffmpeg). */
export function capturarPantalla() {
  const [ancho, alto] = [1600, 1000];
  const bytes = execFileSync(
    "ffmpeg",
    ["-loglevel", "error", "-f", "x11grab", "-video_size", `${ancho}x${alto}`, "-i", process.env.DISPLAY,
     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
    { maxBuffer: 64 * 1024 * 1024 },
  );
  return { ancho, alto, bytes };
}

/**
 * Saves what the window shows as a PNG at `ruta`, grabbed from the display. WebKit's own
 * snapshot (WebDriver's screenshot) leaves out the video, and with the view drawn without
 * compositing it waits for a repaint that an idle page never makes.
 */
export async function guardarCaptura(s, ruta) {
  await esperar(1500); // the display lags the page under Xvfb
  const { x, y, width, height } = await s.getWindowRect();
  execFileSync("ffmpeg", ["-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", `${width}x${height}`,
    "-i", `${process.env.DISPLAY}+${x},${y}`, "-frames:v", "1", ruta]);
}

/** How many pixels of the accent colour the top band of the window shows (the header). */
export function pixelesDeAcento() {
  const { ancho, bytes } = capturarPantalla();
  let n = 0;
  for (let y = 0; y < 150; y++)
    for (let x = 0; x < 1200; x++) {
      const i = (y * ancho + x) * 3;
      if (Math.abs(bytes[i] - 254) < 8 && Math.abs(bytes[i + 1] - 225) < 8 && bytes[i + 2] < 40) n++;
    }
  return n;
}

/** Process ids of the player's web processes. */
export function procesosWeb(pidApp) {
  let hijos = [];
  try {
    hijos = execFileSync("pgrep", ["-P", String(pidApp)]).toString().trim().split("\n");
  } catch {
    return [];
  }
  return hijos.filter((p) => readFileSync(`/proc/${p}/comm`, "utf8").startsWith("WebKitWebProces")).map(Number);
}

export const ENTER = "\uE007";
export const ARRIBA = "\uE013";
export const ABAJO = "\uE015";
export const IZQUIERDA = "\uE012";
export const DERECHA = "\uE014";
const NOMBRES_TECLAS = { [ESCAPE]: "Escape", [ENTER]: "Enter", [ARRIBA]: "↑", [ABAJO]: "↓", [IZQUIERDA]: "←", [DERECHA]: "→" };

/**
 * The focused element: its text (or aria-label), whether it is drawn outside any inert
 * area, and its outline as drawn (style, colour, width).
 */
export function focoActual(s) {
  return s.executeScript(
    `const a = document.activeElement;
     if (!a || a === document.body) return null;
     const r = a.getBoundingClientRect();
     const cs = getComputedStyle(a);
     return {
       texto: (a.getAttribute("aria-label") || a.labels?.[0]?.innerText || a.innerText || "").replace(/\\s+/g, " ").trim(),
       visible: r.width > 0 && r.height > 0 && !a.closest("[inert]") && a.checkVisibility(),
       contorno: cs.outlineStyle + " " + cs.outlineColor + " " + cs.outlineWidth,
     };`,
    [],
  );
}

export const CONTORNO_FOCO = "solid rgb(254, 225, 0) 3px";

/**
 * Presses a key and waits until a visible element whose text matches `esperado` (a string
 * that must be equal, or a RegExp) holds the focus, drawn with the accent outline.
 */
export async function pulsarYEsperarFoco(s, tecla, esperado) {
  await pulsar(s, tecla);
  const coincide = (t) => (esperado instanceof RegExp ? esperado.test(t) : t === esperado);
  let visto = "sin foco";
  const fin = Date.now() + 5000;
  while (Date.now() < fin) {
    const f = await focoActual(s);
    if (f && f.visible && coincide(f.texto) && f.contorno === CONTORNO_FOCO) return f;
    if (f) visto = `«${f.texto}» (${f.visible ? "visible" : "oculto"}, ${f.contorno})`;
    await esperar(50);
  }
  throw new Error(`Tras ${NOMBRES_TECLAS[tecla] ?? tecla} se esperaba el foco visible en «${esperado}»; está en ${visto}`);
}

/** Types text into the focused element, key by key. */
export async function teclear(s, texto) {
  await s.performActions([
    { type: "key", id: "teclado", actions: [...texto].flatMap((c) => [{ type: "keyDown", value: c }, { type: "keyUp", value: c }]) },
  ]);
  await s.releaseActions();
}

/** Whether the page shows this text anywhere. */
export function muestra(s, texto) {
  return s.executeScript("return document.body.innerText.includes(arguments[0])", [texto]);
}

/** An app opener for one test file: every app it opens is closed after the file's tests. */
export function abridorDeApps() {
  const abiertas = [];
  after(async () => {
    for (const a of abiertas) await a.cerrar();
  });
  return async (opciones) => {
    const a = await abrirApp(opciones);
    abiertas.push(a);
    return a;
  };
}
