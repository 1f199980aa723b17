// Programme guide and catch-up of live channels of a panel account.
import type { CredencialesXtream, Programa } from "./tipos";
import { partesEnZona } from "./fecha-en-zona";
import { esObjeto } from "./objeto";
import { comoLista, normalizarServidor, numero, pedirPanel, texto } from "./xtream";

const FRESCURA_GUIA_MS = 10 * 60_000;
const DIA_MS = 86_400_000;

/** The panel stream id in a channel address: digits of the last "/123.ext" before "?" or the end. */
export function idDeStream(url: string): string | null {
  const m = /\/(\d+)\.[A-Za-z0-9]+(?=\?|$)/.exec(url);
  return m ? m[1] : null;
}

const ALFABETO_BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/**
 * The bytes of standard Base64 text, or null unless it is strictly that: only the alphabet,
 * a length that is a multiple of 4, at most two "=" at the end and unused bits at zero.
 * atob is lenient (it skips blanks and accepts missing padding), so plain titles such as
 * "Cine de noche" would come out as noise.
 */
export function bytesDeBase64(texto: string): Uint8Array | null {
  if (texto.length % 4 !== 0 || !/^[A-Za-z0-9+/]*(?:==|=)?$/.test(texto)) return null;
  const relleno = texto.endsWith("==") ? 2 : texto.endsWith("=") ? 1 : 0;
  const bytes = new Uint8Array((texto.length / 4) * 3 - relleno);
  let acumulado = 0;
  let bits = 0;
  let n = 0;
  for (const c of texto.slice(0, texto.length - relleno)) {
    acumulado = (acumulado << 6) | ALFABETO_BASE64.indexOf(c);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[n++] = (acumulado >> bits) & 0xff;
    }
  }
  // The bits left over after the last byte must be zero in canonical Base64.
  return (acumulado & ((1 << bits) - 1)) === 0 ? bytes : null;
}

const utf8Estricto = new TextDecoder("utf-8", { fatal: true });

/** The characters Windows-1252 puts at 0x80–0x9F that titles use (others: not a title). */
const WINDOWS_1252_ALTOS: Readonly<Record<number, string>> = {
  0x80: "€",
  0x85: "…",
  0x91: "‘",
  0x92: "’",
  0x93: "“",
  0x94: "”",
  0x96: "–",
  0x97: "—",
  0x99: "™",
};
/** Latin-1 signs titles use between 0xA0 and 0xBF: ¡ © ª « ® ° ² ³ ´ · º » ½ ¿ and the no-break space. */
const SIGNOS_LATIN1 = new Set([
  0xa0, 0xa1, 0xa9, 0xaa, 0xab, 0xae, 0xb0, 0xb2, 0xb3, 0xb4, 0xb7, 0xba, 0xbb, 0xbd, 0xbf,
]);

/**
 * The bytes read as Windows-1252 text, or null when they do not look like one: a control
 * character, or a byte above 0x7F that is neither a letter (À–ÿ but × and ÷) nor a sign a
 * title uses. Plain titles that happen to be valid Base64 ("Noticias") decode to such noise
 * and stay unread.
 */
function textoWindows1252(bytes: Uint8Array): string | null {
  let texto = "";
  for (const b of bytes) {
    if (b < 0x80) {
      if ((b < 0x20 && b !== 0x09 && b !== 0x0a && b !== 0x0d) || b === 0x7f) return null;
      texto += String.fromCharCode(b);
    } else if (
      b >= 0xc0 ? b === 0xd7 || b === 0xf7 : !(b in WINDOWS_1252_ALTOS) && !SIGNOS_LATIN1.has(b)
    )
      return null;
    else texto += WINDOWS_1252_ALTOS[b] ?? String.fromCharCode(b);
  }
  return texto;
}

/**
 * A guide text: strict Base64, trimmed; "" when empty or anything else. The bytes are
 * UTF-8 when they are valid UTF-8, else Windows-1252 (many panels send Latin-1 titles,
 * whose accents would otherwise make the whole title unreadable) when they read as text.
 */
export function decodificarTextoGuia(v: unknown): string {
  if (typeof v !== "string" || v === "") return "";
  const bytes = bytesDeBase64(v);
  if (!bytes) return "";
  try {
    return utf8Estricto.decode(bytes).trim();
  } catch {
    return textoWindows1252(bytes)?.trim() ?? "";
  }
}

export function programasDeRespuesta(respuesta: unknown): Programa[] {
  const listados = esObjeto(respuesta) ? respuesta.epg_listings : undefined;
  if (listados === undefined || listados === null) return [];
  const programas: Programa[] = [];
  for (const o of comoLista(listados)) {
    if (!esObjeto(o)) continue;
    const inicio = numero(o.start_timestamp);
    const fin = numero(o.stop_timestamp);
    if (!Number.isFinite(inicio) || !Number.isFinite(fin) || inicio <= 0) continue;
    programas.push({
      inicio: new Date(inicio * 1000),
      fin: new Date(fin * 1000),
      titulo: decodificarTextoGuia(o.title) || "Sin título",
      descripcion: decodificarTextoGuia(o.description),
    });
  }
  return programas.sort((a, b) => a.inicio.getTime() - b.inicio.getTime());
}

// Panel account and stream id → the short guide. Stream ids are the panel's own numbers:
// stream 55 of another list's panel is another channel.
const guias = new Map<string, { cuando: number; programas: Programa[] }>();

/** The short guide of a channel, sorted by start; none on any failure or without stream id. */
export async function guiaDeCanal(
  c: CredencialesXtream,
  url: string,
  cantidad = 8,
): Promise<Programa[]> {
  const id = idDeStream(url);
  if (!id) return [];
  const clave = JSON.stringify([normalizarServidor(c.servidor), c.usuario.trim(), id]);
  const enCache = guias.get(clave);
  if (enCache && Date.now() - enCache.cuando < FRESCURA_GUIA_MS) return enCache.programas;
  try {
    const respuesta = await pedirPanel(c, "get_short_epg", [
      ["stream_id", id],
      ["limit", String(cantidad)],
    ]);
    const programas = programasDeRespuesta(respuesta);
    guias.set(clave, { cuando: Date.now(), programas });
    return programas;
  } catch {
    return [];
  }
}

/** How far a programme has run at an instant, from 0 to 1. */
export function progresoPrograma(p: Programa, instante: Date | number): number {
  const duracion = p.fin.getTime() - p.inicio.getTime();
  if (duracion <= 0) return 0;
  return Math.min(1, Math.max(0, (Number(instante) - p.inicio.getTime()) / duracion));
}

export function enEmision(p: Programa, instante: Date | number): boolean {
  const t = Number(instante);
  return p.inicio.getTime() <= t && p.fin.getTime() > t;
}

const claveCuenta = (c: CredencialesXtream) => `${c.servidor}|${c.usuario}`;

/**
 * How long a failed archive or zone lookup stands before it is asked again. On a slow or
 * broken panel each lookup may take its whole time-out: asking again at every channel change
 * would hold the catch-up marks back that long each time.
 */
export const RECUERDO_FALLO_MS = 5 * 60_000;

/** Forgets `valor` under `clave` after a while, unless it was replaced meanwhile. */
function olvidarTrasUnRato<T>(mapa: Map<string, T>, clave: string, valor: T): void {
  setTimeout(() => {
    if (mapa.get(clave) === valor) mapa.delete(clave);
  }, RECUERDO_FALLO_MS);
}

// Account "servidor|usuario" → stream id → archive days. A failed lookup stands a while.
const archivos = new Map<string, Promise<Map<string, number>>>();

function pedirArchivo(c: CredencialesXtream): Promise<Map<string, number>> {
  const clave = claveCuenta(c);
  let p = archivos.get(clave);
  if (!p) {
    p = pedirPanel(c, "get_live_streams").then((respuesta) => {
      const dias = new Map<string, number>();
      for (const o of comoLista(respuesta)) {
        if (!esObjeto(o) || numero(o.tv_archive) !== 1) continue;
        const d = numero(o.tv_archive_duration);
        const id = texto(o.stream_id);
        if (id && d > 0) dias.set(id, d);
      }
      return dias;
    });
    const pedida = p;
    pedida.catch(() => olvidarTrasUnRato(archivos, clave, pedida));
    archivos.set(clave, pedida);
  }
  return p;
}

/** The zone a panel announces in its account answer (`server_info.timezone`), if known here. */
export function zonaDeRespuesta(respuesta: unknown): string | null {
  if (!esObjeto(respuesta) || !esObjeto(respuesta.server_info)) return null;
  const zona = respuesta.server_info.timezone;
  return typeof zona === "string" && zonaValida(zona.trim()) ? zona.trim() : null;
}

function zonaValida(zona: string): boolean {
  if (!zona) return false;
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: zona });
    return true;
  } catch {
    return false;
  }
}

// Account → the panel's time zone (null: none announced or unknown here). A failed lookup
// stands a while, like the archive's; a finished one is also kept readable without waiting.
const zonas = new Map<string, Promise<string | null>>();
const zonasSabidas = new Map<string, string | null>();

/**
 * The panel's time zone, asked once per account and run (again a while after a failure);
 * null when unknown or on failure.
 */
export function zonaDelPanel(c: CredencialesXtream): Promise<string | null> {
  const clave = claveCuenta(c);
  let p = zonas.get(clave);
  if (!p) {
    const pedida = pedirPanel(c).then(zonaDeRespuesta);
    p = pedida;
    pedida.then(
      (zona) => {
        if (zonas.get(clave) === pedida) zonasSabidas.set(clave, zona);
      },
      () => olvidarTrasUnRato(zonas, clave, pedida),
    );
    zonas.set(clave, p);
  }
  return p.catch(() => null);
}

/** The panel's time zone if its lookup has finished: what `urlDiferido` uses by default. */
export function zonaSabidaDelPanel(c: CredencialesXtream): string | null {
  return zonasSabidas.get(claveCuenta(c)) ?? null;
}

/**
 * Days of archive the panel keeps for a channel; 0 when none or on any failure. It also
 * learns the panel's time zone, so that a programme offered for catch-up gets its address
 * in the panel's clock.
 */
export async function diasDeArchivo(c: CredencialesXtream | null, url: string): Promise<number> {
  const id = idDeStream(url);
  if (!c || !id) return 0;
  try {
    const [dias] = await Promise.all([pedirArchivo(c), zonaDelPanel(c)]);
    return dias.get(id) ?? 0;
  } catch {
    return 0;
  }
}

/** Whether a programme can be watched from its start: ended, and inside the archive window. */
export function diferidoDisponible(p: Programa, dias: number, instante: Date | number): boolean {
  const t = Number(instante);
  return dias > 0 && p.fin.getTime() <= t && p.inicio.getTime() >= t - dias * DIA_MS;
}

/** An instant as the timeshift address writes it, "YYYY-MM-DD:HH-MM", in `zona` or else here. */
export function fechaDiferido(instante: Date, zona: string | null = null): string {
  const p = partesEnZona(instante.getTime(), zona);
  return `${p.Y}-${p.m}-${p.d}:${p.H}-${p.M}`;
}

/**
 * The catch-up address of a programme, or null when the channel has no stream id. The panel
 * reads the start in its own clock: the zone it announced (learnt by `diasDeArchivo` or
 * `zonaDelPanel`), or the device's when it announced none that is known here.
 */
export function urlDiferido(
  c: CredencialesXtream,
  url: string,
  p: Programa,
  zona: string | null = zonaSabidaDelPanel(c),
): string | null {
  const id = idDeStream(url);
  if (!id) return null;
  const minutos = Math.max(1, Math.round((p.fin.getTime() - p.inicio.getTime()) / 60_000));
  const inicio = fechaDiferido(p.inicio, zona);
  const usuario = encodeURIComponent(c.usuario.trim());
  const contrasena = encodeURIComponent(c.contrasena);
  return `${normalizarServidor(c.servidor)}/timeshift/${usuario}/${contrasena}/${minutos}/${inicio}/${id}.ts`;
}

/** Tests: forget the guide and archive tables. */
export function olvidarGuia(): void {
  guias.clear();
  archivos.clear();
  zonas.clear();
  zonasSabidas.clear();
}
