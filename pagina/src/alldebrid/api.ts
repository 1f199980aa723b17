// Page-side wrappers of the AllDebrid host commands: one thin call each, with exactly the
// argument objects the host expects. The host owns the HTTP exchange and its messages.
import { invocar } from "../plataforma";

export interface PinAllDebrid {
  pin: string;
  check: string;
  user_url: string;
  expires_in: number;
}

export interface EstadoPin {
  activado: boolean;
  apikey: string | null;
}

export interface CuentaAllDebrid {
  username: string;
  es_premium: boolean;
  premium_hasta: number;
}

export interface EstadoMagnet {
  listo: boolean;
  fallido: boolean;
  estado: string;
}

export interface ArchivoAllDebrid {
  nombre: string;
  enlace: string;
}

export interface EnlaceDesbloqueado {
  enlace: string;
  nombre_archivo: string;
  /** Set, with an empty `enlace`, while AllDebrid is still generating the link. */
  diferido: string | null;
}

/** A link being generated: 1 still working, 2 ready (`enlace` set), 3 failed. */
export interface EstadoDiferido {
  estado: number;
  enlace: string;
}

/** What the flows need from AllDebrid; tests pass their own. */
export interface ApiAllDebrid {
  pinObtener(): Promise<PinAllDebrid>;
  pinComprobar(pin: string, check: string): Promise<EstadoPin>;
  cuenta(apikey: string): Promise<CuentaAllDebrid>;
  subirMagnet(apikey: string, magnet: string): Promise<{ id: number }>;
  estadoMagnet(apikey: string, id: number): Promise<EstadoMagnet>;
  archivosMagnet(apikey: string, id: number): Promise<ArchivoAllDebrid[]>;
  desbloquearEnlace(apikey: string, enlace: string): Promise<EnlaceDesbloqueado>;
  enlaceDiferido(apikey: string, id: string): Promise<EstadoDiferido>;
}

export const apiAllDebrid: ApiAllDebrid = {
  pinObtener: () => invocar("alldebrid_pin_obtener"),
  pinComprobar: (pin, check) => invocar("alldebrid_pin_comprobar", { pin, check }),
  cuenta: (apikey) => invocar("alldebrid_cuenta", { apikey }),
  subirMagnet: (apikey, magnet) => invocar("alldebrid_subir_magnet", { apikey, magnet }),
  estadoMagnet: (apikey, id) => invocar("alldebrid_estado_magnet", { apikey, id }),
  archivosMagnet: (apikey, id) => invocar("alldebrid_archivos_magnet", { apikey, id }),
  desbloquearEnlace: (apikey, enlace) =>
    invocar("alldebrid_desbloquear_enlace", { apikey, enlace }),
  enlaceDiferido: (apikey, id) => invocar("alldebrid_enlace_diferido", { apikey, id }),
};
