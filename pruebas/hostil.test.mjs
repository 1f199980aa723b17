// Hostile answers through the list editor on the real test build: an endless playlist, a
// 1 MB header line, a redirect loop and a file: address are refused with their message,
// a 100 MB playlist loads, and the arrows keep moving the focus while the host downloads.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
import { ABAJO, ARRIBA, ENTER, ESCAPE, abridorDeApps, hasta, muestra, pulsar, pulsarYEsperarFoco, teclear } from "./lib/app.mjs";
import { abrirEditorDesdeInicio, capturar, enfocarBaldosa } from "./lib/listas.mjs";

const app = abridorDeApps();
let mundo;
before(async () => {
  mundo = await lanzarMundo({ puerto: 0 });
});
after(async () => {
  await mundo?.parar();
});

/** Replaces the text of the focused field. */
async function reescribir(s, texto) {
  await s.performActions([
    {
      type: "key",
      id: "teclado",
      actions: [
        { type: "keyDown", value: "\uE009" },
        { type: "keyDown", value: "a" },
        { type: "keyUp", value: "a" },
        { type: "keyUp", value: "\uE009" },
        { type: "keyDown", value: "\uE003" },
        { type: "keyUp", value: "\uE003" },
      ],
    },
  ]);
  await s.releaseActions();
  await teclear(s, texto);
}

const alerta = (s) => s.executeScript("return document.querySelector('[role=alert]')?.textContent ?? ''", []);

/**
 * While the download runs, the arrows still move the focus between the two fields: the
 * slowest of the presses, in milliseconds, from the key to the focus drawn on the field.
 */
async function pulsacionesMientrasCarga(s, sigue) {
  let peor = 0;
  let vueltas = 0;
  while ((await sigue()) && vueltas < 6) {
    for (const [tecla, campo] of [
      [ARRIBA, "Nombre de la lista (opcional)"],
      [ABAJO, "URL M3U/M3U8"],
    ]) {
      const inicio = Date.now();
      await pulsarYEsperarFoco(s, tecla, campo);
      peor = Math.max(peor, Date.now() - inicio);
    }
    vueltas++;
  }
  return { peor, vueltas };
}

const cargando = (s) => muestra(s, "Cargando lista…");

test("lo hostil se rechaza con su mensaje, una lista de 100 MB se carga y las flechas responden mientras tanto", async () => {
  const { s } = await app();
  await abrirEditorDesdeInicio(s);
  await pulsarYEsperarFoco(s, ABAJO, "Nombre de la lista (opcional)");
  await pulsarYEsperarFoco(s, ABAJO, "URL M3U/M3U8");

  const casos = [
    [
      "lista sin fin",
      `${mundo.origen}/listas/basica.m3u?__fallo=sin-fin`,
      "No se ha podido leer la respuesta del servidor: la respuesta supera el tamaño máximo admitido",
    ],
    [
      "cabecera de 1 MB",
      `${mundo.origen}/listas/basica.m3u?__fallo=cabecera-larga:1048576`,
      "No se ha podido conectar con la URL indicada: la respuesta del servidor no es HTTP válido",
    ],
    [
      "bucle de redirecciones",
      `${mundo.origen}/listas/basica.m3u?__fallo=bucle`,
      "No se ha podido conectar con la URL indicada: demasiadas redirecciones seguidas",
    ],
    ["file:", "file:///etc/passwd", "No se ha podido conectar con la URL indicada: protocolo no admitido (solo http y https)"],
  ];
  for (const [nombre, url, mensaje] of casos) {
    await reescribir(s, url);
    await pulsar(s, ENTER);
    if (nombre === "lista sin fin") {
      const { peor, vueltas } = await pulsacionesMientrasCarga(s, () => cargando(s));
      console.log(`# ${nombre}: ${vueltas} vueltas de flechas durante la descarga, la más lenta ${peor} ms`);
      assert.ok(vueltas > 0, "la descarga sin fin se cortó antes de probar las flechas");
      assert.ok(peor < 3000, `una flecha tardó ${peor} ms`);
    }
    const visto = await hasta(async () => ((await cargando(s)) ? "" : alerta(s)), { ms: 90000, que: `el mensaje de ${nombre}` });
    assert.equal(visto, mensaje, nombre);
    if (nombre === "lista sin fin") await capturar(s, "hostil-sin-fin");
    // Enter in the field sent the form; the focus stays there for the next address.
    await pulsarYEsperarFoco(s, ARRIBA, "Nombre de la lista (opcional)");
    await pulsarYEsperarFoco(s, ABAJO, "URL M3U/M3U8");
  }
  // The world never saw the file: address, and the loop stopped after the client's limit.
  const peticiones = await (await fetch(`${mundo.origen}/__mundo/peticiones?limite=5000`)).json();
  const saltos = peticiones.filter((p) => p.ruta.includes("bucle")).length;
  assert.ok(saltos >= 10 && saltos <= 12, `${saltos} saltos del bucle`);

  // 100 MB as large providers serve: the live fifth of its entries becomes the list.
  const url = `${mundo.origen}/listas/grande.m3u?mb=100`;
  const texto = await (await fetch(url)).text();
  const directos = texto.split("\n").filter((l) => l.includes("/live/")).length;
  await reescribir(s, url);
  await pulsar(s, ENTER);
  const { peor, vueltas } = await pulsacionesMientrasCarga(s, () => cargando(s));
  console.log(`# lista de 100 MB: ${vueltas} vueltas de flechas durante la carga, la más lenta ${peor} ms`);
  assert.ok(peor < 3000, `una flecha tardó ${peor} ms`);
  await hasta(async () => !(await cargando(s)) && !(await muestra(s, "URL M3U/M3U8")), { ms: 120000, que: "la lista grande añadida" });
  assert.equal(await alerta(s), "");
  await enfocarBaldosa(s, "📃 Cambiar lista");
  await pulsarYEsperarFoco(s, ENTER, `Lista sin nombre (${directos} canales)`);
  await pulsarYEsperarFoco(s, ESCAPE, /^📃 Cambiar lista$/);
  await enfocarBaldosa(s, "📡 En Vivo");
  await pulsarYEsperarFoco(s, ENTER, /.+/);
  await hasta(() => muestra(s, "Canal grande 1"), { ms: 30000, que: "el primer canal de la lista grande" });
  await capturar(s, "hostil-lista-grande");
});
