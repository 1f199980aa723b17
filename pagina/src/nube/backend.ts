// Calls of the maker's hosted backend: remote procedures posted through the host's
// `peticion_post_json`, with the anonymous key as both `apikey` and bearer token.
import { RECHAZO_DEL_SERVIDOR } from "../datos/errores";
import { invocar } from "../plataforma";
import { origenesServicios } from "../plataforma/origenes";

export const MENSAJE_RESPUESTA_ILEGIBLE =
  "El servidor ha devuelto una respuesta que no se ha podido interpretar.";

export interface OpcionesLlamada {
  /** Text used when the host's error is not a string. */
  sinContacto: string;
  /** Whether a backend rejection carries the name "RechazoDelServidor". */
  rechazoConNombre: boolean;
}

/** The panel's calls (lists); the backup's calls change both options. */
export const LLAMADA_PANEL: OpcionesLlamada = {
  sinContacto: "No se ha podido contactar con el panel.",
  rechazoConNombre: true,
};

export const LLAMADA_COPIA: OpcionesLlamada = {
  sinContacto: "No se ha podido contactar con el servidor.",
  rechazoConNombre: false,
};

/** The backend's own `message` when `texto` is its JSON error object, else null. */
function mensajeDelBackend(texto: string): string | null {
  try {
    const valor: unknown = JSON.parse(texto);
    if (typeof valor === "object" && valor !== null && "message" in valor) {
      const { message } = valor as { message: unknown };
      if (typeof message === "string") return message;
    }
  } catch {
    // Not JSON: a transport message of the host.
  }
  return null;
}

/** Posts `argumentos` to the procedure; resolves with the reply parsed as JSON, or null when empty. */
export async function llamarBackend(
  procedimiento: string,
  argumentos: Record<string, unknown>,
  opciones: OpcionesLlamada = LLAMADA_PANEL,
): Promise<unknown> {
  const clave = import.meta.env.VITE_LUMO_BACKEND_CLAVE ?? "";
  let respuesta: unknown;
  try {
    respuesta = await invocar("peticion_post_json", {
      url: `${origenesServicios().backend}/rest/v1/rpc/${procedimiento}`,
      headers: {
        "Content-Type": "application/json",
        apikey: clave,
        Authorization: `Bearer ${clave}`,
      },
      cuerpo: JSON.stringify(argumentos),
    });
  } catch (e) {
    const texto = typeof e === "string" ? e : opciones.sinContacto;
    const mensaje = mensajeDelBackend(texto);
    if (mensaje === null) throw new Error(texto, { cause: e });
    const error = new Error(mensaje, { cause: e });
    if (opciones.rechazoConNombre) error.name = RECHAZO_DEL_SERVIDOR;
    throw error;
  }
  const texto = typeof respuesta === "string" ? respuesta : "";
  if (texto.trim() === "") return null;
  try {
    return JSON.parse(texto);
  } catch {
    throw new Error(MENSAJE_RESPUESTA_ILEGIBLE);
  }
}
