import type { RegistroDiferidoM3u } from "./diferido-m3u.ts";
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
  /** Every timeshift request the panel answered or refused, oldest first. */
  diferidos: RegistroDiferido[];
  /** Every archive request of the catch-up M3U's stream servers, oldest first. */
  diferidosM3u: RegistroDiferidoM3u[];
}

/** A timeshift request as the panel read it, in its own clock, and the programme it lands on. */
export interface RegistroDiferido {
  usuario: string;
  canal: number;
  /** The start as written in the address ("YYYY-MM-DD:HH-MM"). */
  escrito: string;
  /** The panel's time zone in which it was read. */
  zona: string;
  /** That start as an instant (ISO 8601 UTC). */
  inicio: string;
  minutos: number;
  /** The programme on the air at that instant, from the panel's guide. */
  programa: { titulo: string; inicio: string; fin: string };
  /** Whether the start is that programme's own start. */
  alComienzo: boolean;
  estado: number;
}
