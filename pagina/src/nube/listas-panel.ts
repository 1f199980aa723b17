// The device's lists on the web panel: fetch them, upload one, ask whether deleting needs the
// panel PIN, delete one. Addresses and credentials travel only inside an envelope.
import type { CredencialesXtream, Lista, OrigenLista } from "../datos/tipos";
import { llamarBackend, MENSAJE_RESPUESTA_ILEGIBLE } from "./backend";
import { codigosDispositivo } from "./codigos";
import { cifrar, descifrar, esSobre } from "./sobre";

/** A list saved on the web panel. `datos` is { url } for "m3u_url", the credentials for "xtream". */
export interface EntradaListaPanel {
  id: string | null;
  tipo: string;
  nombre: string;
  datos: unknown;
}

/** The backend's identifier as the page keeps it (a text, as `panelId` is). */
function idDelPanel(valor: unknown): string | null {
  if (typeof valor === "string") return valor;
  if (typeof valor === "number" && Number.isFinite(valor)) return String(valor);
  return null;
}

/** What the panel keeps of a list's origin, before encryption. */
export function datosDeOrigen(origen: OrigenLista): { url: string } | CredencialesXtream {
  return origen.tipo === "m3u_url" ? { url: origen.url } : origen.credenciales;
}

/**
 * The origin a panel entry describes, with missing members as empty texts (the download then
 * fails with its own message); null for a kind the page does not know.
 */
export function origenDeEntradaPanel(entrada: EntradaListaPanel): OrigenLista | null {
  const d =
    typeof entrada.datos === "object" && entrada.datos !== null
      ? (entrada.datos as Record<string, unknown>)
      : {};
  const texto = (v: unknown) => (typeof v === "string" ? v : "");
  if (entrada.tipo === "m3u_url") return { tipo: "m3u_url", url: texto(d.url) };
  if (entrada.tipo === "xtream")
    return {
      tipo: "xtream",
      credenciales: {
        servidor: texto(d.servidor),
        usuario: texto(d.usuario),
        contrasena: texto(d.contrasena),
      },
    };
  return null;
}

/** The device's panel lists, each envelope decrypted; one that fails to decrypt fails them all. */
export async function obtenerListasDispositivo(): Promise<EntradaListaPanel[]> {
  const codigos = await codigosDispositivo();
  const filas = await llamarBackend("obtener_listas_dispositivo", codigos);
  if (!Array.isArray(filas)) throw new Error(MENSAJE_RESPUESTA_ILEGIBLE);
  return Promise.all(
    filas.map(async (fila: unknown): Promise<EntradaListaPanel> => {
      const f = typeof fila === "object" && fila !== null ? (fila as Record<string, unknown>) : {};
      return {
        id: idDelPanel(f.id),
        tipo: typeof f.tipo === "string" ? f.tipo : "",
        nombre: typeof f.nombre === "string" ? f.nombre : "",
        datos: esSobre(f.datos) ? await descifrar(f.datos, codigos.p_clave_gestion) : f.datos,
      };
    }),
  );
}

/**
 * Saves `lista` on the panel (a new entry when it has no `panelId`) and returns the entry's
 * identifier, which the caller stores as `panelId` when it differs.
 */
export async function subirListaAlPanel(lista: Lista): Promise<string | null> {
  const codigos = await codigosDispositivo();
  const p_datos = await cifrar(datosDeOrigen(lista.origen), codigos.p_clave_gestion);
  const id = await llamarBackend("guardar_lista_dispositivo_id", {
    ...codigos,
    p_id: lista.panelId ?? null,
    p_nombre: lista.nombre,
    p_tipo: lista.origen.tipo,
    p_datos,
  });
  return idDelPanel(id);
}

/** Whether deleting a panel list needs the panel's PIN. */
export async function hayPinBorrado(): Promise<boolean> {
  return (await llamarBackend("hay_pin_borrado", await codigosDispositivo())) === true;
}

/** Deletes a panel entry; a wrong PIN fails with the backend's message as a "RechazoDelServidor". */
export async function eliminarListaDispositivo(panelId: string, pin: string | null): Promise<void> {
  await llamarBackend("eliminar_lista_dispositivo", {
    ...(await codigosDispositivo()),
    p_id: panelId,
    p_pin: pin,
  });
}
