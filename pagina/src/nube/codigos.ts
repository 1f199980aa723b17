// This device's identity on the web panel: the device identifier and the management key,
// both eight characters as XXXX-XXXX, created on first use and never changed afterwards.
import { almacenAjustes, guardarAjuste } from "./ajustes";

export const ALFABETO_CODIGOS = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
export const CLAVE_DEVICE_ID = "deviceId";
export const CLAVE_GESTION = "claveGestionPanel";

/** Eight random characters of the alphabet (byte mod 31), as two groups of four. */
export function crearCodigo(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  const letras = Array.from(bytes, (b) => ALFABETO_CODIGOS[b % ALFABETO_CODIGOS.length]).join("");
  return `${letras.slice(0, 4)}-${letras.slice(4)}`;
}

// Several parts of the page ask at start; concurrent first requests share one creation.
const enCurso = new Map<string, Promise<string>>();

function codigo(clave: string): Promise<string> {
  let p = enCurso.get(clave);
  if (!p) {
    p = leerOCrear(clave).finally(() => enCurso.delete(clave));
    enCurso.set(clave, p);
  }
  return p;
}

async function leerOCrear(clave: string): Promise<string> {
  const guardado = await (await almacenAjustes()).get(clave);
  if (typeof guardado === "string" && guardado.length > 0) return guardado;
  const nuevo = crearCodigo();
  await guardarAjuste(clave, nuevo);
  return nuevo;
}

export function obtenerDeviceId(): Promise<string> {
  return codigo(CLAVE_DEVICE_ID);
}

export function obtenerClaveGestion(): Promise<string> {
  return codigo(CLAVE_GESTION);
}

/** Both codes, as every backend procedure needs them. */
export async function codigosDispositivo(): Promise<{
  p_device_id: string;
  p_clave_gestion: string;
}> {
  const [p_device_id, p_clave_gestion] = await Promise.all([
    obtenerDeviceId(),
    obtenerClaveGestion(),
  ]);
  return { p_device_id, p_clave_gestion };
}
