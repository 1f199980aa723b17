// Downloading a list's live channels: the host fetches the playlist and a worker parses it,
// so a playlist of tens of megabytes does not freeze the page.
import { invocar } from "../plataforma";
import { textoDeError } from "./errores";
import {
  analizarLista,
  desempaquetarLista,
  type ListaAnalizada,
  type ListaEmpaquetada,
} from "./m3u";
import type { Canal, OrigenLista } from "./tipos";
import { urlListaXtream } from "./xtream";

export const ERROR_DESCARGA_LISTA = "No se ha podido descargar la lista.";
export const ERROR_LISTA_VACIA =
  "La lista no contiene canales válidos o el formato no es M3U/M3U8.";

/** Parses in a worker; where workers are missing or fail to start, on this thread. */
function analizarEnSegundoPlano(texto: string): Promise<ListaAnalizada> {
  if (typeof Worker === "undefined") return Promise.resolve(analizarLista(texto));
  let trabajador: Worker;
  try {
    trabajador = new Worker(new URL("./m3u.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return Promise.resolve(analizarLista(texto));
  }
  return new Promise((resolver) => {
    const terminar = (resultado: () => ListaAnalizada) => {
      trabajador.terminate();
      resolver(resultado());
    };
    trabajador.onmessage = (e: MessageEvent<ListaEmpaquetada>) =>
      terminar(() => desempaquetarLista(e.data));
    trabajador.onerror = (e) => {
      e.preventDefault();
      terminar(() => analizarLista(texto));
    };
    trabajador.onmessageerror = () => terminar(() => analizarLista(texto));
    trabajador.postMessage(texto);
  });
}

/** The live channels of an origin; fails with a message to show the user unchanged. */
export async function cargarCanales(origen: OrigenLista): Promise<Canal[]> {
  const url = origen.tipo === "xtream" ? urlListaXtream(origen.credenciales) : origen.url;
  let texto: unknown;
  try {
    texto = await invocar("descargar_texto", { url });
  } catch (e) {
    throw new Error(textoDeError(e, ERROR_DESCARGA_LISTA), { cause: e });
  }
  if (typeof texto !== "string") throw new Error(ERROR_DESCARGA_LISTA);
  const { total, canales } = await analizarEnSegundoPlano(texto);
  if (total === 0) throw new Error(ERROR_LISTA_VACIA);
  return canales;
}
