// Decodes a panel's film or series list off the page's event loop: reading 150 000 films
// from tens of megabytes of JSON is seconds of work, and all of its garbage stays here.
import { empaquetarPeliculas, empaquetarSeries, type PaqueteCatalogo } from "./paquete-catalogo";
import { ERROR_RESPUESTA_PANEL, peliculasDeRespuesta, seriesDeRespuesta } from "./xtream";

export type PedidoCatalogo = { tipo: PaqueteCatalogo["tipo"]; texto: string };
export type RespuestaCatalogo = { paquete: PaqueteCatalogo } | { error: string };

const ambito = self as unknown as DedicatedWorkerGlobalScope;
ambito.onmessage = (e: MessageEvent<PedidoCatalogo>) => {
  const { tipo, texto } = e.data;
  let respuesta: RespuestaCatalogo;
  try {
    let valor: unknown;
    try {
      valor = JSON.parse(texto);
    } catch {
      throw new Error(ERROR_RESPUESTA_PANEL);
    }
    respuesta = {
      paquete:
        tipo === "peliculas"
          ? empaquetarPeliculas(peliculasDeRespuesta(valor))
          : empaquetarSeries(seriesDeRespuesta(valor)),
    };
  } catch (err) {
    respuesta = { error: err instanceof Error ? err.message : String(err) };
  }
  const transferir = "paquete" in respuesta ? [respuesta.paquete.largos.buffer] : [];
  ambito.postMessage(respuesta, transferir);
};
