// The backup, diagnostics and updates panels of a list's settings, driven by keys on the
// real program against the local world.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { ABAJO, ARRIBA, CONTORNO_FOCO, DERECHA, ENTER, ESCAPE, IZQUIERDA, VERSION, esperar, focoActual, hasta, muestra, pulsar } from "./lib/app.mjs";
import { BALDOSAS, alMundo, capturar, enfocarBaldosa, listaGuardada, perfilConListas } from "./lib/listas.mjs";
import { conMundo } from "./lib/mundo.mjs";
import { irAEnVivo, pulsarHasta as pulsarHastaVivo, pulsarYEsperar } from "./lib/en-vivo.mjs";
import { textoDelVelo } from "./lib/reproductor.mjs";

const { app, origen } = conMundo();
const DATOS = ["datos", "com.harwick.lumoplayer"];
const COPIA = "section[aria-labelledby='titulo-copia']";
const ACTUALIZACIONES = "section[aria-labelledby='titulo-actualizaciones']";
const DIAGNOSTICO = "section[aria-labelledby='titulo-diagnostico']";

const leer = (s, js, args = []) => s.executeScript(`return (${js});`, args);
const coincide = (destino, t) => (destino instanceof RegExp ? destino.test(t) : t === destino);

/** From home, into the settings hub of the active list with the keys. */
async function abrirHub(s) {
  await enfocarBaldosa(s, "⚙ Ajustes");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "Ajustes de «"), { que: "el hub de la lista" });
}

/**
 * Walks the focus with `tecla` until it rests on `destino`, checking after every press that
 * something visible holds it, outlined; tries the other way when that one runs out.
 */
async function llegarA(s, destino, { tecla = ABAJO, max = 40, volver = true } = {}) {
  let f = await focoActual(s);
  for (let i = 0; i <= max; i++) {
    if (f && coincide(destino, f.texto) && f.visible && f.contorno === CONTORNO_FOCO) return f;
    if (i === max) break;
    const antes = f?.texto;
    await pulsar(s, tecla);
    // The focus moves at once; a page-step scroll leaves it where it was.
    await esperar(80);
    f = await focoActual(s);
    if (!f?.visible) throw new Error(`tras una pulsación el foco no está en nada visible: ${JSON.stringify(f)}`);
    if (f.texto === antes && !coincide(destino, f.texto)) {
      await pulsar(s, tecla);
      await esperar(80);
      const g = await focoActual(s);
      if (g?.texto === antes) break; // the end of the page in this direction
      f = g;
    }
  }
  if (volver && tecla !== ARRIBA) return llegarA(s, destino, { tecla: ARRIBA, max, volver: false });
  throw new Error(`el foco no llegó a «${destino}» (está en ${JSON.stringify(f)})`);
}

const enfocadoEs = (s, texto) =>
  hasta(async () => (await focoActual(s))?.texto === texto, { que: `el foco en «${texto}»` });

/** The text of a panel's line in red (texto-error) or green (panel-texto-bien), once drawn. */
const linea = (s, seccion, clase) =>
  hasta(() => leer(s, `document.querySelector(arguments[0] + " ." + arguments[1])?.textContent ?? ""`, [seccion, clase]), {
    ms: 25000,
    que: `la línea ${clase} de ${seccion}`,
  });

const textoBoton = (s, seccion) => leer(s, `document.querySelector(arguments[0] + " button").textContent`, [seccion]);

/** The label of the highlighted refresh policy. */
const politicaMarcada = (s) =>
  leer(s, `[...document.querySelectorAll("button[aria-pressed='true']")].map((b) => b.textContent.trim()).join()`);

test("copia: con el servidor caído avisa; guardar, cambiar un ajuste y restaurar lo devuelve", async () => {
  await alMundo(origen(), "/__mundo/fallos", undefined, "DELETE");
  const perfil = perfilConListas([listaGuardada("l1", "Casa", 3)], "l1");
  const { s } = await app({ perfil });
  await abrirHub(s);
  await hasta(() => muestra(s, "Todavía no has guardado ninguna copia."), { que: "la primera mirada" });
  const antes = await politicaMarcada(s);

  await alMundo(origen(), "/__mundo/fallos", { ruta: "/rest/v1/rpc/guardar_copia_configuracion", fallo: "cortar:0", veces: 4 });
  await llegarA(s, "Guardar copia ahora");
  await pulsar(s, ENTER);
  const caido = await linea(s, COPIA, "texto-error");
  assert.match(caido, /^No se ha podido/, caido);
  assert.equal(await leer(s, `[...document.querySelectorAll(arguments[0] + " button")].find((b) => b.textContent === "Restaurar").disabled`, [COPIA]), true);
  await capturar(s, "panel-copia-error");
  await alMundo(origen(), "/__mundo/fallos", undefined, "DELETE");

  await enfocadoEs(s, "Guardar copia ahora");
  await pulsar(s, ENTER);
  assert.equal(await linea(s, COPIA, "panel-texto-bien"), "Copia guardada.");
  assert.ok(await muestra(s, "Última copia: "));

  // A setting of the hub changed with the keys: another refresh policy.
  await llegarA(s, /^(Cada vez|Cada día|Cada 2 días|Solo a mano)$/);
  await llegarA(s, "Solo a mano", { tecla: DERECHA, max: 4, volver: false });
  await pulsar(s, ENTER);
  await hasta(async () => (await politicaMarcada(s)) === "Solo a mano", { que: "la política nueva marcada" });

  await llegarA(s, "Restaurar");
  await pulsar(s, ENTER);
  await enfocadoEs(s, "Cancelar");
  await capturar(s, "panel-copia-confirmar");
  // Back closes the question and the hub stays.
  await pulsar(s, ESCAPE);
  await enfocadoEs(s, "Restaurar");
  assert.ok(await muestra(s, "Ajustes de «"));
  await pulsar(s, ENTER);
  await enfocadoEs(s, "Cancelar");
  await llegarA(s, "Sí, sustituir lo de este aparato", { tecla: IZQUIERDA, max: 2, volver: false });
  await pulsar(s, ENTER);
  assert.equal(await linea(s, COPIA, "panel-texto-bien"), "Configuración restaurada.");
  await hasta(async () => (await politicaMarcada(s)) === antes, { que: "la política de antes" });
  await enfocadoEs(s, "Restaurar");
  await capturar(s, "panel-copia");
  const guardada = () => {
    const store = JSON.parse(readFileSync(join(perfil, ...DATOS, "lumo-player-store.json"), "utf8"));
    return store.estadoListas?.listas?.l1?.config?.refrescoAutomatico;
  };
  await hasta(() => guardada() === "cada2Dias", { que: "la configuración restaurada en el archivo" });
});

test("actualizaciones: la firma alterada y el fichero que no coincide se rechazan; la nueva se descarga y se instala", async () => {
  await alMundo(origen(), "/__mundo/fallos", undefined, "DELETE");
  const a = await app({ perfil: perfilConListas([listaGuardada("l1", "Casa", 3)], "l1") });
  const { s } = a;
  const carpeta = join(a.perfil, ...DATOS);
  const instaladores = () => (existsSync(carpeta) ? readdirSync(carpeta).filter((n) => n.endsWith("-setup.exe")) : []);
  await abrirHub(s);
  await llegarA(s, "Comprobar actualizaciones");

  await alMundo(origen(), "/__mundo/actualizaciones", { variante: "alterada" });
  await pulsar(s, ENTER);
  assert.equal(await linea(s, ACTUALIZACIONES, "texto-error"), "La firma no es válida.");

  await alMundo(origen(), "/__mundo/actualizaciones", { variante: "igual" });
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, `Ya tienes la última versión (${VERSION}).`), { que: "al día" });

  await alMundo(origen(), "/__mundo/actualizaciones", { variante: "digest-erroneo" });
  await pulsar(s, ENTER);
  await hasta(async () => /^Descargar la versión \d/.test(await textoBoton(s, ACTUALIZACIONES)), { que: "la versión nueva" });
  await pulsar(s, ENTER);
  assert.equal(
    await linea(s, ACTUALIZACIONES, "texto-error"),
    "El fichero descargado no coincide con el que anuncia el manifiesto.",
  );
  assert.deepEqual(instaladores(), [], "nada se guarda si no coincide");
  assert.equal(await textoBoton(s, ACTUALIZACIONES), "Comprobar actualizaciones");

  await alMundo(origen(), "/__mundo/actualizaciones", { variante: "nueva" });
  await pulsar(s, ENTER);
  await hasta(async () => /^Descargar la versión \d/.test(await textoBoton(s, ACTUALIZACIONES)), { que: "la versión nueva" });
  assert.ok(await muestra(s, "- Mejoras de estabilidad."), "las notas, línea a línea");
  await capturar(s, "panel-actualizaciones-hay");
  await pulsar(s, ENTER);
  await hasta(async () => /^Instalar la versión \d/.test(await textoBoton(s, ACTUALIZACIONES)), { ms: 25000, que: "la descarga" });
  assert.ok(await muestra(s, "Descargada y comprobada. Al instalar, el sistema pedirá confirmación."));
  assert.equal(instaladores().length, 1);
  await enfocadoEs(s, await textoBoton(s, ACTUALIZACIONES));
  await capturar(s, "panel-actualizaciones");
  await pulsar(s, ENTER).catch(() => {}); // the program ends under the driver
  await hasta(() => a.salida() !== null, { que: "el fin del programa" });
  assert.equal(a.salida(), 0);
  const registro = join(carpeta, "instalador-lanzado.txt");
  await hasta(() => existsSync(registro) && readFileSync(registro, "utf8").trim() !== "", { que: "el instalador lanzado" });
  assert.deepEqual(readFileSync(registro, "utf8").trim().split("\n"), ["/P", "/R", "/UPDATE"]);
});

test("diagnóstico: tras una subida fallida y un canal que no carga, las filas lo cuentan", async () => {
  await alMundo(origen(), "/__mundo/fallos", undefined, "DELETE");
  await alMundo(origen(), "/__mundo/fallos", { ruta: "/rest/v1/rpc/guardar_lista_dispositivo_id", fallo: "estado:503" });
  // A list never sent to the panel (the program uploads it at start) with a channel that answers 404.
  const lista = listaGuardada("l1", "Casa", 1);
  delete lista.panelId;
  lista.canales[0].url = `${origen()}/live/demo/demo/2.ts?__fallo=estado:404`;
  const { s } = await app({ perfil: perfilConListas([lista], "l1") });

  await enfocarBaldosa(s, "📡 En Vivo");
  await irAEnVivo(s);
  await pulsarHastaVivo(s, ABAJO, (f) => f.filaCategoria, { max: 4, que: "una categoría" });
  await pulsarYEsperar(s, DERECHA, (f) => f.canal === "l1-0", "el canal");
  await pulsar(s, ENTER);
  const velo = await hasta(() => textoDelVelo(s), { ms: 30000, que: "el error del canal" });
  assert.match(velo, /^Error de red al cargar el canal\./);
  for (let i = 0; i < 4 && !BALDOSAS.includes((await focoActual(s))?.texto); i++) {
    await pulsar(s, ESCAPE);
    await esperar(300);
  }

  await abrirHub(s);
  await llegarA(s, "Ver datos del aparato");
  await pulsar(s, ENTER);
  await enfocadoEs(s, "Ocultar datos del aparato");
  const fila = (etiqueta) =>
    leer(s, `[...document.querySelectorAll(".diagnostico-fila")].find((f) => f.firstChild.textContent === arguments[0])?.lastChild.textContent ?? ""`, [etiqueta]);
  await hasta(async () => (await fila("Versión de la app")) === VERSION, { que: "la versión" });
  assert.match(await fila("Código del aparato"), /^[2-9A-Z]{4}-[2-9A-Z]{4}$/);
  assert.equal(await fila("Directo"), "reproductor web");
  assert.equal(await fila("Pantalla"), "1200×760 ×1");
  await hasta(
    async () => {
      const v = await fila("Listas al panel");
      if (!/^falló · .+ \(\d{1,2}:\d{2}:\d{2}\)$/.test(v)) throw new Error(`«${v}»`);
      return true;
    },
    { que: "la subida fallida" },
  );
  assert.equal(await leer(s, `document.querySelector(arguments[0] + " .diagnostico-valor .texto-error") !== null`, [DIAGNOSTICO]), true);
  // The last group, reached by the arrows, holds the stream's final error with its time.
  await llegarA(s, "Último error de reproducción");
  const error = await leer(s, `document.querySelector(".diagnostico-error").textContent`);
  assert.ok(error.startsWith(`${velo} — `), error);
  await capturar(s, "panel-diagnostico");
  await alMundo(origen(), "/__mundo/fallos", undefined, "DELETE");
});
