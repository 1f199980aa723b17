// The audio and subtitle language chosen last: per channel for live TV (each channel has its
// own second language), one for all films and series. Pure: the caller reads and writes
// the stored value. No DOM, no React.
import { esObjeto } from "./objeto";

export type TipoPista = "audio" | "subtitulos";

/** A language code, or null for "subtitles off" (a choice too, remembered like any other). */
export type EleccionIdioma = string | null;

export interface PreferenciaIdioma {
  audio?: string;
  /** Absent: never chosen. Null: chosen off. */
  subtitulos?: string | null;
  actualizadoEn: number;
}

export type PreferenciasIdioma = Record<string, PreferenciaIdioma>;

/** Channels remembered at most: the least recently chosen go first past this. */
export const MAXIMO_CANALES = 500;

const AMBITO_VOD = "vod";

/** Where a choice is kept: the channel's own entry for live TV, one entry for on-demand. */
export function ambitoIdioma(tipo: "vivo" | "vod", canalId: string): string {
  return tipo === "vivo" ? `vivo:${canalId}` : AMBITO_VOD;
}

const codigoValido = (v: unknown): v is string =>
  typeof v === "string" && /^[a-z]{2,3}$/i.test(v.trim());

/**
 * The stored preferences, keeping every well-formed entry of a damaged or older value and
 * dropping only what cannot be read.
 */
export function leerPreferenciasIdioma(valor: unknown): PreferenciasIdioma {
  const r: PreferenciasIdioma = {};
  if (!esObjeto(valor)) return r;
  for (const [clave, o] of Object.entries(valor)) {
    if (!claveValida(clave) || !esObjeto(o)) continue;
    const p: PreferenciaIdioma = {
      actualizadoEn:
        typeof o.actualizadoEn === "number" && Number.isFinite(o.actualizadoEn)
          ? o.actualizadoEn
          : 0,
    };
    if (codigoValido(o.audio)) p.audio = o.audio.trim().toLowerCase();
    if (o.subtitulos === null) p.subtitulos = null;
    else if (codigoValido(o.subtitulos)) p.subtitulos = o.subtitulos.trim().toLowerCase();
    if (p.audio !== undefined || p.subtitulos !== undefined) r[clave] = p;
  }
  return acotar(r);
}

/** Only the scopes this module writes: nothing else of a stored object becomes a key. */
function claveValida(clave: string): boolean {
  return clave === AMBITO_VOD || (clave.startsWith("vivo:") && clave.length <= 512);
}

/** At most MAXIMO_CANALES channels: the least recently chosen are forgotten first. */
function acotar(prefs: PreferenciasIdioma): PreferenciasIdioma {
  const canales = Object.keys(prefs).filter((k) => k.startsWith("vivo:"));
  if (canales.length <= MAXIMO_CANALES) return prefs;
  canales.sort((a, b) => prefs[a]!.actualizadoEn - prefs[b]!.actualizadoEn);
  for (const k of canales.slice(0, canales.length - MAXIMO_CANALES)) delete prefs[k];
  return prefs;
}

/** The remembered choice of a kind in a scope: undefined when never chosen. */
export function idiomaRecordado(
  prefs: PreferenciasIdioma,
  ambito: string,
  tipo: TipoPista,
): EleccionIdioma | undefined {
  const e = Object.hasOwn(prefs, ambito) ? prefs[ambito] : undefined;
  return e?.[tipo];
}

/**
 * The preferences with a new choice. A track without a language cannot be preferred next
 * time: choosing one leaves the remembered language as it was (null for subtitles is "off").
 */
export function recordarIdioma(
  prefs: PreferenciasIdioma,
  ambito: string,
  tipo: TipoPista,
  idioma: EleccionIdioma,
  ahora: number,
): PreferenciasIdioma {
  const codigo = codigoValido(idioma) ? idioma.trim().toLowerCase() : null;
  if (codigo === null && !(tipo === "subtitulos" && idioma === null)) return prefs;
  const previa = Object.hasOwn(prefs, ambito) ? prefs[ambito] : undefined;
  if (!claveValida(ambito)) return prefs;
  return acotar({ ...prefs, [ambito]: { ...previa, [tipo]: codigo, actualizadoEn: ahora } });
}
