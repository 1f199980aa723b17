/**
 * Writes a profile whose active list is the world's generated playlist of N channels, all
 * in one category (so that a category holds every channel), as the program stores it; with
 * --categorias K, the channels are dealt in turn into K categories instead. With --panel U,
 * the active list is instead the world's big panel account U (password "grande") with its
 * live channels in the panel's own categories, as if downloaded by the program.
 *
 *   node --import tsx ../bench/en-vivo/perfil.ts --datos DIR --origen URL --canales N [--categorias K]
 *   node --import tsx ../bench/en-vivo/perfil.ts --datos DIR --origen URL --panel grande
 * (run from herramientas/mundo, whose tsx loads the TypeScript)
 */
import { parseArgs } from "node:util";
import { origenXtream } from "../../../pagina/src/datos/listas.ts";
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
    panel: { type: "string" },
  },
});
const { datos, origen, panel } = values;
const n = Number(values.canales);
const categorias =
  values.categorias === undefined ? 1 : Number(values.categorias);
if (!datos || !origen || (!panel && !Number.isInteger(n)))
  throw new Error("faltan --datos, --origen o --canales");
if (!(Number.isInteger(categorias) && categorias > 0))
  throw new Error("--categorias no es un número");

const LARGO = "emisión de prueba con un nombre largo que no cabe en la fila";

/** The big panel account's list, with the live channels its playlist carries. */
async function escribirPanel(usuario: string) {
  const credenciales = { servidor: origen!, usuario, contrasena: "grande" };
  const consulta = new URLSearchParams({ username: usuario, password: "grande", type: "m3u_plus", output: "m3u8" });
  const r = await fetch(`${origen}/get.php?${consulta}`);
  if (!r.ok) throw new Error(`el mundo respondió ${r.status}`);
  const canales = canalesDeM3u(await r.text());
  escribirListaActiva(
    datos!,
    { nombre: `Panel ${usuario}`, origen: origenXtream(credenciales), panelId: "banco" },
    canales,
    { refrescoAutomatico: "manual" },
  );
  console.log(`${canales.length} canales`);
}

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

void (panel ? escribirPanel(panel) : escribir());
