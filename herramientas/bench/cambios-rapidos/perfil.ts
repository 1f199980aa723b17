/**
 * Writes a profile whose active list alternates HLS and MPEG-TS channels of the world's
 * panel: rows 1, 3, 5… are ".m3u8" addresses, rows 2, 4, 6… ".ts" ones.
 *
 *   node --import tsx ../bench/cambios-rapidos/perfil.ts --datos DIR --origen URL
 * (run from herramientas/mundo, whose tsx loads the TypeScript)
 */
import { parseArgs } from "node:util";
import { escribirListaActiva, idDeCanal } from "../../mundo/src/perfil-demo.ts";

const { values } = parseArgs({ options: { datos: { type: "string" }, origen: { type: "string" } } });
const { datos, origen } = values;
if (!datos || !origen) throw new Error("faltan --datos u --origen");

// Generated channels of the panel (H.264 + AAC); 1 to 5 are the special ones.
const canales = Array.from({ length: 10 }, (_, i) => {
  const url = `${origen}/live/demo/demo/${6 + i}.${i % 2 ? "ts" : "m3u8"}`;
  return { id: idDeCanal(url), nombre: `Zapeo ${i + 1} ${i % 2 ? "TS" : "HLS"}`, logo: null, grupo: "Zapeo", url };
});
// A panel id keeps the list from being uploaded to the web panel during the measures.
escribirListaActiva(datos, { nombre: "Zapeo", origen: { tipo: "m3u_url", url: `${origen}/listas/zapeo.m3u` }, panelId: "banco" }, canales, {
  refrescoAutomatico: "manual",
});
