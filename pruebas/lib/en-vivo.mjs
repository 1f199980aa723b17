// Shared steps of the live-screen stories: a profile holding the local panel's list, key
// presses with the focus checked after each, and what the page shows about playback.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { ABAJO, ARRIBA, DERECHA, ENTER, IZQUIERDA, RAIZ, esperar, hasta, pulsar } from "./app.mjs";

export const TECLA = { arriba: ARRIBA, abajo: ABAJO, izquierda: IZQUIERDA, derecha: DERECHA, enter: ENTER };

/** Writes the demo profile (the local panel's Xtream list, active) into a profile folder. */
export function escribirPerfilPanel(perfil, origen) {
  execFileSync(
    process.execPath,
    ["--import", "tsx", "src/perfil-demo.ts", "--datos", join(perfil, "datos"), "--origen", origen],
    { cwd: join(RAIZ, "herramientas/mundo"), stdio: "ignore" },
  );
}

const js = (s, cuerpo, args = []) => s.executeScript(cuerpo, args);

/** What has the focus: its text, the channel id of a channel row, its column and marks. */
export function enfocado(s) {
  return js(
    s,
    `const e = document.activeElement;
     if (!e || e === document.body) return null;
     return {
       texto: e.textContent.trim(),
       etiqueta: e.tagName.toLowerCase(),
       canal: e.getAttribute("data-canal-id"),
       activo: e.getAttribute("data-activo"),
       canalActivo: e.hasAttribute("data-canal-activo"),
       columna: e.closest("[data-columna]")?.getAttribute("data-columna") ?? null,
       placeholder: e.getAttribute("placeholder"),
       filaCategoria: e.classList.contains("fila-categoria"),
     };`,
  );
}

/** Presses `tecla` until the focused element satisfies `cumple` (at most `max` presses). */
export async function pulsarHasta(s, tecla, cumple, { max = 20, que = "el foco buscado" } = {}) {
  for (let i = 0; i <= max; i++) {
    const f = await enfocado(s);
    if (f && cumple(f)) return f;
    if (i < max) await pulsar(s, tecla);
  }
  throw new Error(`Tras ${max} pulsaciones no se llegó a ${que}; foco: ${JSON.stringify(await enfocado(s))}`);
}

/** Presses one key and waits until the focus satisfies `cumple`. */
export async function pulsarYEsperar(s, tecla, cumple, que) {
  await pulsar(s, tecla);
  return hasta(async () => {
    const f = await enfocado(s);
    return f && cumple(f) ? f : null;
  }, { ms: 5000, que });
}

/** From home, opens «En Vivo» with the keys and waits for the category column. */
export async function irAEnVivo(s) {
  const esEnVivo = (f) => f.texto.includes("En Vivo");
  await pulsarHasta(s, TECLA.arriba, esEnVivo, { max: 4, que: "«En Vivo»" }).catch(() =>
    pulsarHasta(s, TECLA.abajo, esEnVivo, { que: "«En Vivo»" }),
  );
  await pulsar(s, TECLA.enter);
  await hasta(() => js(s, `return document.querySelectorAll('[data-columna="categorias"] .fila-categoria').length > 0`), {
    que: "la columna de categorías",
  });
}

/**
 * Focuses the category row whose name starts with `nombre` and chooses it, with the arrows:
 * down into the channel rows, left to the category row beside, then up or down the rows.
 */
export async function elegirCategoriaConTeclas(s, nombre) {
  let f = await enfocado(s);
  if (!f?.filaCategoria) {
    if (f?.columna !== "canales" || !f.canal)
      f = await pulsarHasta(s, TECLA.abajo, (x) => x.filaCategoria || (x.columna === "canales" && x.canal), {
        que: "una fila",
      });
    if (!f.filaCategoria) f = await pulsarYEsperar(s, TECLA.izquierda, (x) => x.filaCategoria, "una fila de categoría");
  }
  const filas = await js(s, `return [...document.querySelectorAll('[data-columna="categorias"] .fila-categoria')].map((b) => b.textContent)`);
  const tecla = filas.findIndex((t) => t.startsWith(nombre)) < filas.indexOf(f.texto) ? TECLA.arriba : TECLA.abajo;
  await pulsarHasta(s, tecla, (x) => x.filaCategoria && x.texto.startsWith(nombre), { que: `la categoría «${nombre}»` });
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await categoriaActiva(s))?.startsWith(nombre), { que: `«${nombre}» elegida` });
}

/** Id of the channel whose row is marked as playing live (null when none is drawn). */
export function canalActivo(s) {
  return js(s, `return document.querySelector('[data-columna="canales"] [data-canal-activo]')?.getAttribute("data-canal-id") ?? null`);
}

/** Selected category's displayed name. */
export function categoriaActiva(s) {
  return js(s, `return document.querySelector('[data-columna="categorias"] [data-activo="true"]')?.textContent ?? null`);
}

/** Text of the channel rows drawn, in order. */
export function filasCanales(s) {
  return js(s, `return [...document.querySelectorAll('[data-columna="canales"] [data-canal-id]')].map((b) => b.textContent)`);
}

/** Whether the page's video advances and decodes frames over one second. */
export async function videoAvanza(s) {
  const leer = () =>
    js(s, `const v = document.querySelector("video");
           if (!v) return null;
           return [v.currentTime, v.getVideoPlaybackQuality().totalVideoFrames, v.paused];`);
  const a = await leer();
  if (!a) return false;
  await esperar(1000);
  const b = await leer();
  return !!b && !b[2] && b[0] > a[0] && b[1] > a[1];
}

/** Types one character as the keyboard would. */
export async function teclear(s, texto) {
  for (const c of texto) await pulsar(s, c);
}

/** Long press on an element with the mouse: down, hold `ms`, up. */
export async function pulsacionLarga(s, elemento, ms) {
  await s.performActions([
    {
      type: "pointer",
      id: "raton",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pointerMove", origin: elemento, x: 0, y: 0, duration: 0 },
        { type: "pointerDown", button: 0 },
        { type: "pause", duration: ms },
        { type: "pointerUp", button: 0 },
      ],
    },
  ]);
  await s.releaseActions();
}

/** The world's short guide of a stream, decoded as the page decodes it. */
export async function guiaDelMundo(origen, idStream, limite) {
  const r = await fetch(
    `${origen}/player_api.php?username=demo&password=demo&action=get_short_epg&stream_id=${idStream}&limit=${limite}`,
  );
  const { epg_listings } = await r.json();
  return epg_listings.map((e) => ({
    inicio: Number(e.start_timestamp) * 1000,
    fin: Number(e.stop_timestamp) * 1000,
    titulo: Buffer.from(e.title, "base64").toString("utf8").trim() || "Sin título",
  }));
}
