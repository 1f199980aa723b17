// Tests: a stand-in for the hosted backend behind a fake bridge. Each procedure gets the parsed
// body; what it returns is the reply body, and a string it throws is the host's rejection
// (for an error status, the body text).
import { instalarPuenteFalso, type PuenteFalso } from "../plataforma/puente-falso";
import { ARCHIVO_AJUSTES } from "./ajustes";

export type Procedimiento = (args: Record<string, unknown>) => unknown;

export const DEVICE_ID = "ABCD-EFGH";
export const CLAVE_GESTION = "JKMN-PQRS";

export interface BackendFalso {
  puente: PuenteFalso;
  /** Bodies posted to each procedure, in order. */
  cuerpos(procedimiento: string): Record<string, unknown>[];
}

export function instalarBackendFalso(procedimientos: Record<string, Procedimiento>): BackendFalso {
  const cuerpos: { nombre: string; args: Record<string, unknown> }[] = [];
  const puente = instalarPuenteFalso({
    peticion_post_json: (args) => {
      const nombre = String(args.url).split("/rest/v1/rpc/")[1];
      const cuerpo = JSON.parse(String(args.cuerpo)) as Record<string, unknown>;
      cuerpos.push({ nombre, args: cuerpo });
      const f = procedimientos[nombre];
      if (!f) throw JSON.stringify({ message: `Procedimiento desconocido: ${nombre}` });
      const respuesta = f(cuerpo);
      return respuesta === undefined ? "" : JSON.stringify(respuesta);
    },
  });
  // The codes of an installed device, so envelopes can be made for it beforehand.
  puente.archivos.set(ARCHIVO_AJUSTES, { deviceId: DEVICE_ID, claveGestionPanel: CLAVE_GESTION });
  return {
    puente,
    cuerpos: (p) => cuerpos.filter((c) => c.nombre === p).map((c) => c.args),
  };
}
