// Encrypted backup of a list's configuration on the backend: save, fetch and merge. The three
// recents arrays belong to the device and never travel.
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

/** The current configuration with the restored members over it, keeping this device's recents. */
export function fusionarConfiguracion(
  actual: ConfigLista,
  restaurada: Partial<ConfigLista>,
): ConfigLista {
  return {
    ...actual,
    ...restaurada,
    canalesRecientes: actual.canalesRecientes,
    peliculasRecientes: actual.peliculasRecientes,
    seriesRecientes: actual.seriesRecientes,
  };
}
