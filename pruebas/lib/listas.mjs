// Helpers of the list and navigation stories: walking with the arrows, stored profiles,
// screenshots and the stand-in world's hooks.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { origenMundoEnMarcha } from "../../herramientas/mundo/lanzar.mjs";
import {
  ABAJO,
  ORIGEN_COMPILADO,
  ARRIBA,
  CONTORNO_FOCO,
  DERECHA,
  ENTER,
  IZQUIERDA,
  esperar,
  focoActual,
  guardarCaptura,
  hasta,
  nuevoPerfil,
  pulsar,
  pulsarYEsperarFoco,
} from "./app.mjs";

/**
 * Presses `tecla` until the focus, always visible and outlined after each press, rests on
 * `destino` (text, RegExp or test function); at most `max` presses.
 */
export async function pulsarHasta(s, tecla, destino, max = 12) {
  const coincide = (t) =>
    destino instanceof RegExp ? destino.test(t) : typeof destino === "function" ? destino(t) : t === destino;
  let visto;
  for (let i = 0; i < max; i++) {
    await pulsar(s, tecla);
    const fin = Date.now() + 1200;
    while (Date.now() < fin) {
      visto = await focoActual(s);
      if (visto?.visible && visto.contorno === CONTORNO_FOCO && coincide(visto.texto)) return visto;
      await esperar(60);
    }
    if (!visto?.visible) throw new Error(`tras una pulsación el foco no está en nada visible: ${JSON.stringify(visto)}`);
  }
  throw new Error(`tras ${max} pulsaciones el foco no llegó a «${destino}» (está en ${JSON.stringify(visto)})`);
}

// The home tiles, three per row; the home screen focuses the tile of the last section.
export const BALDOSAS = ["📡 En Vivo", "🎬 Películas", "🎞 Series", "📃 Cambiar lista", "⚙ Ajustes", "👤 Mi cuenta"];

/** Waits for the home screen and walks its tiles with the arrows to `baldosa`. */
export async function enfocarBaldosa(s, baldosa) {
  const actual = await hasta(
    async () => {
      const f = await focoActual(s);
      return f && BALDOSAS.includes(f.texto) ? f.texto : null;
    },
    { que: "el foco en una baldosa del inicio" },
  );
  let [fila, columna] = [Math.floor(BALDOSAS.indexOf(actual) / 3), BALDOSAS.indexOf(actual) % 3];
  const destino = BALDOSAS.indexOf(baldosa);
  const paso = async (tecla, f, c) => {
    [fila, columna] = [f, c];
    await pulsarYEsperarFoco(s, tecla, BALDOSAS[f * 3 + c]);
  };
  while (fila < Math.floor(destino / 3)) await paso(ABAJO, fila + 1, columna);
  while (fila > Math.floor(destino / 3)) await paso(ARRIBA, fila - 1, columna);
  while (columna < destino % 3) await paso(DERECHA, fila, columna + 1);
  while (columna > destino % 3) await paso(IZQUIERDA, fila, columna - 1);
}

/** Saves a screenshot of the window as NAME.png when LUMO_CAPTURAS names a folder. */
export async function capturar(s, nombre) {
  const carpeta = process.env.LUMO_CAPTURAS;
  if (!carpeta) return;
  mkdirSync(carpeta, { recursive: true });
  await guardarCaptura(s, join(carpeta, `${nombre}.png`));
}

export const CARPETA_DATOS = ["datos", "com.harwick.lumoplayer"];

/**
 * A profile whose stores already hold these lists (records with their channels) and
 * settings: the program starts with them as if it had saved them itself.
 */
export function perfilConListas(listas, activa, ajustes = {}) {
  const perfil = nuevoPerfil();
  const dir = join(perfil, ...CARPETA_DATOS);
  mkdirSync(dir, { recursive: true });
  const entradas = {};
  const canales = {};
  for (const { canales: cs, ...lista } of listas) {
    entradas[lista.id] = { lista, config: {} };
    canales[lista.id] = cs;
  }
  writeFileSync(
    join(dir, "lumo-player-store.json"),
    JSON.stringify({ ...ajustes, estadoListas: { listaActivaId: activa, listas: entradas } }),
  );
  writeFileSync(join(dir, "lumo-player-canales.json"), JSON.stringify(canales));
  return perfil;
}

/**
 * A stored M3U list of `n` channels in the category "General", then one channel in each of
 * `grupos` more categories ("Grupo 1", …). Its addresses are on `origen`: by default the
 * world this process runs, or the build's own origin when none runs.
 */
export function listaGuardada(
  id,
  nombre,
  n,
  { origen = origenMundoEnMarcha() ?? ORIGEN_COMPILADO, url = `${origen}/listas/basica.m3u`, grupos = 0 } = {},
) {
  const ahora = new Date().toISOString();
  return {
    id,
    nombre,
    origen: { tipo: "m3u_url", url },
    creadaEn: ahora,
    actualizadaEn: ahora,
    panelId: `panel-${id}`,
    canales: Array.from({ length: n + grupos }, (_, i) => ({
      id: `${id}-${i}`,
      nombre: `${nombre} ${i + 1}`,
      logo: null,
      grupo: i < n ? "General" : `Grupo ${i - n + 1}`,
      url: `${origen}/live/demo/demo/${1 + (i % 5)}.ts?n=${i}`,
    })),
  };
}

/** POSTs JSON to one of the world's hooks and returns the parsed answer. */
export async function alMundo(origen, ruta, cuerpo, metodo = "POST") {
  const r = await fetch(`${origen}${ruta}`, {
    method: metodo,
    headers: { "Content-Type": "application/json" },
    body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
  });
  const texto = await r.text();
  if (!r.ok) throw new Error(`${ruta}: ${r.status} ${texto}`);
  return texto ? JSON.parse(texto) : null;
}

/** From the home screen to the list editor, through «Tus listas». */
export async function abrirEditorDesdeInicio(s) {
  await enfocarBaldosa(s, "📃 Cambiar lista");
  await pulsarYEsperarFoco(s, ENTER, /^(\+ Añadir otra lista|.+ \(\d+ canales\))$/);
  // From the focused row (or the add button), down to "+ Añadir otra lista".
  await pulsarHasta(s, ABAJO, "+ Añadir otra lista", 20);
  await pulsarYEsperarFoco(s, ENTER, "URL M3U");
}
