// Parses a downloaded playlist off the page's event loop.
import { analizarLista, empaquetarLista } from "./m3u";

const ambito = self as unknown as DedicatedWorkerGlobalScope;
ambito.onmessage = (e: MessageEvent<string>) => {
  ambito.postMessage(empaquetarLista(analizarLista(e.data)));
};
