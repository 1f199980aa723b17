/**
 * Writes a profile whose active list is the world's generated playlist of N channels, all
 * in one category (so that a category holds every channel), as the program stores it; with
 * --categorias K, the channels are dealt in turn into K categories instead.
 *
 *   node --import tsx ../bench/en-vivo/perfil.ts --datos DIR --origen URL --canales N [--categorias K]
 * (run from herramientas/mundo, whose tsx loads the TypeScript)
 */
import { parseArgs } from "node:util";
import {
  canalesDeM3u,
  escribirListaActiva,
} from "../../mundo/src/perfil-demo.ts";

const { values } = parseArgs({
  options: {
    datos: { type: "string" },
    origen: { type: "string" },
    canales: { type: "string" },
    categorias: { type: "string" },
  },
});
const { datos, origen } = values;
const n = Number(values.canales);
const categorias =
  values.categorias === undefined ? 1 : Number(values.categorias);
if (!datos || !origen || !Number.isInteger(n))
  throw new Error("faltan --datos, --origen o --canales");
if (!(Number.isInteger(categorias) && categorias > 0))
  throw new Error("--categorias no es un número");

const LARGO = "emisión de prueba con un nombre largo que no cabe en la fila";

// No top-level await: this folder is not an ES module package.
async function escribir() {
  const url = `${origen}/listas/generada.m3u?canales=${n}`;
  const r = await fetch(url);
  if (!r.ok) throw new Error(`el mundo respondió ${r.status}`);
  const canales = canalesDeM3u(await r.text()).map((c, i) => ({
    ...c,
    grupo:
      categorias === 1
        ? "Todos los canales"
        : `Categoría ${(i % categorias) + 1}`,
  }));
  // The second channel's name is too long for its row, so that its title slides when focused.
  if (canales.length > 1) canales[1].nombre += ` · ${LARGO}`;
  // A panel id keeps the list from being uploaded to the web panel during the measures.
  escribirListaActiva(
    datos,
    {
      nombre:
        categorias === 1
          ? `Generada (${n})`
          : `Generada (${n}, ${categorias} categorías)`,
      origen: { tipo: "m3u_url", url },
      panelId: "banco",
    },
    canales,
    { refrescoAutomatico: "manual" },
  );
  console.log(`${canales.length} canales`);
}

void escribir();
