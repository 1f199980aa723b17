// The device's lists on the web panel: fetch them, upload one, ask whether deleting needs the
// panel PIN, delete one. Addresses and credentials travel only inside an envelope.
import type { ServiciosPanel } from "../datos/gestor-listas";
import type { DatosOrigenPanel, IdPanel, Lista, ListaPanel, OrigenLista } from "../datos/tipos";
import { llamarBackend, MENSAJE_RESPUESTA_ILEGIBLE } from "./backend";
import { codigosDispositivo } from "./codigos";
import { cifrar, descifrar, esSobre } from "./sobre";

function idDelPanel(valor: unknown): IdPanel | null {
  return typeof valor === "string" || (typeof valor === "number" && Number.isFinite(valor))
    ? valor
    : null;
}

/** What the panel keeps of a list's origin, before encryption. */
export function datosDeOrigen(origen: OrigenLista): DatosOrigenPanel {
  return origen.tipo === "m3u_url" ? { url: origen.url } : origen.credenciales;
}

/**
 * A row's origin data as the panel keeps it: members the page does not know (an `epg`
 * address, say) stay, and missing ones are read as "" where they are used (`origenDePanel`,
 * the editor's "sin URL"). Only a value that is not an object at all becomes an empty one,
 * so that no reader meets a null.
 */
function datosDeFila(datos: unknown): DatosOrigenPanel {
  return typeof datos === "object" && datos !== null && !Array.isArray(datos)
    ? (datos as DatosOrigenPanel)
    : ({} as DatosOrigenPanel);
}

/**
 * The device's panel lists, each envelope decrypted (all in parallel; one that fails to decrypt
 * fails them all). Rows of a kind the page does not know are left out.
 */
export async function obtenerListasDispositivo(): Promise<ListaPanel[]> {
  const codigos = await codigosDispositivo();
  const filas = await llamarBackend("obtener_listas_dispositivo", codigos);
  if (!Array.isArray(filas)) throw new Error(MENSAJE_RESPUESTA_ILEGIBLE);
  const conocidas = filas.filter(
    (f: unknown): f is Record<string, unknown> =>
      typeof f === "object" &&
      f !== null &&
      ((f as { tipo?: unknown }).tipo === "m3u_url" || (f as { tipo?: unknown }).tipo === "xtream"),
  );
  return Promise.all(
    conocidas.map(async (f): Promise<ListaPanel> => {
      const tipo = f.tipo as ListaPanel["tipo"];
      const datos = esSobre(f.datos) ? await descifrar(f.datos, codigos.p_clave_gestion) : f.datos;
      return {
        id: idDelPanel(f.id),
        tipo,
        nombre: typeof f.nombre === "string" ? f.nombre : "",
        datos: datosDeFila(datos),
      };
    }),
  );
}

/**
 * Saves `lista` on the panel (a new entry when it has no `panelId`) and returns the entry's
 * identifier as the backend wrote it; the caller stores it as `panelId` when it differs.
 */
export async function subirListaAlPanel(lista: Lista): Promise<IdPanel | null> {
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
export async function eliminarListaDispositivo(
  panelId: IdPanel,
  pin: string | null,
): Promise<void> {
  await llamarBackend("eliminar_lista_dispositivo", {
    ...(await codigosDispositivo()),
    p_id: panelId,
    p_pin: pin,
  });
}

/** The web panel's real procedures, as the list manager takes them. */
export const serviciosPanel: ServiciosPanel = {
  guardarLista: subirListaAlPanel,
  hayPinBorrado,
  eliminarLista: eliminarListaDispositivo,
};
