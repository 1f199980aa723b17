// Stories of the list screens on the real test build against the stand-in world, driven only
// by the keys of a remote: adding lists in each mode, switching, deleting, restarting.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  ABAJO,
  ARRIBA,
  DERECHA,
  ENTER,
  ESCAPE,
  esperar,
  hasta,
  muestra,
  pulsarYEsperarFoco,
  teclear,
} from "./lib/app.mjs";
import {
  abrirEditorDesdeInicio,
  alMundo,
  capturar,
  enfocarBaldosa,
  listaGuardada,
  perfilConListas,
  pulsarHasta,
} from "./lib/listas.mjs";
import { conMundo } from "./lib/mundo.mjs";

const { app, origen } = conMundo();

const DISPOSITIVO = { deviceId: "NAV2-TEST", claveGestionPanel: "K3Y2-PANM" };

/** The rows of «Tus listas» as they read. */
const filas = (s) =>
  s.executeScript("return [...document.querySelectorAll('.fila-lista-elegir')].map((b) => b.innerText.replace(/\\s+/g, ' ').trim())", []);

const mensajeDeError = (s) =>
  hasta(() => s.executeScript("return document.querySelector('[role=alert]')?.textContent ?? ''", []), {
    que: "el mensaje de error",
  });

test("en el editor, lo que falta o falla se dice y no se añade nada; cancelar mientras carga tampoco añade nada", async () => {
  const { s } = await app();
  await abrirEditorDesdeInicio(s);
  await capturar(s, "editor-m3u");
  // Without an address: its message, and the focus goes to the field.
  await pulsarYEsperarFoco(s, ABAJO, "Nombre de la lista (opcional)");
  await pulsarYEsperarFoco(s, ABAJO, "URL M3U/M3U8");
  await pulsarYEsperarFoco(s, ABAJO, "Añadir lista");
  await pulsarYEsperarFoco(s, ENTER, "URL M3U/M3U8");
  assert.equal(await mensajeDeError(s), "Escribe la URL de la lista.");
  // A page that is not a playlist.
  await teclear(s, `${origen()}/listas/no-es-lista.txt`);
  await pulsarYEsperarFoco(s, ABAJO, "Añadir lista");
  await pulsarYEsperarFoco(s, ENTER, /^(Cargando lista…|Añadir lista)$/);
  await hasta(() => muestra(s, "La lista no contiene canales válidos o el formato no es M3U/M3U8."), {
    que: "el mensaje de la lista vacía",
  });
  await capturar(s, "editor-m3u-error");

  // Xtream with a wrong password: the panel's refusal; changing mode cleared the old line.
  await pulsarHasta(s, ARRIBA, "URL M3U");
  await pulsarYEsperarFoco(s, DERECHA, "Xtream Codes");
  await pulsarYEsperarFoco(s, ENTER, "Xtream Codes");
  assert.equal(await muestra(s, "La lista no contiene canales válidos"), false);
  await pulsarYEsperarFoco(s, ABAJO, "Nombre de la lista (opcional)");
  await teclear(s, "Panel demo");
  await pulsarYEsperarFoco(s, ABAJO, "Servidor");
  await teclear(s, origen());
  await pulsarYEsperarFoco(s, ABAJO, "Usuario");
  await teclear(s, "demo");
  await pulsarYEsperarFoco(s, ABAJO, "Contraseña");
  await teclear(s, "mala");
  await pulsarYEsperarFoco(s, ABAJO, "Añadir lista");
  await pulsarYEsperarFoco(s, ENTER, /^(Cargando lista…|Añadir lista)$/);
  assert.ok((await mensajeDeError(s)).length > 0);
  await pulsarYEsperarFoco(s, ARRIBA, "Contraseña");
  await capturar(s, "editor-xtream-error");

  // The right password, but the panel answers slowly and the user goes back meanwhile.
  await alMundo(origen(), "/__mundo/fallos", { ruta: "/get.php", fallo: "retraso:3000", veces: 1 });
  await teclear(s, "\uE003\uE003\uE003\uE003demo");
  await pulsarYEsperarFoco(s, ABAJO, "Añadir lista");
  await pulsarYEsperarFoco(s, ENTER, "Cargando lista…");
  // Back leaves the editor for «Tus listas», where it was opened from; the slow answer that
  // arrives afterwards adds nothing.
  await pulsarYEsperarFoco(s, ESCAPE, "+ Añadir otra lista");
  await esperar(4000);
  assert.ok(await muestra(s, "Todavía no has añadido ninguna lista."));
});

test("«Desde el panel» trae una lista guardada para este aparato; con el servidor caído lo dice", async () => {
  const origenLista = `${origen()}/listas/basica.m3u`;
  await alMundo(origen(), "/__mundo/panel/listas", {
    deviceId: DISPOSITIVO.deviceId,
    clave: DISPOSITIVO.claveGestionPanel,
    nombre: "Guardada en el panel",
    tipo: "m3u_url",
    datos: { url: origenLista },
  });
  const perfil = perfilConListas([], null, DISPOSITIVO);
  const { s } = await app({ perfil });
  await abrirEditorDesdeInicio(s);
  await pulsarYEsperarFoco(s, DERECHA, "Xtream Codes");
  await pulsarYEsperarFoco(s, DERECHA, "Desde el panel");
  await pulsarYEsperarFoco(s, ENTER, "Desde el panel");
  await hasta(() => muestra(s, `M3U · ${origenLista}`), { que: "la lista del panel" });
  await capturar(s, "editor-panel");
  await pulsarYEsperarFoco(s, ABAJO, /^Guardada en el panel/);
  await pulsarYEsperarFoco(s, ENTER, /.+/);
  await enfocarBaldosa(s, "📡 En Vivo");
  await pulsarYEsperarFoco(s, ENTER, /.+/);
  await hasta(() => muestra(s, "Mundo Noticias HD"), { que: "los canales traídos" });
  assert.ok(await muestra(s, "Guardada en el panel"));

  // The backend goes down: the mode says so instead of listing.
  await alMundo(origen(), "/__mundo/fallos", {
    ruta: "/rest/v1/rpc/obtener_listas_dispositivo",
    fallo: "cortar:0",
  });
  try {
    await pulsarHasta(s, ESCAPE, /^📡 En Vivo$/);
    await abrirEditorDesdeInicio(s);
    await pulsarYEsperarFoco(s, DERECHA, "Xtream Codes");
    await pulsarYEsperarFoco(s, DERECHA, "Desde el panel");
    await pulsarYEsperarFoco(s, ENTER, "Desde el panel");
    const error = await hasta(
      () => s.executeScript("return document.querySelector('[role=alert]')?.textContent ?? ''", []),
      { que: "el mensaje del panel caído" },
    );
    assert.equal(await muestra(s, "Guardada en el panel"), false);
    await capturar(s, "editor-panel-caido");
    assert.ok(error.length > 0);
  } finally {
    await alMundo(origen(), "/__mundo/fallos", undefined, "DELETE");
  }
});

test("cambiar de lista con el selector y con «Tus listas», borrar una con su confirmación y al volver a abrir siguen como se dejaron", async () => {
  const perfil = perfilConListas(
    [listaGuardada("a", "Lista Uno", 3), listaGuardada("b", "Lista Dos", 4), listaGuardada("c", "Lista Tres", 2)],
    "a",
    DISPOSITIVO,
  );
  const primera = await app({ perfil });
  const { s } = primera;
  await enfocarBaldosa(s, "📡 En Vivo");

  // The switcher at the top of the category column, under the section bar.
  await pulsarYEsperarFoco(s, ENTER, "En Vivo");
  await hasta(() => muestra(s, "Lista Uno 1"), { que: "los canales de la primera lista" });
  await pulsarYEsperarFoco(s, ABAJO, "Lista Uno ▾");
  await pulsarYEsperarFoco(s, ENTER, "Lista Uno (3)");
  await capturar(s, "selector-abierto");
  await pulsarYEsperarFoco(s, ABAJO, "Lista Dos (4)");
  await pulsarYEsperarFoco(s, ESCAPE, "Lista Uno ▾");
  await pulsarYEsperarFoco(s, ENTER, "Lista Uno (3)");
  await pulsarYEsperarFoco(s, ABAJO, "Lista Dos (4)");
  // Another list: the shell goes home, as with every change of the active list.
  await pulsarYEsperarFoco(s, ENTER, /^(📡 En Vivo|Lista Dos ▾)$/);
  await enfocarBaldosa(s, "📡 En Vivo");
  await pulsarYEsperarFoco(s, ENTER, "En Vivo");
  await hasta(() => muestra(s, "Lista Dos 1"), { que: "los canales de la segunda lista" });

  // «Tus listas»: the active one holds the focus; the next one is chosen.
  await pulsarHasta(s, ESCAPE, /^📡 En Vivo$/);
  await enfocarBaldosa(s, "📃 Cambiar lista");
  await pulsarYEsperarFoco(s, ENTER, "Lista Dos (4 canales)");
  await capturar(s, "tus-listas");
  await pulsarYEsperarFoco(s, ABAJO, "Lista Tres (2 canales)");
  await pulsarYEsperarFoco(s, ENTER, /^📃 Cambiar lista$/);

  // Delete «Lista Uno» from the picker, with its confirmation in the page.
  await pulsarYEsperarFoco(s, ENTER, "Lista Tres (2 canales)");
  await pulsarYEsperarFoco(s, ARRIBA, "Lista Dos (4 canales)");
  await pulsarYEsperarFoco(s, ARRIBA, "Lista Uno (3 canales)");
  await pulsarYEsperarFoco(s, DERECHA, "Eliminar lista «Lista Uno»");
  await pulsarYEsperarFoco(s, ENTER, "Cancelar");
  assert.ok(await muestra(s, "¿Eliminar «Lista Uno»? Se perderá su configuración de ocultos/favoritos."));
  await capturar(s, "confirmar-borrado");
  // Escape answers no and the focus goes back to the delete button.
  await pulsarYEsperarFoco(s, ESCAPE, "Eliminar lista «Lista Uno»");
  assert.deepEqual(await filas(s), ["Lista Uno (3 canales)", "Lista Dos (4 canales)", "Lista Tres (2 canales)"]);
  await pulsarYEsperarFoco(s, ENTER, "Cancelar");
  await pulsarYEsperarFoco(s, DERECHA, "Eliminar");
  await pulsarYEsperarFoco(s, ENTER, /^(Lista Dos \(4 canales\)|Eliminar lista «Lista Dos»)$/);
  await hasta(async () => !(await muestra(s, "Lista Uno")), { que: "la lista borrada" });
  await esperar(800); // the lists state is written 300 ms after the last change

  await primera.cerrar();
  const segunda = await app({ perfil });
  await enfocarBaldosa(segunda.s, "📃 Cambiar lista");
  await pulsarYEsperarFoco(segunda.s, ENTER, "Lista Tres (2 canales)");
  assert.deepEqual(await filas(segunda.s), ["Lista Dos (4 canales)", "Lista Tres (2 canales)"]);
  assert.equal(await segunda.s.executeScript("return document.querySelector('.fila-lista.activa .fila-lista-elegir')?.innerText.replace(/\\s+/g, ' ').trim()", []), "Lista Tres (2 canales)");
});
