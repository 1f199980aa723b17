// Helpers of the player stories: show a request through the test build's hook and read
// the state of the playing element.
import { lanzarMundo } from "../../herramientas/mundo/lanzar.mjs";
import { abrirApp, guardarCaptura, hasta } from "./app.mjs";

/** Shows a playback request (null closes the player), once the page offers the hook. */
export async function reproducir(s, reproduccion) {
  await hasta(() => s.executeScript("return typeof window.__lumoReproducir === 'function';", []), {
    que: "el enganche de pruebas del reproductor",
  });
  return s.executeScript("window.__lumoReproducir(arguments[0]);", [reproduccion]);
}

/** Position, decoded frames and audio, volume and engine of the player's element. */
export function estadoVideo(s) {
  return s.executeScript(
    `const v = document.querySelector('.rp-video');
     if (!v) return null;
     const q = v.getVideoPlaybackQuality ? v.getVideoPlaybackQuality() : {};
     return { t: v.currentTime, frames: q.totalVideoFrames ?? 0, audio: v.webkitAudioDecodedByteCount ?? 0,
              muted: v.muted, volume: v.volume, paused: v.paused, duracion: v.duration,
              motor: document.querySelector('.rp-marco')?.dataset.motor ?? null,
              controles: document.querySelector('.rp-marco')?.dataset.controles ?? null };`,
    [],
  );
}

export function textoDelVelo(s) {
  return s.executeScript("return document.querySelector('.rp-velo')?.textContent ?? null;", []);
}

/**
 * Waits until the element's position has advanced at least `segundos` from when it first
 * moved and decoded frames grew; returns the last state.
 */
export async function reproduce(s, { segundos = 3, ms = 40000, que = "la reproducción" } = {}) {
  const primero = await hasta(async () => {
    const e = await estadoVideo(s);
    return e && e.t > 0 && e.frames > 0 ? e : null;
  }, { ms, que: `${que}: primera imagen` });
  return hasta(async () => {
    const e = await estadoVideo(s);
    return e.t - primero.t >= segundos && e.frames > primero.frames ? e : null;
  }, { ms: ms / 2 + segundos * 1000, que: `${que}: ${segundos} s de avance`, cada: 250 });
}

/**
 * The loudest sample the element sends out within three seconds (the analyser gives silence at first), read through Web
 * Audio (WebKitGTK does not count decoded audio bytes). Once per element: the element's
 * sound then flows through the analyser to the speakers as before.
 */
export function nivelDeSonido(s) {
  return s.executeAsyncScript(
    `const listo = arguments[0];
     const v = document.querySelector('.rp-video');
     let g = v.__analizador;
     if (!g) {
       const ctx = new AudioContext();
       const fuente = ctx.createMediaElementSource(v);
       g = ctx.createAnalyser();
       fuente.connect(g);
       g.connect(ctx.destination);
       v.__analizador = g;
       ctx.resume();
     }
     const datos = new Float32Array(g.fftSize);
     let max = 0, n = 0;
     const t = setInterval(() => {
       g.getFloatTimeDomainData(datos);
       for (const x of datos) max = Math.max(max, Math.abs(x));
       if (max > 0.01 || ++n === 50) { clearInterval(t); listo({ max, estado: g.context.state }); }
     }, 60);`,
    [],
  );
}

/** Moves a range input as a user would (React follows the "input" event). */
export async function moverControl(s, selector, valor) {
  // The controls hide after 4 s of playback; a mouse move brings them back first.
  await hasta(
    () =>
      s.executeScript(
        `window.dispatchEvent(new MouseEvent('mousemove'));
         return !!document.querySelector(arguments[0]);`,
        [selector],
      ),
    { ms: 5000, que: `control ${selector} a la vista` },
  );
  return s.executeScript(
    `const [sel, valor] = arguments;
     const el = document.querySelector(sel);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, String(valor));
     el.dispatchEvent(new Event('input', { bubbles: true }));`,
    [selector, valor],
  );
}

/** Clicks the player's button with this accessible name. */
export function pulsarBoton(s, nombre) {
  return s.executeScript(
    `const b = [...document.querySelectorAll('.rp-marco button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === arguments[0]);
     if (!b) throw new Error('sin botón ' + arguments[0]);
     b.click();`,
    [nombre],
  );
}

export const leer = (s, js) => s.executeScript(`return (${js});`, []);

/**
 * One world and one app for a file of stories: returns { mundo, app } filled in before the
 * first story, and helpers that build the world's addresses and requests.
 */
export function prepararHistorias({ before, after }, opciones = {}) {
  const h = { mundo: null, app: null };
  before(async () => {
    h.mundo = await lanzarMundo({ puerto: 0 });
    h.app = await abrirApp(opciones);
  });
  after(async () => {
    await h.app?.cerrar();
    await h.mundo?.parar();
  });
  h.directo = (id, ext, fallo) => `${h.mundo.origen}/live/demo/demo/${id}.${ext}${fallo ? `?__fallo=${fallo}` : ""}`;
  h.pelicula = (id, ext = "mp4") => `${h.mundo.origen}/movie/demo/demo/${id}.${ext}`;
  return h;
}

export const pedir = (tipo, id, url, nombre = `Prueba ${id}`) => ({
  tipo,
  canal: { id, nombre, logo: null, grupo: "Pruebas", url },
});

/** Saves what the window shows, for people to look at (LUMO_CAPTURAS=folder). */
export async function capturar(s, nombre) {
  const carpeta = process.env.LUMO_CAPTURAS;
  if (!carpeta) return;
  await guardarCaptura(s, `${carpeta}/${nombre}.png`);
}

/** Clicks the player's button with this accessible name as a user would (a real gesture). */
export async function clicEnBoton(s, nombre) {
  const el = await s.findElement("css selector", `.rp-marco button[aria-label="${nombre}"]`);
  await s.elementClick(el["element-6066-11e4-a52e-4f735466cecf"]);
}
