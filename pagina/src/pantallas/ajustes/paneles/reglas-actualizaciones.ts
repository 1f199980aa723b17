// The updates card: a state machine over the three update commands of the host, one button
// press per step (check, download, install). The card draws these texts and runs the step.
import { textoDeError } from "../../../datos/errores";

/** What `actualizacion_comprobar` answers. */
export interface Novedad {
  hayActualizacion: boolean;
  version: string;
  versionActual: string;
  notas: string;
  bytes: number;
}

export type EstadoActualizaciones =
  | { fase: "quieto" }
  | { fase: "buscando" }
  | { fase: "hay"; novedad: Novedad }
  | { fase: "aldia"; version: string }
  | { fase: "error"; mensaje: string }
  | { fase: "descargando"; novedad: Novedad }
  | { fase: "lista"; novedad: Novedad; ruta: string };

export const ACTUALIZACIONES_INICIAL: EstadoActualizaciones = { fase: "quieto" };

export const FALLO_COMPROBAR = "No se ha podido comprobar si hay actualizaciones.";
export const CONSERVA_DATOS =
  "Las listas, los favoritos y el código del aparato se conservan al actualizar.";
export const DESCARGADA = "Descargada y comprobada. Al instalar, el sistema pedirá confirmación.";

/** "12.3 MB": the byte count in mebibytes with one decimal. */
export function textoTamano(bytes: number): string {
  const n = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  return `${(n / 1048576).toFixed(1)} MB`;
}

/** The text of a failed command: the host's string, an error's message, or the fallback. */
export function mensajeError(e: unknown): string {
  return textoDeError(e, FALLO_COMPROBAR);
}

export function textoBoton(e: EstadoActualizaciones): string {
  switch (e.fase) {
    case "buscando":
      return "Comprobando…";
    case "hay":
      return `Descargar la versión ${e.novedad.version}`;
    case "descargando":
      return `Descargando ${textoTamano(e.novedad.bytes)}…`;
    case "lista":
      return `Instalar la versión ${e.novedad.version}`;
    default:
      return "Comprobar actualizaciones";
  }
}

/** The one line under the button, and whether it is drawn in red. */
export function textoExtra(e: EstadoActualizaciones): { texto: string; error: boolean } | null {
  switch (e.fase) {
    case "hay":
      return e.novedad.notas.trim() !== "" ? { texto: e.novedad.notas, error: false } : null;
    case "aldia":
      return { texto: `Ya tienes la última versión (${e.version}).`, error: false };
    case "error":
      return { texto: e.mensaje, error: true };
    case "lista":
      return { texto: DESCARGADA, error: false };
    default:
      return null;
  }
}

/** What a press of the button starts: nothing while a step runs. */
export type Paso = "comprobar" | "descargar" | "instalar" | null;

export function pasoDelBoton(e: EstadoActualizaciones): Paso {
  switch (e.fase) {
    case "buscando":
    case "descargando":
      return null;
    case "hay":
      return "descargar";
    case "lista":
      return "instalar";
    default:
      return "comprobar";
  }
}

/** The phase shown while a step runs (install keeps the phase it had). */
export function alEmpezar(
  e: EstadoActualizaciones,
  paso: Exclude<Paso, null>,
): EstadoActualizaciones {
  if (paso === "comprobar") return { fase: "buscando" };
  if (paso === "descargar" && e.fase === "hay") return { fase: "descargando", novedad: e.novedad };
  return e;
}

/** Reads the check's answer; anything that is not the expected shape counts as a failure. */
export function leerNovedad(valor: unknown): Novedad {
  const v = (typeof valor === "object" && valor !== null ? valor : {}) as Record<string, unknown>;
  if (typeof v.hayActualizacion !== "boolean" || typeof v.versionActual !== "string")
    throw new Error(FALLO_COMPROBAR);
  return {
    hayActualizacion: v.hayActualizacion,
    version: typeof v.version === "string" ? v.version : "",
    versionActual: v.versionActual,
    notas: typeof v.notas === "string" ? v.notas : "",
    bytes: typeof v.bytes === "number" ? v.bytes : 0,
  };
}

export function trasComprobar(novedad: Novedad): EstadoActualizaciones {
  return novedad.hayActualizacion
    ? { fase: "hay", novedad }
    : { fase: "aldia", version: novedad.versionActual };
}

/** After the download: ready to install that very file, or an error. */
export function trasDescargar(e: EstadoActualizaciones, ruta: unknown): EstadoActualizaciones {
  if (e.fase !== "descargando") return e;
  if (typeof ruta !== "string" || ruta === "") return { fase: "error", mensaje: FALLO_COMPROBAR };
  return { fase: "lista", novedad: e.novedad, ruta };
}
