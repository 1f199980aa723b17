// Encrypted backup of a list's configuration on the backend: save, fetch and merge. The three
// recents arrays belong to the device and never travel.
import { leerMiembroConfig, nombresCategoriasPropias } from "../datos/configuracion";
import type { ConfigLista } from "../datos/tipos";
import { LLAMADA_COPIA, llamarBackend } from "./backend";
import { codigosDispositivo } from "./codigos";
import { cifrar, descifrar, esSobre } from "./sobre";

export interface CopiaConfiguracion {
  /** The decrypted record as it was saved: it may lack members added since. */
  configuracion: Partial<ConfigLista>;
  /** The backend's date-time text of the save. */
  guardadaEn: string;
}

export const MENSAJE_COPIA_ILEGIBLE =
  "La copia guardada no se entiende. Vuelve a guardarla desde el aparato que la tenga bien.";

type Recientes = Pick<ConfigLista, "canalesRecientes" | "peliculasRecientes" | "seriesRecientes">;

function sinRecientes(config: ConfigLista): Omit<ConfigLista, keyof Recientes> {
  // eslint-disable-next-line @typescript-eslint/no-unused-vars
  const { canalesRecientes, peliculasRecientes, seriesRecientes, ...resto } = config;
  return resto;
}

export async function guardarCopiaConfiguracion(config: ConfigLista): Promise<void> {
  const codigos = await codigosDispositivo();
  const p_datos = await cifrar(sinRecientes(config), codigos.p_clave_gestion);
  await llamarBackend("guardar_copia_configuracion", { ...codigos, p_datos }, LLAMADA_COPIA);
}

/** The stored backup, or null when there is none. */
export async function obtenerCopiaConfiguracion(): Promise<CopiaConfiguracion | null> {
  const codigos = await codigosDispositivo();
  const filas = await llamarBackend("obtener_copia_configuracion", codigos, LLAMADA_COPIA);
  if (filas === null || (Array.isArray(filas) && filas.length === 0)) return null;
  const fila: unknown = Array.isArray(filas) ? filas[0] : undefined;
  const datos =
    typeof fila === "object" && fila !== null ? (fila as { datos?: unknown }).datos : undefined;
  if (!esSobre(datos)) throw new Error(MENSAJE_COPIA_ILEGIBLE);
  const configuracion = await descifrar(datos, codigos.p_clave_gestion);
  // Anything but a plain record would replace members with nonsense on restore.
  if (typeof configuracion !== "object" || configuracion === null || Array.isArray(configuracion))
    throw new Error(MENSAJE_COPIA_ILEGIBLE);
  const guardadaEn = (fila as { guardada_en?: unknown }).guardada_en;
  return {
    configuracion: configuracion as Partial<ConfigLista>,
    guardadaEn: typeof guardadaEn === "string" ? guardadaEn : "",
  };
}

/**
 * The current configuration with the restored members over it, keeping this device's
 * recents. A restored member of another shape (a damaged backup, or one from a version that
 * stores it otherwise) leaves the current value, so no view meets what it cannot read;
 * members this version does not know travel along untouched.
 */
export function fusionarConfiguracion(
  actual: ConfigLista,
  restaurada: Partial<ConfigLista>,
): ConfigLista {
  const miembros = Object.entries(restaurada);
  // fromEntries and the spread define own members, so a key "__proto__" stays a plain key.
  const desconocidos = Object.fromEntries(miembros.filter(([c]) => !Object.hasOwn(actual, c)));
  const resultado: Record<string, unknown> = { ...actual, ...desconocidos };
  for (const [clave, v] of miembros) {
    if (!Object.hasOwn(actual, clave)) continue;
    const leido = leerMiembroConfig(clave as keyof ConfigLista, v);
    if (leido !== undefined) resultado[clave] = leido;
  }
  const fusionada = resultado as unknown as ConfigLista;
  fusionada.canalesRecientes = actual.canalesRecientes;
  fusionada.peliculasRecientes = actual.peliculasRecientes;
  fusionada.seriesRecientes = actual.seriesRecientes;
  fusionada.ordenMisCategorias = nombresCategoriasPropias(fusionada);
  return fusionada;
}
