import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Enrutador } from "../http/servidor.ts";
import { html, texto } from "../http/tipos.ts";

/**
 * "/__mundo/muro": every kind of media of the world playing side by side with the page's own
 * player libraries (taken from pagina/node_modules), to see at a glance that WebKit decodes it.
 */
export function registrarMuro(e: Enrutador, raiz: string): void {
  const bibliotecas: Record<string, string> = {
    "hls.js": join(raiz, "pagina/node_modules/hls.js/dist/hls.js"),
    "mpegts.js": join(raiz, "pagina/node_modules/mpegts.js/dist/mpegts.js"),
  };
  e.agregar("GET", "/__mundo/muro", () => html(readFileSync(new URL("./muro.html", import.meta.url), "utf8")));
  e.agregar("GET", "/__mundo/bibliotecas/:nombre", (pet) => {
    const ruta = bibliotecas[pet.params.nombre!];
    if (!ruta || !existsSync(ruta)) return texto("Falta la biblioteca: ejecuta herramientas/instalar.sh\n", 404);
    return { estado: 200, cabeceras: { "Content-Type": "text/javascript; charset=utf-8" }, cuerpo: readFileSync(ruta) };
  });
}
