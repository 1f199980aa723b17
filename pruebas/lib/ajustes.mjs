// Shared steps of the settings hub stories: the hub's tiles walked with the arrows, text
// fields rewritten, the live column read, the PIN keypad.
import { ABAJO, ARRIBA, DERECHA, ENTER, ESCAPE, IZQUIERDA, esperar, hasta, muestra, pulsar, teclear } from "./app.mjs";
import { capturar, enfocarBaldosa, pulsarHasta } from "./listas.mjs";

export const INICIO = "\uE011";
export const FIN = "\uE010";
export const CONTROL = "\uE009";
export const BORRAR = "\uE003";

export const js = (s, cuerpo, args = []) => s.executeScript(cuerpo, args);

/** Empties the focused text field and types `texto` into it. */
export async function reescribir(s, texto) {
  await s.performActions([
    {
      type: "key",
      id: "teclado",
      actions: [
        { type: "keyDown", value: CONTROL },
        { type: "keyDown", value: "a" },
        { type: "keyUp", value: "a" },
        { type: "keyUp", value: CONTROL },
        { type: "keyDown", value: BORRAR },
        { type: "keyUp", value: BORRAR },
      ],
    },
  ]);
  await s.releaseActions();
  await teclear(s, texto);
}

/** The names of the live categories in the «En Vivo» column. */
export const categoriasEnVivo = (s) =>
  js(
    s,
    `return [...document.querySelectorAll('[data-columna="categorias"] .fila-categoria')].map((b) =>
       [...b.childNodes].filter((n) => !n.classList?.contains("fila-categoria-cantidad")).map((n) => n.textContent).join("").trim())`,
  );

/** The rows of "Categorías de canales": name field value and whether it is hidden. */
export const filasHub = (s) =>
  js(
    s,
    `return [...document.querySelectorAll('.hub-lista .hub-fila')].map((f) =>
       f.querySelector('input[type=text]').value + (f.querySelector('input[type=checkbox]').checked ? ' (oculta)' : ''))`,
  );

/** From home into «En Vivo», with its category column drawn. */
export async function irAEnVivo(s) {
  await enfocarBaldosa(s, "📡 En Vivo");
  await pulsar(s, ENTER);
  await hasta(() => js(s, `return document.querySelectorAll('[data-columna="categorias"] .fila-categoria').length > 0`), {
    que: "la columna de categorías",
  });
}

/** From any screen of the shell back to the home tiles. */
export async function alInicio(s) {
  for (let i = 0; i < 5 && !(await muestra(s, "Cambiar lista")); i++) {
    await pulsar(s, ESCAPE);
    await esperar(150);
  }
  await hasta(() => muestra(s, "Mi cuenta"), { que: "el inicio" });
}

/** From home into the settings hub (no PIN set). */
export async function abrirAjustes(s) {
  await enfocarBaldosa(s, "⚙ Ajustes");
  await pulsar(s, ENTER);
  await hasta(() => muestra(s, "Ajustes de «Mi lista»"), { que: "el centro de ajustes" });
}

// The hub's tiles, three a row (the last two only for a panel list).
export const BALDOSAS_HUB = ["Mis categorías", "Categorías de canales", "Canales", "Editar lista", "Categorías de películas", "Categorías de series"];
export const titulo = (t) => BALDOSAS_HUB.find((b) => t.includes(` ${b} `)) ?? null;

/** From the hub, down to the tiles, along them to the tile `nombre`, and into its section. */
export async function abrirSeccion(s, nombre, captura = null) {
  const destino = BALDOSAS_HUB.indexOf(nombre);
  let actual = BALDOSAS_HUB.indexOf(titulo((await pulsarHasta(s, ABAJO, (t) => titulo(t) !== null, 30)).texto));
  const fila = (i) => Math.floor(i / 3);
  const paso = async (tecla, cumple) => {
    actual = BALDOSAS_HUB.indexOf(titulo((await pulsarHasta(s, tecla, (t) => titulo(t) !== null && cumple(BALDOSAS_HUB.indexOf(titulo(t))), 1)).texto));
  };
  while (fila(actual) < fila(destino)) await paso(ABAJO, (i) => fila(i) === fila(actual) + 1);
  while (fila(actual) > fila(destino)) await paso(ARRIBA, (i) => fila(i) === fila(actual) - 1);
  while (actual < destino) await paso(DERECHA, (i) => i === actual + 1);
  while (actual > destino) await paso(IZQUIERDA, (i) => i === actual - 1);
  if (captura) await capturar(s, captura);
  await pulsar(s, ENTER);
  // The section takes the focus: its «Volver», or the editor's first control.
  await hasta(() => js(s, "return !!document.activeElement?.closest('.hub-seccion')"), { que: `el foco en ${nombre}` });
}

/** Types a four-digit PIN on the keypad: all digits are 1, so Enter on the focused key. */
export async function teclearPinUnos(s) {
  await hasta(() => muestra(s, "Ajustes protegidos"), { que: "el teclado del PIN" });
  await hasta(async () => (await js(s, "return document.activeElement?.textContent")) === "1", { que: "la tecla 1 enfocada" });
  for (let i = 0; i < 4; i++) await pulsar(s, ENTER);
}

