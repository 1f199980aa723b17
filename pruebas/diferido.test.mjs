// Catch-up on a panel in another time zone, on the real test build against the local world:
// the device runs in Bogotá, the panel (account «lejano») keeps its clock in Kolkata.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
import { RAIZ, abrirApp, hasta, nuevoPerfil, pulsar } from "./lib/app.mjs";

const ENTER = "\uE007";
const ABAJO = "\uE015";
const DERECHA = "\uE014";

let mundo;
let app;
before(async () => {
  mundo = await lanzarMundo({ puerto: 0 });
});
after(async () => {
  await app?.cerrar();
  await mundo?.parar();
});

/** A profile whose active list is the world's panel account `usuario`, with its channels. */
function perfilConCuenta(usuario) {
  const perfil = nuevoPerfil();
  execFileSync(process.execPath, ["--import", "tsx", "src/perfil-demo.ts", "--datos", join(perfil, "datos"), "--origen", mundo.origen, "--usuario", usuario], {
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

test("diferido de un panel en Calcuta visto desde Bogotá: la franja en hora de Bogotá y el panel recibe el programa elegido", async () => {
  app = await abrirApp({ perfil: perfilConCuenta("lejano"), entorno: { TZ: "America/Bogota" } });
  const { s } = app;
  await hasta(async () => (await textoDelFoco(s)) === "📡 En Vivo", { que: "el foco en «En Vivo» de inicio" });
  await pulsarYEsperar(s, ENTER, /^En Vivo$/);
  await pulsarYEsperar(s, ABAJO, /Demostración/);
  // Right from the category column jumps to the first channel row.
  await pulsarYEsperar(s, DERECHA, /Mundo Noticias HD/);
  await pulsar(s, ENTER);

  // The strip offers the finished programmes of the channel's archive, in the device's clock.
  const guia = (await (await fetch(`${mundo.origen}/player_api.php?username=lejano&password=lejano&action=get_short_epg&stream_id=1&limit=8`)).json()).epg_listings;
  const emitido = guia.find((p) => +p.stop_timestamp <= Date.now() / 1000);
  const titulo = Buffer.from(emitido.title, "base64").toString("utf8");
  const hora = horaEn(+emitido.start_timestamp * 1000, "America/Bogota");
  const entrada = `${hora} ↺ ${titulo}`;
  // The entry's own parts, read from the DOM (the strip may be drawn too short to read).
  const buscar = `return [...document.querySelectorAll(".franja-programas button")].find((b) =>
    b.querySelector(".franja-hora")?.textContent === arguments[0] &&
    b.querySelector(".franja-diferido")?.textContent === "↺" &&
    b.querySelector(".franja-titulo")?.textContent === arguments[1]) ?? null`;
  await hasta(() => s.executeScript(buscar, [hora, titulo]), { que: `«${entrada}» en la franja` });
  // The strip is not reachable with the arrows from the channel column in the wide layout yet
  // (the right arrow marks a favourite there): the entry gets the focus directly, then the
  // remote's Enter chooses it.
  await fetch(`${mundo.origen}/__mundo/diferidos`, { method: "DELETE" });
  await s.executeScript(`(function () { ${buscar} }).apply(null, arguments)?.focus();`, [hora, titulo]);
  assert.equal(await s.executeScript("return document.activeElement?.title", []), "Ver desde el principio");
  await pulsar(s, ENTER);

  // The player asks the panel for the catch-up: it must land on that programme, at its start,
  // read in the panel's zone.
  const pedido = await hasta(async () => (await (await fetch(`${mundo.origen}/__mundo/diferidos`)).json())[0], {
    que: "la petición del diferido en el panel",
  });
  assert.deepEqual(
    { zona: pedido.zona, alComienzo: pedido.alComienzo, titulo: pedido.programa.titulo, inicio: pedido.programa.inicio },
    { zona: "Asia/Kolkata", alComienzo: true, titulo, inicio: new Date(+emitido.start_timestamp * 1000).toISOString() },
  );
  assert.ok(pedido.estado === 200 || pedido.estado === 206, `estado ${pedido.estado}`);
});
