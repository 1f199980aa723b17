// Stories of the settings hub on other lists, driven only by the keys of a remote: the film
// categories of a panel list, and a long list walked row by row.
import assert from "node:assert/strict";
import { test } from "node:test";
import { ABAJO, ENTER, ESCAPE, hasta, muestra, nuevoPerfil, pulsar } from "./lib/app.mjs";
import { abrirAjustes, abrirSeccion, alInicio, categoriasEnVivo, js } from "./lib/ajustes.mjs";
import { escribirPerfilPanel } from "./lib/en-vivo.mjs";
import { capturar, enfocarBaldosa, listaGuardada, perfilConListas, pulsarHasta } from "./lib/listas.mjs";
import { conMundo } from "./lib/mundo.mjs";

const { app, origen } = conMundo();
let s;

test("las categorías de películas de un panel: ocultar una la quita de «Películas»", async () => {
  const perfilPanel = nuevoPerfil();
  escribirPerfilPanel(perfilPanel, origen());
  ({ s } = await app({ perfil: perfilPanel }));
  await enfocarBaldosa(s, "⚙ Ajustes");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "Ajustes de «"), { que: "el centro de ajustes" });
  await abrirSeccion(s, "Categorías de películas", "ajustes-centro-baldosas");
  await hasta(() => js(s, "return document.querySelectorAll('.hub-lista .hub-fila').length > 1"), { que: "las categorías de películas" });
  const filas = await js(s, "return [...document.querySelectorAll('.hub-lista .hub-fila input[type=text]')].map((i) => i.value)");
  await pulsarHasta(s, ABAJO, `Ocultar «${filas[0]}»`, 4);
  await pulsar(s, ENTER);
  await capturar(s, "ajustes-categorias-peliculas");
  await pulsar(s, ESCAPE);
  await pulsar(s, ESCAPE);
  await alInicio(s);
  await enfocarBaldosa(s, "🎬 Películas");
  await pulsar(s, ENTER);
  await hasta(() => js(s, "return document.querySelectorAll('[data-columna=\"categorias\"] .fila-categoria').length > 0"), {
    que: "las categorías de películas",
  });
  const visibles = await categoriasEnVivo(s);
  assert.ok(!visibles.includes(filas[0]), `«${filas[0]}» no sale en Películas: ${visibles}`);
  assert.ok(visibles.includes(filas[1]), `«${filas[1]}» sigue en Películas: ${visibles}`);
});

test("una lista larga: 400 categorías y 2000 canales se recorren con el mando, con la lista siguiendo al foco", async () => {
  ({ s } = await app({ perfil: perfilConListas([listaGuardada("g", "Mi lista", 2000, { grupos: 400 })], "g") }));
  await abrirAjustes(s);
  await abrirSeccion(s, "Categorías de canales");
  await pulsarHasta(s, ABAJO, "Ocultar todas las categorías", 1);
  await pulsarHasta(s, ABAJO, "Ocultar «General»", 1);
  // Each press lands on the next row's box, drawn and in sight.
  for (let k = 1; k <= 25; k++) await pulsarHasta(s, ABAJO, `Ocultar «Grupo ${k}»`, 1);
  const lista = () =>
    js(s, "const l = document.querySelector('.hub-lista'); return { arriba: l.scrollTop, filas: l.querySelectorAll('.hub-fila').length }");
  let { arriba, filas } = await lista();
  assert.ok(arriba > 25 * 56 - 760, `la lista bajó con el foco (scrollTop ${arriba})`);
  assert.ok(filas < 40, `solo se dibujan las filas cercanas (${filas})`);

  await pulsar(s, ESCAPE);
  await hasta(() => muestra(s, "Visto hace poco"), { que: "el centro" });
  await abrirSeccion(s, "Canales");
  await pulsarHasta(s, ABAJO, /^▸ General/, 2);
  await pulsar(s, ENTER);
  for (let k = 1; k <= 20; k++) await pulsarHasta(s, ABAJO, `Nombre de «Mi lista ${k}»`, 1);
  ({ arriba, filas } = await lista());
  assert.ok(arriba > 0 && filas < 40, `la lista de canales sigue al foco (${arriba}, ${filas} filas)`);
});
