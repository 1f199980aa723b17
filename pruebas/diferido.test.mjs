// Catch-up on a panel in another time zone, on the real test build against the local world:
// the device runs in Bogotá, the panel (account «lejano») keeps its clock in Kolkata.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
import { RAIZ, abrirApp, hasta, nuevoPerfil, pulsar } from "./lib/app.mjs";

const ENTER = "\uE007";
const ARRIBA = "\uE013";
const ABAJO = "\uE015";
const DERECHA = "\uE014";

let mundo;
let app;
before(async () => {
  mundo = await lanzarMundo({ puerto: 18480 });
});
after(async () => {
  await app?.cerrar();
  await mundo?.parar();
});

/** A profile whose active list is the world's panel account `usuario`, with its channels. */
function perfilConCuenta(usuario) {
  const perfil = nuevoPerfil();
  execFileSync(process.execPath, ["--import", "tsx", "src/perfil-demo.ts", "--datos", join(perfil, "datos"), "--usuario", usuario], {
    cwd: join(RAIZ, "herramientas/mundo"),
  });
  return perfil;
}

const textoDelFoco = (s) =>
  s.executeScript(
    `const a = document.activeElement;
     return a && a !== document.body ? (a.getAttribute("aria-label") || a.innerText || "").replace(/\\s+/g, " ").trim() : "";`,
    [],
  );

/** Presses a key and waits for the focus on an element whose text matches `patron`. */
async function pulsarYEsperar(s, tecla, patron) {
  await pulsar(s, tecla);
  return hasta(async () => {
    const t = await textoDelFoco(s);
    return patron.test(t) ? t : false;
  }, { ms: 8000, que: `el foco en ${patron}` });
}

/** The hour and minute of an instant in a zone, as the page writes them in Spanish. */
const horaEn = (instante, zona) =>
  new Intl.DateTimeFormat("es-ES", { hour: "2-digit", minute: "2-digit", timeZone: zona }).format(instante);

test("diferido de un panel en Calcuta visto desde Bogotá: la franja en hora de Bogotá y el programa elegido se pide", async () => {
  app = await abrirApp({ perfil: perfilConCuenta("lejano"), entorno: { TZ: "America/Bogota" } });
  const { s } = app;
  await hasta(async () => (await textoDelFoco(s)) === "📡 En Vivo", { que: "el foco en «En Vivo» de inicio" });
  await pulsarYEsperar(s, ENTER, /^En Vivo$/);
  await pulsarYEsperar(s, ABAJO, /^Buscar canal$/);
  await pulsarYEsperar(s, ABAJO, /Mundo Noticias HD/);
  await pulsar(s, ENTER);

  // The strip offers the finished programmes of the channel's archive, in the device's clock.
  const guia = (await (await fetch(`${mundo.origen}/player_api.php?username=lejano&password=lejano&action=get_short_epg&stream_id=1&limit=8`)).json()).epg_listings;
  const emitido = guia.find((p) => +p.stop_timestamp <= Date.now() / 1000);
  const titulo = Buffer.from(emitido.title, "base64").toString("utf8");
  const hora = horaEn(+emitido.start_timestamp * 1000, "America/Bogota");
  await hasta(
    () => s.executeScript(`return [...document.querySelectorAll(".franja-programas button")].map((b) => b.innerText.replace(/\\s+/g, " ")).join(" | ")`, []).then((t) => t.includes(`${hora} ↺ ${titulo}`)),
    { que: `«${hora} ↺ ${titulo}» en la franja` },
  );

  // By remote: from the channel up to the search field, across to the player, down to the strip.
  await pulsarYEsperar(s, ARRIBA, /^Buscar canal$/);
  await pulsar(s, DERECHA);
  await pulsarYEsperar(s, ABAJO, /^Cerrar$/);
  const elegido = await pulsarYEsperar(s, ABAJO, /↺/);
  assert.ok(elegido.startsWith(`${hora} ↺ ${titulo}`), elegido);
  await pulsar(s, ENTER);
  await hasta(
    () => s.executeScript("return document.body.innerText.includes(arguments[0])", [`${titulo} · Mundo Noticias HD`]),
    { que: "el diferido en el reproductor" },
  );
});
