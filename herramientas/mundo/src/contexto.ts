import type { Medios } from "./medios/generar.ts";
import type { Catalogo } from "./xtream/catalogo.ts";

/** What every group of routes may read: the catalogue, the media and the world's addresses. */
export interface Contexto {
  catalogo: Catalogo;
  medios: Medios;
  /** http://127.0.0.1:PORT of the main port. */
  origen(): string;
  /** The same on the second port, the "other host" of redirect cases. */
  origenSecundario(): string;
  /** Version of the program in this checkout (the "same version" manifest). */
  versionPrograma: string;
}
