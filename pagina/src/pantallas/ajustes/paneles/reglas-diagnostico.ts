// The diagnostics panel's rows: what a support person reads from a photo of the screen.
import type { EventoServidor } from "../../../datos/diagnostico";
import type { ErrorReproduccion } from "../../../datos/error-reproduccion";

export const PENDIENTE = "…";
export const VERSION_DESCONOCIDA = "desconocida";
export const SIN_EVENTO = "no ha hecho falta";
export const SIN_ERROR = "Ninguno desde que se abrió la app.";
export const PISTA =
  "Si algo no se ve o no se oye, haz una foto de esta pantalla y mándala. Con esto se sabe qué pasa sin tener el aparato delante.";

export function textoBotonDatos(abierto: boolean): string {
  return abierto ? "Ocultar datos del aparato" : "Ver datos del aparato";
}

/** "1280×720 ×1.5": the window's inner size and the device pixel ratio as reported. */
export function textoPantalla(ancho: number, alto: number, proporcion: number): string {
  return `${ancho}×${alto} ×${proporcion}`;
}

/** The row of one server event: its main text, the muted time, and whether it failed. */
export function valorEvento(evento: EventoServidor | undefined): {
  texto: string;
  hora: string | null;
  fallo: boolean;
} {
  if (!evento) return { texto: SIN_EVENTO, hora: null, fallo: false };
  const hora = new Date(evento.cuando).toLocaleTimeString("es-ES");
  return {
    texto: `${evento.bien ? "bien" : "falló"} · ${evento.detalle.trim()}`,
    hora: `(${hora})`,
    fallo: !evento.bien,
  };
}

/** The last playback error with its date and time, or the text for none. */
export function textoErrorReproduccion(error: ErrorReproduccion | null): string {
  if (!error) return SIN_ERROR;
  return `${error.texto} — ${new Date(error.cuando).toLocaleString("es-ES")}`;
}

/** The program version from the check's answer; "desconocida" when it has none. */
export function versionDeRespuesta(valor: unknown): string {
  const v = typeof valor === "object" && valor !== null ? (valor as Record<string, unknown>) : {};
  return typeof v.versionActual === "string" && v.versionActual !== ""
    ? v.versionActual
    : VERSION_DESCONOCIDA;
}
