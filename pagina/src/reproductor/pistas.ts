// Names of audio and subtitle tracks, and which track a remembered language picks. The
// engines describe tracks differently (hls.js: NAME, LANGUAGE, CHANNELS and codec strings;
// the element's audioTracks: label and language; GStreamer: container titles); the menu
// shows one kind of name for all of them. No DOM, no React.

/** What an engine tells of a track; any field may be missing or junk. */
export interface DescripcionPista {
  idioma?: string | null;
  etiqueta?: string | null;
  /** Channel count, as a number or as HLS writes it ("6", "16/JOC"). */
  canales?: number | string | null;
  /** Codec string ("mp4a.40.2", "ac-3", "ec-3", "AC3"…). */
  codec?: string | null;
}

const NOMBRES_IDIOMA: Record<string, string> = {
  es: "Español",
  en: "English",
  fr: "Français",
  de: "Deutsch",
  it: "Italiano",
  pt: "Português",
  ca: "Català",
  eu: "Euskara",
  gl: "Galego",
  nl: "Nederlands",
  ru: "Русский",
  ar: "العربية",
  tr: "Türkçe",
  pl: "Polski",
  ro: "Română",
  ja: "日本語",
  zh: "中文",
  ko: "한국어",
};

/** ISO 639-2 codes (bibliographic and terminology forms) of the languages above. */
const TRES_LETRAS: Record<string, string> = {
  spa: "es",
  esp: "es",
  eng: "en",
  fra: "fr",
  fre: "fr",
  deu: "de",
  ger: "de",
  ita: "it",
  por: "pt",
  cat: "ca",
  eus: "eu",
  baq: "eu",
  glg: "gl",
  nld: "nl",
  dut: "nl",
  rus: "ru",
  ara: "ar",
  tur: "tr",
  pol: "pl",
  ron: "ro",
  rum: "ro",
  jpn: "ja",
  zho: "zh",
  chi: "zh",
  kor: "ko",
};

/** Codes that say "no language" rather than naming one. */
const SIN_IDIOMA = new Set(["und", "mul", "zxx", "mis", "qaa", "xx", "unknown", "none"]);

/**
 * The two-letter form of a language tag ("spa", "es-ES", "ES" → "es"), the lower-case tag
 * itself when it is not one of the known ones, or null when it names no language.
 */
export function normalizarIdioma(idioma: string | null | undefined): string | null {
  if (typeof idioma !== "string") return null;
  const base = idioma.trim().toLowerCase().split(/[-_]/, 1)[0]!;
  if (!/^[a-z]{2,3}$/.test(base) || SIN_IDIOMA.has(base)) return null;
  return TRES_LETRAS[base] ?? base;
}

/**
 * A label whose UTF-8 bytes were read as Latin-1 («EspaÃ±ol», as WebKit gives Matroska
 * track titles) back to its text; any other label as it is.
 */
export function repararEtiqueta(etiqueta: string): string {
  // A UTF-8 lead byte followed by a continuation byte, and nothing beyond Latin-1.
  if (!/[\u00c2-\u00f4][\u0080-\u00bf]/.test(etiqueta)) return etiqueta;
  if ([...etiqueta].some((c) => c.charCodeAt(0) > 0xff)) return etiqueta;
  const bytes = Uint8Array.from(etiqueta, (c) => c.charCodeAt(0));
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return etiqueta;
  }
}

/**
 * Labels that say nothing a person can choose by: empty, a bare language code, an
 * engine's placeholder ("SoundHandler", "Track 2", "audio").
 */
function etiquetaUtil(etiqueta: string): boolean {
  const t = etiqueta.trim().toLowerCase();
  if (!t || SIN_IDIOMA.has(t) || Object.hasOwn(NOMBRES_IDIOMA, t) || Object.hasOwn(TRES_LETRAS, t))
    return false;
  return !/^(sound ?handler|audio ?handler|subtitle ?handler|text ?handler|(audio|sound|subtitles?|text|track|pista)( ?\d+)?)$/.test(
    t,
  );
}

function nombreCodec(codec: string | null | undefined): string | null {
  const c = (codec ?? "").trim().toLowerCase();
  if (/^(ac-3|ac3|a52)\b/.test(c)) return "AC-3";
  if (/^(ec-3|eac3|e-ac-3)\b/.test(c)) return "E-AC-3";
  if (/^dts/.test(c)) return "DTS";
  if (/^(mp4a\.a5)/.test(c)) return "AC-3";
  if (/^(mp4a\.a6)/.test(c)) return "E-AC-3";
  // The usual sound of a stream is not worth naming.
  return null;
}

function disposicion(canales: number | string | null | undefined): string | null {
  const n = typeof canales === "number" ? canales : Number.parseInt(String(canales ?? ""), 10);
  if (!Number.isInteger(n) || n <= 0 || n > 32) return null;
  if (n === 1) return "mono";
  if (n === 2) return null;
  if (n === 6) return "5.1";
  if (n === 8) return "7.1";
  return `${n} canales`;
}

/**
 * The name of track `indice` (from 0): the label when it tells something (repaired), else
 * the language's own name, else «Pista N»; a codec other than the usual and a layout other
 * than stereo follow in brackets: «English (AC-3 5.1)».
 */
export function nombrePista(p: DescripcionPista, indice: number): string {
  const etiqueta = typeof p.etiqueta === "string" ? repararEtiqueta(p.etiqueta).trim() : "";
  const idioma = normalizarIdioma(p.idioma);
  const base = etiquetaUtil(etiqueta)
    ? etiqueta
    : idioma !== null
      ? (NOMBRES_IDIOMA[idioma] ?? idioma.toUpperCase())
      : `Pista ${indice + 1}`;
  const extra = [nombreCodec(p.codec), disposicion(p.canales)].filter((x) => x !== null);
  // A label that already names its format («English 5.1») is not told it twice.
  const nuevos = extra.filter((x) => !base.toLowerCase().includes(x.toLowerCase()));
  return nuevos.length ? `${base} (${nuevos.join(" ")})` : base;
}

/** Names of a list of tracks; two that would read the same get their number after them. */
export function nombresPistas(pistas: readonly DescripcionPista[]): string[] {
  const nombres = pistas.map((p, i) => nombrePista(p, i));
  const veces = new Map<string, number>();
  for (const n of nombres) veces.set(n, (veces.get(n) ?? 0) + 1);
  return nombres.map((n, i) =>
    veces.get(n)! > 1 && !n.startsWith("Pista ") ? `${n} · ${i + 1}` : n,
  );
}

/**
 * The audio track to start with: the first whose language is the remembered one, else the
 * stream's default (`porDefecto`, when within range), else the first.
 */
export function elegirAudio(
  pistas: readonly DescripcionPista[],
  preferido: string | null,
  porDefecto = 0,
): number {
  const quiero = normalizarIdioma(preferido);
  if (quiero !== null) {
    const i = pistas.findIndex((p) => normalizarIdioma(p.idioma) === quiero);
    if (i >= 0) return i;
  }
  return Number.isInteger(porDefecto) && porDefecto >= 0 && porDefecto < pistas.length
    ? porDefecto
    : 0;
}

/**
 * The subtitle track to start with, -1 for none: subtitles are off unless a language was
 * chosen before and a track of it exists.
 */
export function elegirSubtitulos(
  pistas: readonly DescripcionPista[],
  preferido: string | null,
): number {
  const quiero = normalizarIdioma(preferido);
  return quiero === null ? -1 : pistas.findIndex((p) => normalizarIdioma(p.idioma) === quiero);
}
