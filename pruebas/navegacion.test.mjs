// Stories of the arrow-key navigation on the real test build, driven only by the keys of a
// remote: after every key a visible element holds the focus, drawn with the accent outline.
import assert from "node:assert/strict";
import { test } from "node:test";
import { ABAJO, ARRIBA, DERECHA, ENTER, ESCAPE, IZQUIERDA, abridorDeApps, esperar, focoActual, pulsarYEsperarFoco } from "./lib/app.mjs";
import { BALDOSAS, capturar, enfocarBaldosa, listaGuardada, perfilConListas, pulsarHasta } from "./lib/listas.mjs";

const app = abridorDeApps();

test("En Vivo con el mando: salto de columna, el filtro y su cursor, la vuelta al principio de los canales, salir de la lista por arriba y el diálogo de salida", async () => {
  // 40 channels in "General" and 30 categories more: both columns scroll.
  const perfil = perfilConListas([listaGuardada("l", "Larga", 40, { grupos: 30 })], "l");
  const a = await app({ perfil });
  const { s } = a;
  await enfocarBaldosa(s, "📡 En Vivo");
  await pulsarYEsperarFoco(s, ENTER, "En Vivo");
  await pulsarYEsperarFoco(s, ABAJO, "Larga ▾");
  await pulsarYEsperarFoco(s, ABAJO, /^General/);

  // Right from the category column: the first channel row, whatever its place.
  await pulsarYEsperarFoco(s, DERECHA, /Larga 1$/);
  // Up from the first row: the filter field; inside it left and right move the caret.
  await pulsarYEsperarFoco(s, ARRIBA, "Buscar canal");
  await pulsarYEsperarFoco(s, DERECHA, "Buscar canal");
  await pulsarYEsperarFoco(s, IZQUIERDA, "Buscar canal");
  await pulsarYEsperarFoco(s, ABAJO, /Larga 1$/);
  await capturar(s, "navegacion-canales");

  // Down to the last channel, then once more: back to the first row drawn, never the field.
  // (The list draws the rows near the visible area a frame after it scrolls: a remote is
  // not faster than that, so the story waits that long between presses.)
  for (let n = 2; n <= 40; n++) {
    await pulsarYEsperarFoco(s, ABAJO, new RegExp(`Larga ${n}$`));
    await esperar(120);
  }
  const vuelta = await pulsarYEsperarFoco(s, ABAJO, /Larga \d+$/);
  assert.notEqual(vuelta.texto.match(/Larga \d+$/)[0], "Larga 40");
  assert.notEqual((await focoActual(s)).texto, "Buscar canal");

  // Up from there: while rows are drawn above, the focus climbs through them; leaving the
  // list first shows its top (the list scrolls there) and only then reaches the filter field.
  const desplazamientoCanales = () =>
    s.executeScript(
      `const l = [...document.querySelectorAll('[data-columna="canales"] *')].find((e) => getComputedStyle(e).overflowY === "auto");
       return l.scrollTop;`,
      [],
    );
  assert.ok((await desplazamientoCanales()) > 24);
  let alFiltro = false;
  for (let i = 0; i < 45 && !alFiltro; i++) {
    const antes = await desplazamientoCanales();
    await pulsarYEsperarFoco(s, ARRIBA, /^(\d+ Larga \d+|Buscar canal)$/);
    await esperar(120);
    alFiltro = (await focoActual(s))?.texto === "Buscar canal";
    if (alFiltro) assert.equal(antes, 0, "se salió de la lista sin mostrar su principio");
  }
  assert.ok(alFiltro, "el foco no llegó al filtro");
  await pulsarYEsperarFoco(s, ABAJO, /Larga 1$/);
  await pulsarYEsperarFoco(s, IZQUIERDA, /^General/);
  await pulsarYEsperarFoco(s, ARRIBA, "Larga ▾");

  // At home, back opens «¿Salir de Lumo Player?»: only its two buttons can be reached.
  await pulsarHasta(s, ESCAPE, (t) => BALDOSAS.includes(t));
  await pulsarYEsperarFoco(s, ESCAPE, "Cancelar");
  await capturar(s, "navegacion-salir");
  await pulsarYEsperarFoco(s, DERECHA, "Salir");
  await pulsarYEsperarFoco(s, ARRIBA, "Salir");
  await pulsarYEsperarFoco(s, ABAJO, "Salir");
  await pulsarYEsperarFoco(s, IZQUIERDA, "Cancelar");
  await pulsarYEsperarFoco(s, IZQUIERDA, "Cancelar");
  await pulsarYEsperarFoco(s, ESCAPE, "📡 En Vivo");
  await esperar(100);
  assert.equal(a.salida(), null);
});
