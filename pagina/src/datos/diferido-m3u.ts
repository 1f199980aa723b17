// Catch-up of channels of plain M3U playlists: what the "catchup…" attributes of an entry
// (and the defaults of the "#EXTM3U" line) say, and the address of a past programme built
// from them. The template comes from whoever wrote the playlist, so what it yields is
// checked: an http or https address, of bounded length, with every placeholder known.
// Its imports have none of their own: the playlist parser, which runs in a worker, reads
// the attributes with it.
import { partesEnZona, partesUtc, type Partes } from "./fecha-en-zona";
import { esObjeto } from "./objeto";

/** How a playlist says its channel's archive is reached. */
export type ModoDiferido = "default" | "append" | "shift" | "flussonic" | "xc";

/** The catch-up of a playlist entry, as the parser keeps it on the channel. */
export interface DiferidoM3U {
  modo: ModoDiferido;
  /** The "catchup-source" template, when there is one. */
  fuente?: string;
  /** Days of archive the playlist announces ("catchup-days"). */
  dias?: number;
  /** Hours added to every instant written into the address ("catchup-correction"). */
  correccion?: number;
}

/** The catch-up attributes of one "#EXTINF" or "#EXTM3U" line, as written ("" when absent). */
export interface AtributosDiferido {
  catchup: string;
  catchupType: string;
  fuente: string;
  dias: string;
  correccion: string;
}

export const atributosVacios = (): AtributosDiferido => ({
  catchup: "",
  catchupType: "",
  fuente: "",
  dias: "",
  correccion: "",
});

/** Days offered when the playlist announces no window: the shortest archive providers sell. */
export const DIAS_SIN_ANUNCIO = 1;

/** Longest template kept, and longest address built (longer ones are not offered). */
export const LARGO_MAXIMO_FUENTE = 2048;
export const LARGO_MAXIMO_DIRECCION = 8192;

const MODOS: Readonly<Record<string, ModoDiferido>> = {
  default: "default",
  append: "append",
  shift: "shift",
  flussonic: "flussonic",
  "flussonic-hls": "flussonic",
  "flussonic-ts": "flussonic",
  fs: "flussonic",
  xc: "xc",
};

const DIA_MS = 86_400_000;
const HORA_MS = 3_600_000;
// A correction is a clock or zone mismatch: anything beyond a day either side is noise.
const CORRECCION_MAXIMA_H = 24;
// Ten years: beyond that a figure is noise, and Date arithmetic stays exact.
const DIAS_MAXIMOS = 3650;

const esHttp = (s: string) => /^https?:\/\//i.test(s);

function numeroDecimal(s: string, conSigno: boolean): number | undefined {
  const t = s.trim();
  if (!(conSigno ? /^[+-]?\d+(?:\.\d+)?$/ : /^\d+(?:\.\d+)?$/).test(t)) return undefined;
  return Number(t);
}

/**
 * The catch-up of an entry from its own attributes and the defaults of the playlist's
 * "#EXTM3U" line (`cabecera`), attribute by attribute: a value the entry writes wins, an
 * empty one counts as missing. Null when there is no catch-up: no mode and no template, a
 * mode this player does not know ("disabled", "vod"…), or a template too long to keep.
 */
export function diferidoDeAtributos(
  propios: AtributosDiferido,
  cabecera: AtributosDiferido | null,
): DiferidoM3U | null {
  const de = (k: keyof AtributosDiferido) => propios[k] || cabecera?.[k] || "";
  const fuente = de("fuente").trim();
  const escrito = (
    propios.catchup ||
    propios.catchupType ||
    cabecera?.catchup ||
    cabecera?.catchupType ||
    ""
  )
    .trim()
    .toLowerCase();
  let modo: ModoDiferido | undefined;
  if (escrito) modo = Object.hasOwn(MODOS, escrito) ? MODOS[escrito] : undefined;
  // A template without a mode says by its shape how it is meant: a whole address, or what
  // goes after the live one.
  else if (esHttp(fuente)) modo = "default";
  else if (fuente.startsWith("?") || fuente.startsWith("&")) modo = "append";
  if (!modo) return null;
  const d: DiferidoM3U = { modo };
  // Only these two read a template; the others build the address from the live one.
  if (fuente && (modo === "default" || modo === "append")) {
    if (fuente.length > LARGO_MAXIMO_FUENTE) return null;
    d.fuente = fuente;
  }
  const dias = numeroDecimal(de("dias"), false);
  if (dias !== undefined && dias <= DIAS_MAXIMOS) d.dias = dias;
  const correccion = numeroDecimal(de("correccion"), true);
  if (correccion !== undefined && Math.abs(correccion) <= CORRECCION_MAXIMA_H && correccion !== 0)
    d.correccion = correccion;
  return d;
}

/**
 * The catch-up record of a stored or handed-over value, or null when it is not one: stored
 * values may be damaged or written by another version, and are used only when well formed.
 */
export function leerDiferido(o: unknown): DiferidoM3U | null {
  if (!esObjeto(o)) return null;
  const modo = o.modo;
  if (typeof modo !== "string" || MODOS[modo] !== modo) return null;
  const d: DiferidoM3U = { modo: modo as ModoDiferido };
  if (o.fuente !== undefined) {
    if (typeof o.fuente !== "string" || o.fuente.length > LARGO_MAXIMO_FUENTE) return null;
    d.fuente = o.fuente;
  }
  if (o.dias !== undefined) {
    if (typeof o.dias !== "number" || !(o.dias >= 0 && o.dias <= DIAS_MAXIMOS)) return null;
    d.dias = o.dias;
  }
  if (o.correccion !== undefined) {
    const c = o.correccion;
    if (typeof c !== "number" || !(Math.abs(c) <= CORRECCION_MAXIMA_H)) return null;
    d.correccion = c;
  }
  return d;
}

/** Days of archive of a channel: the playlist's figure, or `DIAS_SIN_ANUNCIO`. */
export function diasDeDiferido(d: DiferidoM3U): number {
  return d.dias ?? DIAS_SIN_ANUNCIO;
}

interface Intervalo {
  inicio: Date | number;
  fin: Date | number;
}

/**
 * Whether a programme that has started lies inside the channel's archive window. `d` is
 * checked like a stored value: a channel read from the stores may carry a damaged one.
 */
export function inicioEnVentana(d: unknown, inicio: Date | number, ahora: Date | number) {
  const diferido = leerDiferido(d);
  if (!diferido) return false;
  const t = Number(ahora);
  const i = Number(inicio);
  const dias = diasDeDiferido(diferido);
  return dias > 0 && i <= t && i >= t - dias * DIA_MS;
}

/**
 * Whether a programme can be watched from its start: ended, and started inside the window
 * (the rule of panel lists, with the playlist's days).
 */
export function diferidoM3UDisponible(d: unknown, p: Intervalo, ahora: Date | number) {
  return Number(p.fin) <= Number(ahora) && inicioEnVentana(d, p.inicio, ahora);
}

/** `formato` with each of Y m d H M S replaced by that part; other characters as written. */
function conFormato(formato: string, p: Partes): string {
  let s = "";
  for (const c of formato) s += Object.hasOwn(p, c) ? p[c as keyof Partes] : c;
  return s;
}

interface Instantes {
  /** Seconds since the epoch, the correction already added. */
  inicio: number;
  fin: number;
  ahora: number;
}

const NOMBRE_INICIO = new Set(["utc", "start"]);
const NOMBRE_FIN = new Set(["utcend", "end"]);
const NOMBRE_AHORA = new Set(["lutc", "now", "timestamp"]);

/** The value of one placeholder (its text between braces), or null when it is not known. */
function valorDe(nombre: string, t: Instantes): string | null {
  if (NOMBRE_INICIO.has(nombre)) return String(t.inicio);
  if (NOMBRE_FIN.has(nombre)) return String(t.fin);
  if (NOMBRE_AHORA.has(nombre)) return String(t.ahora);
  if (nombre === "duration") return String(t.fin - t.inicio);
  if (nombre.length === 1 && "YmdHMS".includes(nombre))
    return partesUtc(t.inicio * 1000)[nombre as keyof Partes];
  const dosPuntos = nombre.indexOf(":");
  if (dosPuntos < 0) return null;
  const base = nombre.slice(0, dosPuntos);
  const arg = nombre.slice(dosPuntos + 1);
  if (base === "duration" || base === "offset") {
    // Rounded up: the archive asked for covers the whole programme, and starts no later.
    if (!/^\d{1,7}$/.test(arg) || Number(arg) === 0) return null;
    const segundos = base === "duration" ? t.fin - t.inicio : t.ahora - t.inicio;
    return String(Math.ceil(segundos / Number(arg)));
  }
  if (!arg) return null;
  const instante = NOMBRE_INICIO.has(base)
    ? t.inicio
    : NOMBRE_FIN.has(base)
      ? t.fin
      : NOMBRE_AHORA.has(base)
        ? t.ahora
        : null;
  return instante === null ? null : conFormato(arg, partesUtc(instante * 1000));
}

// A placeholder: "{…}" or "${…}" holding no brace and no blank.
const MARCADOR = /\$?\{([^{}\s]*)\}/g;

/** The template with every placeholder filled, or null when one is not known. */
function rellenar(plantilla: string, t: Instantes): string | null {
  let desconocido = false;
  const s = plantilla.replace(MARCADOR, (todo, nombre: string) => {
    const v = valorDe(nombre, t);
    if (v === null) desconocido = true;
    return v ?? todo;
  });
  return desconocido ? null : s;
}

const tieneMarcador = (s: string) => {
  MARCADOR.lastIndex = 0;
  return MARCADOR.test(s);
};

// eslint-disable-next-line no-control-regex -- control characters and blanks are what it refuses
const NO_VALIDO_EN_DIRECCION = /[\u0000-\u0020\u007f]/;

/** The address itself when it may be requested: http or https, parseable, bounded, no blanks. */
function direccionSegura(s: string): URL | null {
  if (s.length > LARGO_MAXIMO_DIRECCION || NO_VALIDO_EN_DIRECCION.test(s) || !esHttp(s))
    return null;
  try {
    const u = new URL(s);
    return u.protocol === "http:" || u.protocol === "https:" ? u : null;
  } catch {
    return null;
  }
}

/** `extra` ("a=1&b=2") added to the query of `url`, before any fragment. */
function anadirConsulta(url: string, extra: string): string {
  const almohadilla = url.indexOf("#");
  const base = almohadilla < 0 ? url : url.slice(0, almohadilla);
  const resto = almohadilla < 0 ? "" : url.slice(almohadilla);
  const union = !base.includes("?") ? "?" : base.endsWith("?") || base.endsWith("&") ? "" : "&";
  return base + union + extra + resto;
}

// Flussonic's live addresses: ".../NAME.m3u8" (index, video, mono…) and ".../mpegts", with
// the access token in the query, which the archive address keeps.
const FLUSSONIC = /^(https?:\/\/[^/?#]+\/(?:[^?#]*\/)?)([^/?#]+?)(\.m3u8|)(\?[^#]*)?$/i;

function plantillaFlussonic(url: string): string | null {
  const m = FLUSSONIC.exec(url);
  if (!m) return null;
  const [, carpeta, nombre, m3u8, consulta = ""] = m;
  // The stream's own folder is needed: a bare "host/index.m3u8" names no stream.
  if (/^https?:\/\/[^/]+\/$/i.test(carpeta)) return null;
  if (m3u8) return `${carpeta}${nombre}-{utc}-{duration}.m3u8${consulta}`;
  if (nombre.toLowerCase() === "mpegts") return `${carpeta}timeshift_abs-{utc}.ts${consulta}`;
  return null;
}

// A panel's live address: server, optional "live/", user, password, stream id, extension.
const XTREAM =
  /^(https?:\/\/[^/?#]+)\/(?:live\/)?([^/?#]+)\/([^/?#]+)\/(\d+)(?:\.[A-Za-z0-9]+)?(?:\?[^#]*)?$/;

/** Options of `urlDiferidoM3U`. */
export interface OpcionesDiferido {
  /** The instant of the request ("now" placeholders, and the offsets from it). */
  ahora: Date | number;
  /** For "xc": the zone of the panel's clock, when known; otherwise the device's. */
  zona?: string | null;
}

/**
 * The catch-up address of a programme of a channel whose playlist entry announces catch-up
 * (`d`), given its live address; null when none can be built or what was built is not a
 * safe address. Instants go into the address in seconds since the epoch and, for the date
 * placeholders, in UTC, each moved by the playlist's correction.
 */
export function urlDiferidoM3U(
  d: unknown,
  url: string,
  p: Intervalo,
  { ahora, zona = null }: OpcionesDiferido,
): string | null {
  const diferido = leerDiferido(d);
  if (!diferido) return null;
  const correccionMs = (diferido.correccion ?? 0) * HORA_MS;
  const inicioMs = Number(p.inicio) + correccionMs;
  const finMs = Number(p.fin) + correccionMs;
  const ahoraMs = Number(ahora) + correccionMs;
  if (![inicioMs, finMs, ahoraMs].every(Number.isFinite) || finMs < inicioMs) return null;
  const t: Instantes = {
    inicio: Math.floor(inicioMs / 1000),
    fin: Math.floor(finMs / 1000),
    ahora: Math.floor(ahoraMs / 1000),
  };
  const vivo = direccionSegura(url) && url;
  let plantilla: string | null;
  switch (diferido.modo) {
    case "default":
      // Without a template, a live address that holds placeholders is its own template.
      plantilla = diferido.fuente ?? (vivo && tieneMarcador(vivo) ? vivo : null);
      break;
    case "append": {
      if (!vivo || !diferido.fuente) return null;
      // A template starting a query after an address that has one joins it with "&": a
      // second "?" would end up inside the last value (often the access token).
      const fuente =
        diferido.fuente.startsWith("?") && vivo.includes("?")
          ? `&${diferido.fuente.slice(1)}`
          : diferido.fuente;
      plantilla = vivo + fuente;
      break;
    }
    case "shift":
      plantilla = vivo ? anadirConsulta(vivo, "utc={utc}&lutc={lutc}") : null;
      break;
    case "flussonic":
      plantilla = vivo ? plantillaFlussonic(vivo) : null;
      break;
    case "xc":
      return vivo ? urlXtream(vivo, inicioMs, finMs, zona) : null;
  }
  if (!plantilla) return null;
  const hecha = rellenar(plantilla, t);
  const segura = hecha === null ? null : direccionSegura(hecha);
  if (!hecha || !segura) return null;
  // What is appended to the live address may not move it to another server
  // ("http://a.tv" + "@b.tv/…" reads as user "a.tv" at b.tv).
  if (diferido.modo === "append" && segura.origin !== new URL(url).origin) return null;
  return hecha;
}

/**
 * The panel-style timeshift address of a panel's live address, as for panel lists: duration
 * in whole minutes (nearest, at least 1), start as "YYYY-MM-DD:HH-MM" on the panel's clock,
 * and ".ts"; user and password as the live address writes them.
 */
function urlXtream(url: string, inicioMs: number, finMs: number, zona: string | null) {
  const m = XTREAM.exec(url);
  if (!m) return null;
  const [, servidor, usuario, contrasena, id] = m;
  if (usuario === "timeshift" || usuario === "movie" || usuario === "series") return null;
  const minutos = Math.max(1, Math.round((finMs - inicioMs) / 60_000));
  const f = partesEnZona(inicioMs, zona);
  const hecha = `${servidor}/timeshift/${usuario}/${contrasena}/${minutos}/${f.Y}-${f.m}-${f.d}:${f.H}-${f.M}/${id}.ts`;
  return direccionSegura(hecha) ? hecha : null;
}
