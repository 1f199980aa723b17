// The AllDebrid flows of the page, free of React: reading the pasted text, resolving magnets
// and hoster links into playable files, the batch of several entries and the PIN login.
// Time and cancellation come in from the caller so tests drive them step by step.
import { buscarTmdb, limpiarNombreArchivo, type ResultadoTmdb } from "../datos/caratulas";
import { textoDeError } from "../datos/errores";
import { itemAllDebrid } from "../datos/reproducciones";
import type { Canal } from "../datos/tipos";
import type { ApiAllDebrid, ArchivoAllDebrid, PinAllDebrid } from "./api";

export const INTERVALO_PIN_MS = 3000;
export const INTERVALO_MAGNET_MS = 5000;
export const INTERVALO_DIFERIDO_MS = 5000;
/** How long a delayed link is waited for: 5 minutes of polls. */
export const ESPERAS_DIFERIDO = 60;

export const ERROR_SIN_ENTRADAS =
  "No se ha encontrado ningún enlace o magnet válido en el texto pegado.";
export const ERROR_SIN_ARCHIVOS =
  "AllDebrid no ha encontrado ningún archivo reproducible en este magnet.";
export const ERROR_PIN_CADUCADO = "El código ha caducado. Pulsa «Conectar» para pedir uno nuevo.";
export const ERROR_ENLACE_VACIO = "AllDebrid no ha devuelto una dirección reproducible.";
export const ERROR_DIFERIDO = "AllDebrid no ha podido generar el enlace de este archivo.";
export const ERROR_DIFERIDO_TARDA =
  "AllDebrid tarda demasiado en generar el enlace. Vuelve a intentarlo más tarde.";
export const PROGRESO_DIFERIDO = "generando el enlace";

/** Sleeping and cancelling, given by the caller. */
export interface Control {
  cancelado(): boolean;
  esperar(ms: number): Promise<void>;
}

export const esperarReal = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

// A magnet or an http(s) address runs until white space, a quote or an angle bracket.
const PATRON_ENTRADA = /magnet:\?[^\s"'<>]+|https?:\/\/[^\s"'<>]+/gi;

/** The magnets and links of a pasted text, in order of appearance, without repeats. */
export function extraerEntradas(texto: string): string[] {
  return [...new Set(texto.match(PATRON_ENTRADA) ?? [])];
}

export function esMagnet(entrada: string): boolean {
  return entrada.trim().toLowerCase().startsWith("magnet:");
}

/** The channel-shaped record the player gets for an unlocked file; an empty link is a failure. */
function canalAllDebrid(nombre: string, enlace: string): Canal {
  if (!enlace) throw new Error(ERROR_ENLACE_VACIO);
  return itemAllDebrid(nombre, enlace);
}

/**
 * Uploads a magnet and polls its state until AllDebrid has it; returns its files, or an
 * empty list when the user cancels.
 */
export async function resolverMagnet(
  api: ApiAllDebrid,
  clave: string,
  magnet: string,
  progreso: (estado: string) => void,
  control: Control,
): Promise<ArchivoAllDebrid[]> {
  const { id } = await api.subirMagnet(clave, magnet);
  while (!control.cancelado()) {
    const e = await api.estadoMagnet(clave, id);
    if (e.fallido) throw new Error(`AllDebrid no ha podido descargar este magnet (${e.estado}).`);
    if (e.listo) return await api.archivosMagnet(clave, id);
    progreso(e.estado);
    await control.esperar(INTERVALO_MAGNET_MS);
  }
  return [];
}

/**
 * The playable form of a file or hoster link: AllDebrid's file links and hoster links both
 * go through the unlock, which gives the direct address and the file's name. A link that
 * AllDebrid is still generating is asked for every 5 s, for 5 minutes at most; null when
 * the user cancels meanwhile.
 */
export async function desbloquear(
  api: ApiAllDebrid,
  clave: string,
  enlace: string,
  progreso: (texto: string) => void,
  control: Control,
): Promise<Canal | null> {
  const d = await api.desbloquearEnlace(clave, enlace);
  if (!d.diferido) return canalAllDebrid(d.nombre_archivo, d.enlace);
  for (let i = 0; i < ESPERAS_DIFERIDO; i++) {
    progreso(PROGRESO_DIFERIDO);
    await control.esperar(INTERVALO_DIFERIDO_MS);
    if (control.cancelado()) return null;
    const e = await api.enlaceDiferido(clave, d.diferido);
    if (e.estado === 2) return canalAllDebrid(d.nombre_archivo, e.enlace);
    if (e.estado !== 1) throw new Error(ERROR_DIFERIDO);
  }
  throw new Error(ERROR_DIFERIDO_TARDA);
}

export type ResultadoUnico =
  | { tipo: "reproducir"; canal: Canal }
  | { tipo: "elegir"; archivos: ArchivoAllDebrid[] }
  | { tipo: "cancelado" };

/** One pasted entry: a magnet's single file is played, several are offered for choice. */
export async function resolverUnica(
  api: ApiAllDebrid,
  clave: string,
  entrada: string,
  progreso: (texto: string) => void,
  control: Control,
): Promise<ResultadoUnico> {
  let enlace = entrada;
  if (esMagnet(entrada)) {
    const archivos = await resolverMagnet(api, clave, entrada, progreso, control);
    if (control.cancelado()) return { tipo: "cancelado" };
    if (archivos.length === 0) throw new Error(ERROR_SIN_ARCHIVOS);
    if (archivos.length > 1) return { tipo: "elegir", archivos };
    enlace = archivos[0]!.enlace;
  }
  const canal = await desbloquear(api, clave, enlace, progreso, control);
  return canal && !control.cancelado() ? { tipo: "reproducir", canal } : { tipo: "cancelado" };
}

export interface ResultadoLote {
  canal: Canal;
  sinopsis: string | null;
}

export interface FalloLote {
  entrada: string;
  error: string;
}

export type BuscarTmdb = (consulta: string, clave: string | null) => Promise<ResultadoTmdb>;

/** Poster and synopsis of a file; nothing without a key or on any failure. */
async function decorado(nombre: string, claveTmdb: string | null, buscar: BuscarTmdb) {
  if (!claveTmdb) return { poster: null, sinopsis: null };
  try {
    const r = await buscar(limpiarNombreArchivo(nombre), claveTmdb);
    return { poster: r.poster, sinopsis: r.sinopsis || null };
  } catch {
    return { poster: null, sinopsis: null };
  }
}

/**
 * Several entries, in order: each resolves to its first file (posters and synopses from
 * TMDB when a key is in effect); a failing entry is listed and the batch goes on. Stops
 * before the next entry once cancelled.
 */
export async function resolverLote(
  api: ApiAllDebrid,
  clave: string,
  entradas: readonly string[],
  opciones: {
    progreso: (texto: string) => void;
    control: Control;
    claveTmdb: string | null;
    buscar?: BuscarTmdb;
  },
): Promise<{ resultados: ResultadoLote[]; fallos: FalloLote[] }> {
  const { progreso, control, claveTmdb, buscar = buscarTmdb } = opciones;
  const resultados: ResultadoLote[] = [];
  const fallos: FalloLote[] = [];
  for (const [i, entrada] of entradas.entries()) {
    if (control.cancelado()) break;
    const posicion = `${i + 1}/${entradas.length}`;
    progreso(posicion);
    try {
      let enlace = entrada;
      if (esMagnet(entrada)) {
        const archivos = await resolverMagnet(
          api,
          clave,
          entrada,
          (estado) => progreso(`${posicion} — ${estado}`),
          control,
        );
        if (control.cancelado()) break;
        if (archivos.length === 0) throw new Error(ERROR_SIN_ARCHIVOS);
        enlace = archivos[0]!.enlace;
      }
      const canal = await desbloquear(
        api,
        clave,
        enlace,
        (estado) => progreso(`${posicion} — ${estado}`),
        control,
      );
      if (!canal) break;
      const { poster, sinopsis } = await decorado(canal.nombre, claveTmdb, buscar);
      resultados.push({ canal: { ...canal, logo: poster }, sinopsis });
    } catch (e) {
      fallos.push({ entrada, error: textoDeError(e, "Error desconocido.") });
    }
  }
  return { resultados, fallos };
}

export type FinPin =
  | { tipo: "clave"; apikey: string }
  | { tipo: "caducado" }
  | { tipo: "cancelado" }
  | { tipo: "error"; mensaje: string };

/** Polls a PIN every 3 s until the user confirms it, it expires, a check fails or they cancel. */
export async function esperarPin(
  api: ApiAllDebrid,
  pin: PinAllDebrid,
  control: Control & { ahora(): number },
): Promise<FinPin> {
  const limite = control.ahora() + pin.expires_in * 1000;
  while (!control.cancelado() && control.ahora() < limite) {
    await control.esperar(INTERVALO_PIN_MS);
    if (control.cancelado()) break;
    try {
      const e = await api.pinComprobar(pin.pin, pin.check);
      if (e.activado && typeof e.apikey === "string" && e.apikey !== "")
        return { tipo: "clave", apikey: e.apikey };
    } catch (e) {
      return { tipo: "error", mensaje: textoDeError(e, "AllDebrid ha devuelto un error.") };
    }
  }
  return control.cancelado() ? { tipo: "cancelado" } : { tipo: "caducado" };
}
