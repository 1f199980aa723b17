// Stories of what takes a key while something is drawn over «En Vivo»: a dialog over the
// channel list, and the information overlay over the full-screen picture. Real test build
// against the stand-in world on a free port, driven by keys.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
import {
  ESCAPE,
  abridorDeApps,
  esperar,
  hasta,
  muestra,
  nuevoPerfil,
  pulsar,
  pulsarYEsperarFoco,
} from "./lib/app.mjs";
import {
  TECLA,
  elegirCategoriaConTeclas,
  escribirPerfilPanel,
  irAEnVivo,
  pulsarYEsperar,
  teclear,
  videoAvanza,
} from "./lib/en-vivo.mjs";
import { capturar } from "./lib/listas.mjs";

let mundo;
const app = abridorDeApps();
before(async () => {
  mundo = await lanzarMundo({ puerto: 0 });
});
after(() => mundo?.parar());

const js = (s, cuerpo) => s.executeScript(cuerpo, []);
const enReproduccion = (s) => js(s, `return document.querySelector(".rp-nombre")?.textContent ?? null`);
const pantallaCompleta = (s) => js(s, `return document.querySelector(".navegador-completa") !== null`);
const hayInfo = (s) => js(s, `return document.querySelector("[data-info-en-vivo]") !== null`);
const LISTA = "Demostración (mundo local)";
const OTRA = "Lista M3U (mundo local)";
const escapar = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

async function abrirEnVivo() {
  const perfil = nuevoPerfil();
  escribirPerfilPanel(perfil, mundo.origen);
  const { s } = await app({ perfil });
  await irAEnVivo(s);
  return s;
}

test("con «¿Eliminar…?» abierto, las cifras del mando no ponen ningún canal; cerrado, sí", async () => {
  const s = await abrirEnVivo();
  // The switcher at the top of the category column; its delete button of the other list is
  // pressed with the pointer (the arrows do not reach it: → goes on to the channels).
  await pulsarYEsperar(s, TECLA.abajo, (f) => f.texto.startsWith(LISTA), "el selector de listas");
  await pulsarYEsperarFoco(s, TECLA.enter, new RegExp(`^${escapar(LISTA)} \\(\\d+\\)$`));
  const borrar = await s.findElement("css selector", `[aria-label="Eliminar lista «${OTRA}»"]`);
  await s.performActions([
    {
      type: "pointer",
      id: "raton",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pointerMove", origin: borrar, x: 0, y: 0, duration: 0 },
        { type: "pointerDown", button: 0 },
        { type: "pointerUp", button: 0 },
      ],
    },
  ]);
  await s.releaseActions();
  await hasta(() => muestra(s, `¿Eliminar "${OTRA}"?`), { que: "la pregunta de borrado" });

  // "5" while the dialog asks: nothing starts behind it and nothing enters the recents.
  await teclear(s, "5");
  await esperar(2500); // the number is handed over 1200 ms after the last digit
  assert.equal(await enReproduccion(s), null, "ningún canal en marcha detrás del diálogo");
  assert.equal(await js(s, `return document.querySelector('[aria-label="Número de canal"]')`), null);
  assert.equal(await muestra(s, "Vistos hace poco"), false, "ningún reciente nuevo");
  assert.ok(await muestra(s, `¿Eliminar "${OTRA}"?`), "el diálogo sigue abierto");
  await capturar(s, "dialogo-sobre-en-vivo");

  // Escape answers the dialog; the list stays; then "5" plays channel 5.
  await pulsar(s, ESCAPE);
  await hasta(async () => !(await muestra(s, `¿Eliminar "${OTRA}"?`)), { que: "el diálogo contestado" });
  assert.ok(await muestra(s, OTRA), "la otra lista sigue");
  await teclear(s, "5");
  await hasta(async () => (await enReproduccion(s)) === "Mundo Documentales HEVC", { que: "el canal 5 por número" });
});

/** Waits in the page for the moment when the overlay shows and the controls do not. */
const soloLaInformacion = (s) =>
  s.executeAsyncScript(
    `const listo = arguments[0];
     const fin = Date.now() + 12000;
     const mirar = () => {
       const marco = document.querySelector(".rp-marco");
       if (marco?.dataset.controles === "no" && document.querySelector("[data-info-en-vivo]")) return listo(true);
       if (Date.now() > fin) return listo(false);
       setTimeout(mirar, 20);
     };
     mirar();`,
    [],
  );

/**
 * Back. WebDriver's keys go straight into WebKit's own key handling, past the window's key
 * signal, where the host hands the page the Escape that WebKit takes in an element's full
 * screen; so there the key is pressed through the X server, as a remote's would be.
 */
async function atras(s, modo) {
  if (modo === "elemento") execFileSync("xdotool", ["mousemove", "600", "400", "key", "Escape"]);
  else await pulsar(s, ESCAPE);
}

test("Atrás oculta la superposición de información antes que la pantalla completa", async () => {
  const s = await abrirEnVivo();
  await elegirCategoriaConTeclas(s, "Noticias");
  await pulsarYEsperar(s, TECLA.derecha, (f) => f.columna === "canales" && f.canal, "la primera fila");
  await pulsar(s, TECLA.enter);
  await hasta(async () => (await enReproduccion(s)) === "Mundo Noticias HD", { que: "el canal 1 en marcha" });
  // While the picture loads the controls stay; once it plays they hide 4 s after a key.
  await hasta(() => videoAvanza(s), { ms: 30000, que: "el vídeo del canal 1 avanzando" });

  // First the picture's own full screen (WebKit would take Escape to leave it; the host
  // hands it to the page), then the window's alone, as when the picture's request is refused.
  const completaDelElemento = () => js(s, `return document.fullscreenElement !== null`);
  for (const modo of ["elemento", "ventana"]) {
    if (modo === "ventana")
      await js(s, `Element.prototype.requestFullscreen = () => Promise.reject(new TypeError("rechazada")); return true;`);
    // The overlay outlives the controls by a second after full screen starts and after ←.
    for (const [como, tecla] of [
      ["al entrar en pantalla completa", TECLA.enter],
      ["tras ←", TECLA.izquierda],
    ]) {
      await pulsar(s, tecla);
      await hasta(() => pantallaCompleta(s), { que: `pantalla completa (${modo})` });
      if (modo === "elemento") await hasta(completaDelElemento, { que: "la imagen a pantalla completa" });
      assert.ok(await soloLaInformacion(s), `solo la superposición a la vista ${como} (${modo})`);
      await atras(s, modo);
      await hasta(async () => !(await hayInfo(s)), { ms: 3000, que: `la superposición oculta ${como} (${modo})` });
      await esperar(500);
      assert.ok(await pantallaCompleta(s), `sigue a pantalla completa tras Atrás ${como} (${modo})`);
      if (modo === "elemento")
        assert.ok(await completaDelElemento(), `la imagen sigue a pantalla completa tras Atrás ${como}`);
    }

    // With nothing over the picture, Back leaves full screen.
    await atras(s, modo);
    await hasta(async () => !(await pantallaCompleta(s)), { que: `fuera de pantalla completa (${modo})` });
    if (modo === "elemento")
      await hasta(async () => !(await completaDelElemento()), { que: "la imagen fuera de pantalla completa" });
    assert.equal(await enReproduccion(s), "Mundo Noticias HD");
  }
});
