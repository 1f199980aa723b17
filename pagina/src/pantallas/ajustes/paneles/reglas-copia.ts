// The backup card's rules: its phases, the texts of its lines and buttons, and which buttons
// can be pressed. The card itself only draws these and runs the two operations.
import type { CopiaConfiguracion } from "../../../nube/copia";

export type EstadoCopia =
  | { fase: "mirando" }
  | { fase: "lista"; copia: CopiaConfiguracion | null }
  | { fase: "trabajando"; texto: "Guardando…" | "Restaurando…" }
  | {
      fase: "hecho";
      texto: "Copia guardada." | "Configuración restaurada.";
      copia: CopiaConfiguracion;
    }
  | { fase: "error"; texto: string };

export const COPIA_INICIAL: EstadoCopia = { fase: "mirando" };

export const SIN_COPIA = "Todavía no has guardado ninguna copia.";
export const NINGUNA_COPIA_AL_RESTAURAR = "No hay ninguna copia guardada todavía.";
/** For a failure that carries no text of its own. */
export const FALLO_SIN_TEXTO = "No se ha podido contactar con el servidor.";

/** The backup the status line speaks of, or null when it says there is none. */
export function copiaMostrada(estado: EstadoCopia): CopiaConfiguracion | null {
  return estado.fase === "lista" || estado.fase === "hecho" ? estado.copia : null;
}

/** "14 de diciembre de 2026, 11:38" in local time; the raw text when it is no date. */
export function fechaCopia(guardadaEn: string): string {
  const d = new Date(guardadaEn);
  if (guardadaEn.trim() === "" || Number.isNaN(d.getTime()))
    return guardadaEn.trim() || "sin fecha";
  const dia = d.toLocaleDateString("es-ES", { day: "numeric", month: "long", year: "numeric" });
  const hora = d.toLocaleTimeString("es-ES", { hour: "2-digit", minute: "2-digit" });
  return `${dia}, ${hora}`;
}

export function lineaEstado(estado: EstadoCopia): string {
  if (estado.fase === "mirando") return "Mirando si hay copia…";
  const copia = copiaMostrada(estado);
  return copia ? `Última copia: ${fechaCopia(copia.guardadaEn)}` : SIN_COPIA;
}

/** The result line: red for an error, green for a success, none otherwise. */
export function lineaResultado(
  estado: EstadoCopia,
): { texto: string; tono: "error" | "bien" } | null {
  if (estado.fase === "error") return { texto: estado.texto, tono: "error" };
  if (estado.fase === "hecho") return { texto: estado.texto, tono: "bien" };
  return null;
}

export function textoBotonGuardar(estado: EstadoCopia): string {
  return estado.fase === "trabajando" ? estado.texto : "Guardar copia ahora";
}

export function puedeGuardar(estado: EstadoCopia): boolean {
  return estado.fase !== "mirando" && estado.fase !== "trabajando";
}

export function puedeRestaurar(estado: EstadoCopia): boolean {
  return copiaMostrada(estado) !== null;
}

/** The text of a failure: the error's message, a plain string, or the fallback. */
export function mensajeFallo(e: unknown): string {
  if (e instanceof Error && e.message.trim() !== "") return e.message;
  if (typeof e === "string" && e.trim() !== "") return e;
  return FALLO_SIN_TEXTO;
}
