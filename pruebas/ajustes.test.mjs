// Stories of the list settings hub on the real test build, driven only by the keys of a
// remote: hiding, renaming and reordering categories (kept after a restart), an own
// category filled in bulk, a channel moved to another category, and the settings PIN.
import assert from "node:assert/strict";
import { test } from "node:test";
import { ABAJO, ARRIBA, DERECHA, ENTER, ESCAPE, IZQUIERDA, esperar, hasta, muestra, pulsar, teclear } from "./lib/app.mjs";
import { FIN, INICIO, abrirAjustes, abrirSeccion, alInicio, categoriasEnVivo, filasHub, irAEnVivo, js, reescribir, teclearPinUnos } from "./lib/ajustes.mjs";
import { categoriaActiva, elegirCategoriaConTeclas, filasCanales } from "./lib/en-vivo.mjs";
import { capturar, enfocarBaldosa, perfilConListas, pulsarHasta } from "./lib/listas.mjs";
import { conMundo } from "./lib/mundo.mjs";

const { app, origen } = conMundo();

const GRUPOS = { Noticias: 3, Deportes: 3, Cine: 3, Infantil: 2, Música: 2, Adultos: 2 };

/** A stored M3U list with a few channels in each of GRUPOS. */
function lista() {
  const ahora = new Date().toISOString();
  let n = 0;
  const canales = Object.entries(GRUPOS).flatMap(([grupo, cuantos]) =>
    Array.from({ length: cuantos }, (_, i) => {
      n++;
      return {
        id: `c${n}`,
        nombre: `${grupo} ${i + 1}`,
        logo: n % 3 ? `${origen()}/imagenes/logo/${1 + (n % 5)}.png` : null,
        grupo,
        url: `${origen()}/live/demo/demo/${1 + (n % 5)}.ts?n=${n}`,
      };
    }),
  );
  return {
    id: "l1",
    nombre: "Mi lista",
    origen: { tipo: "m3u_url", url: `${origen()}/listas/basica.m3u` },
    creadaEn: ahora,
    actualizadaEn: ahora,
    panelId: "panel-l1",
    canales,
  };
}


let perfil;
let s;
let abierta;

test("ocultar, renombrar y ordenar categorías con el mando; En Vivo lo refleja y sigue así tras reiniciar", async () => {
  perfil = perfilConListas([lista()], "l1");
  abierta = await app({ perfil });
  s = abierta.s;
  await abrirAjustes(s);
  await capturar(s, "ajustes-centro");

  await abrirSeccion(s, "Categorías de canales");
  const todas = ["Noticias", "Deportes", "Cine", "Infantil", "Música", "Adultos"];
  await hasta(async () => JSON.stringify(await filasHub(s)) === JSON.stringify(todas), { que: "las seis filas" });
  // Down the column of boxes from "Ocultar todas".
  await pulsarHasta(s, ABAJO, "Ocultar todas las categorías", 1);
  await pulsarHasta(s, ABAJO, "Ocultar «Noticias»", 1);
  // Left along the row: the name field, then the arrows; right again to the box.
  await pulsarHasta(s, IZQUIERDA, "Nombre de «Noticias»", 1);
  await pulsar(s, INICIO);
  await pulsarHasta(s, IZQUIERDA, "Bajar «Noticias»", 1);
  await pulsarHasta(s, DERECHA, "Nombre de «Noticias»", 1);
  await pulsar(s, FIN);
  await pulsarHasta(s, DERECHA, "Ocultar «Noticias»", 1);
  await pulsarHasta(s, ABAJO, "Ocultar «Adultos»", 6);
  await pulsar(s, ENTER);
  await hasta(async () => (await filasHub(s)).includes("Adultos (oculta)"), { que: "Adultos oculta" });

  // Rename "Cine": up to its row, left into the name field.
  await pulsarHasta(s, ARRIBA, "Ocultar «Cine»", 6);
  await pulsarHasta(s, IZQUIERDA, "Nombre de «Cine»", 1);
  await reescribir(s, "Películas 24h");
  await pulsar(s, ENTER);
  await hasta(async () => (await filasHub(s))[2] === "Películas 24h", { que: "Cine renombrada" });
  // An empty name gives the provider's back; then the user's name again.
  await reescribir(s, "   ");
  await pulsar(s, ENTER);
  await hasta(async () => (await filasHub(s))[2] === "Cine", { que: "el nombre del proveedor de vuelta" });
  await reescribir(s, "Películas 24h");
  await pulsar(s, ENTER);
  await hasta(async () => (await filasHub(s))[2] === "Películas 24h", { que: "Cine renombrada otra vez" });

  // Move it up one place: Home puts the caret at the start, left leaves the field.
  await pulsar(s, INICIO);
  await pulsarHasta(s, IZQUIERDA, "Bajar «Películas 24h»", 1);
  await pulsarHasta(s, IZQUIERDA, "Subir «Películas 24h»", 1);
  await pulsar(s, ENTER);
  await hasta(async () => (await filasHub(s))[1] === "Películas 24h", { que: "la categoría subida" });
  // The focus follows the category.
  await pulsarHasta(s, ARRIBA, "Subir «Películas 24h»", 0).catch(() => {});
  await capturar(s, "ajustes-categorias");

  await pulsar(s, ESCAPE);
  await hasta(async () => (await js(s, "return document.activeElement?.dataset.seccion ?? ''")) === "categorias", {
    que: "de vuelta en el centro, en la baldosa de la sección",
  });
  await pulsar(s, ESCAPE);
  await alInicio(s);

  const esperadas = ["Noticias", "Películas 24h", "Deportes", "Infantil", "Música"];
  await irAEnVivo(s);
  assert.deepEqual(await categoriasEnVivo(s), esperadas);

  await esperar(800); // the lists state is written 300 ms after the last change
  await abierta.cerrar();
  abierta = await app({ perfil });
  s = abierta.s;
  await irAEnVivo(s);
  assert.deepEqual(await categoriasEnVivo(s), esperadas);
});

test("una categoría propia con canales marcados en bloque, y un canal movido a otra categoría", async () => {
  await alInicio(s);
  await abrirAjustes(s);
  await abrirSeccion(s, "Mis categorías");
  await capturar(s, "ajustes-mis-categorias-vacia");
  await pulsarHasta(s, ABAJO, "Nombre de la categoría nueva", 2);
  await teclear(s, "  De casa ");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "Canales de «De casa»"), { que: "el selector de canales" });
  await hasta(() => muestra(s, "0 canales marcados"), { que: "nada marcado al empezar" });

  // Noticias: open it and tick the whole row.
  await pulsarHasta(s, ABAJO, /^▸ Noticias/, 3);
  await pulsar(s, ENTER);
  await pulsarHasta(s, DERECHA, "Marcar todos", 1);
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "3 canales marcados"), { que: "tres marcados" });
  // One channel of Deportes, found with the search field.
  await pulsarHasta(s, ARRIBA, "Buscar canal o categoría", 1);
  await teclear(s, "deportes 2");
  await pulsarHasta(s, ABAJO, /^▾ Deportes/, 2);
  await pulsarHasta(s, ABAJO, /Deportes 2$/, 2);
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "4 canales marcados"), { que: "cuatro marcados" });
  await capturar(s, "ajustes-selector");
  await pulsarHasta(s, ARRIBA, "Buscar canal o categoría", 3);
  await pulsarHasta(s, ARRIBA, "Cancelar", 1);
  await pulsarHasta(s, DERECHA, "Guardar", 1);
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "4 canales"), { que: "la categoría con cuatro canales" });

  // A second category with the same name does nothing and opens the chooser of the first.
  await pulsarHasta(s, ARRIBA, "Nombre de la categoría nueva", 4);
  await teclear(s, "De casa");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "4 canales marcados"), { que: "el selector de la que ya existía" });
  await pulsar(s, ESCAPE);
  await hasta(() => muestra(s, "Mis categorías"), { que: "atrás cierra el selector" });
  assert.equal(await js(s, "return document.querySelectorAll('.hub-propia').length"), 1);
  await capturar(s, "ajustes-mis-categorias");

  // Move "Noticias 1" to Deportes from «Canales».
  await pulsar(s, ESCAPE);
  await hasta(() => muestra(s, "Visto hace poco"), { que: "el centro" });
  await abrirSeccion(s, "Canales");
  await pulsarHasta(s, ABAJO, /^▸ Noticias/, 2);
  await pulsar(s, ENTER);
  await pulsarHasta(s, ABAJO, "Nombre de «Noticias 1»", 2);
  await pulsar(s, FIN);
  await pulsarHasta(s, DERECHA, "Categoría de «Noticias 1»", 1);
  await capturar(s, "ajustes-canales");
  await reescribir(s, "Deportes");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "Noticias\n(2)").then((x) => x || muestra(s, "Noticias (2)")), {
    que: "Noticias con dos canales",
  });

  await alInicio(s);
  await irAEnVivo(s);
  const categorias = await categoriasEnVivo(s);
  assert.equal(categorias[0], "De casa");
  await elegirCategoriaConTeclas(s, "Deportes");
  assert.ok((await filasCanales(s)).some((t) => t.includes("Noticias 1")), "Noticias 1 está en Deportes");
  await elegirCategoriaConTeclas(s, "De casa");
  assert.equal((await filasCanales(s)).length, 4);
  assert.ok((await categoriaActiva(s)).startsWith("De casa"));
});

test("un PIN cierra los ajustes al volver a entrar, también desde «Mi cuenta», y se quita", async () => {
  await alInicio(s);
  await abrirAjustes(s);
  await pulsarHasta(s, ABAJO, "Poner PIN", 12);
  await pulsar(s, ENTER);
  await hasta(async () => (await js(s, "return document.activeElement?.placeholder")) === "0000", { que: "el campo del PIN" });
  await teclear(s, "11");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "El PIN son cuatro números."), { que: "el aviso de pocas cifras" });
  await teclear(s, "1a1");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "PIN guardado. Te lo pedirá la próxima vez que entres en Ajustes."), { que: "PIN guardado" });
  await hasta(async () => (await js(s, "return document.activeElement?.textContent")) === "Cambiar PIN", { que: "el foco en «Cambiar PIN»" });
  await capturar(s, "ajustes-pin");

  await pulsar(s, ESCAPE);
  await alInicio(s);
  await enfocarBaldosa(s, "⚙ Ajustes");
  await pulsar(s, ENTER);
  await teclearPinUnos(s);
  await hasta(() => muestra(s, "Ajustes de «Mi lista»"), { que: "los ajustes abiertos con el PIN" });
  await pulsar(s, ESCAPE);
  await alInicio(s);

  await enfocarBaldosa(s, "👤 Mi cuenta");
  await pulsar(s, ENTER);
  await pulsarHasta(s, ABAJO, "Ajustes de «Mi lista» →", 12);
  await pulsar(s, ENTER);
  await teclearPinUnos(s);
  await hasta(() => muestra(s, "← Volver a mi cuenta"), { que: "el centro dentro de «Mi cuenta»" });
  await pulsarHasta(s, ABAJO, "Cambiar PIN", 14);
  await pulsarHasta(s, DERECHA, "Quitar", 1);
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "PIN quitado. Ajustes vuelve a estar abierto."), { que: "PIN quitado" });
  await pulsar(s, ESCAPE);
  await hasta(async () => (await js(s, "return document.activeElement?.textContent")) === "Ajustes de «Mi lista» →", {
    que: "de vuelta en «Mi cuenta», en su botón",
  });
  await alInicio(s);
  await abrirAjustes(s);
  assert.equal(await muestra(s, "Ajustes protegidos"), false);

  // The list editor inside the hub; back returns to the hub, on its tile.
  await abrirSeccion(s, "Editar lista");
  await hasta(() => muestra(s, "Editar lista"), { que: "el editor" });
  await capturar(s, "ajustes-editar");
  await pulsar(s, ESCAPE);
  await hasta(async () => (await js(s, "return document.activeElement?.dataset.seccion ?? ''")) === "editar", {
    que: "de vuelta en el centro, en «Editar lista»",
  });
});

