import type { Contexto } from "./contexto.ts";
import { servirArchivo } from "./http/archivos.ts";
import type { Enrutador } from "./http/servidor.ts";
import { noEncontrado, texto, type Peticion, type Respuesta } from "./http/tipos.ts";
import { archivoSegmento, flujoTs, listaEnDirecto } from "./medios/en-directo.ts";
import type { CanalMundo } from "./xtream/catalogo.ts";
import { programaEnEmision } from "./xtream/guia.ts";

/**
 * A plain M3U provider whose playlist announces catch-up with the "catchup…" attributes, one
 * channel per way of writing it, and the stream servers that answer those archive addresses:
 * "/emisoras/ID/…" (templates and query members) and "/fs/canalID/…" (a Flussonic-style
 * server). Programmes are those of the panel's short guide for the same channel id. Every
 * archive request is checked (each placeholder's value against the others and the clock) and
 * logged with the programme it lands on, under "/__mundo/diferidos-m3u".
 */

const TS = "video/mp2t";
const M3U8 = "application/vnd.apple.mpegurl";
/** The access token the stream servers want in every address, live or archive. */
export const FICHA = "mundo";
/** Hours the clock of channel 2's server runs ahead of UTC: its playlist says so with catchup-correction. */
const ADELANTO_H: Record<number, number> = { 2: 1 };
/** Length of the ffmpeg-made catch-up file (the 60-second film as MPEG-TS). */
const SEGUNDOS_DIFERIDO = 60;
/** How far the "now" written in an address may be from the world's clock. */
const HOLGURA_AHORA_S = 300;

/** An archive request as the stream server read it. */
export interface RegistroDiferidoM3u {
  modo: "default" | "append" | "shift" | "flussonic";
  canal: number;
  /** Path and query as received. */
  direccion: string;
  /** The start it asks for (ISO 8601 UTC), the server's clock offset removed. */
  inicio: string | null;
  /** Seconds asked for, when the address says it. */
  duracion: number | null;
  programa: { titulo: string; inicio: string; fin: string } | null;
  /** Whether the start is that programme's own start. */
  alComienzo: boolean;
  /** What did not agree in the address (a placeholder filled wrong); empty when all did. */
  errores: string[];
  estado: number;
}

const dos = (n: number) => String(n).padStart(2, "0");
function utc(s: number, formato: string): string {
  const f = new Date(s * 1000);
  const p: Record<string, string> = {
    Y: String(f.getUTCFullYear()),
    m: dos(f.getUTCMonth() + 1),
    d: dos(f.getUTCDate()),
    H: dos(f.getUTCHours()),
    M: dos(f.getUTCMinutes()),
    S: dos(f.getUTCSeconds()),
  };
  return [...formato].map((c) => p[c] ?? c).join("");
}

/** The playlist: the header's defaults give the shift channel its mode and days. */
function lista(ctx: Contexto): string {
  const o = ctx.origen();
  const existe = (id: number) => ctx.catalogo.canalPorId.has(id);
  const entrada = (id: number, atributos: string, nombre: string, direccion: string) =>
    existe(id) ? [`#EXTINF:-1 tvg-id="mundo${id}.es" tvg-logo="${o}/imagenes/logo/${id}.png" group-title="Diferido" ${atributos},${nombre}`, direccion] : [];
  const f = `token=${FICHA}`;
  return [
    `#EXTM3U catchup="shift" catchup-days="2"`,
    ...entrada(
      1,
      `catchup="default" catchup-days="3" catchup-source="${o}/emisoras/1/archivo.ts?${f}&inicio={utc}&fin={utcend}&ahora={lutc}&dur={duration}&min={duration:60}&hace_min={offset:60}&fecha={Y}{m}{d}{H}{M}{S}&desde={utc:Y-m-d:H-M-S}&hasta={utcend:YmdHMS}"`,
      "Diferido por plantilla",
      `${o}/emisoras/1/directo.m3u8?${f}`,
    ),
    ...entrada(
      5,
      `catchup-type="default" catchup-days="2" catchup-source="${o}/emisoras/5/archivo.ts?${f}&inicio=\${start}&fin=\${end}&ahora=\${now}&sello={timestamp}&hace_s={offset:1}"`,
      "Diferido por plantilla con dólar",
      `${o}/emisoras/5/directo.ts?${f}`,
    ),
    ...entrada(
      2,
      `catchup="append" catchup-days="1" catchup-correction="1" catchup-source="?inicio=\${start}&duracion={duration}"`,
      "Diferido añadido a la dirección",
      `${o}/emisoras/2/directo.ts?${f}`,
    ),
    ...entrada(6, "", "Diferido por desplazamiento", `${o}/emisoras/6/directo.m3u8?${f}`),
    ...entrada(9, `catchup="flussonic"`, "Diferido Flussonic HLS", `${o}/fs/canal9/index.m3u8?${f}`),
    ...entrada(12, `catchup="fs"`, "Diferido Flussonic TS", `${o}/fs/canal12/mpegts?${f}`),
    ...entrada(1, `catchup="xc" catchup-days="3"`, "Diferido de panel", `${o}/live/demo/demo/1.ts`),
    "",
  ].join("\n");
}

/** Checks the members an archive address may carry against its start, as the template fills them. */
function comprobarConsulta(q: URLSearchParams, inicio: number, ahoraS: number, adelanto: number): { errores: string[]; duracion: number | null } {
  const errores: string[] = [];
  const n = (k: string) => (q.has(k) ? Number(q.get(k)) : null);
  const fin = n("fin");
  const dur = n("dur") ?? n("duracion");
  let duracion = fin !== null ? fin - inicio : dur;
  if (fin !== null && dur !== null && dur !== fin - inicio) errores.push(`duración ${dur} y fin − inicio ${fin - inicio}`);
  if (duracion !== null && !(duracion > 0)) errores.push(`duración ${duracion}`);
  if (duracion !== null && q.has("min") && n("min") !== Math.ceil(duracion / 60)) errores.push(`minutos ${q.get("min")}`);
  const ahoras = ["ahora", "sello", "lutc"].filter((k) => q.has(k)).map((k) => n(k)!);
  const ahora = ahoras[0];
  if (ahora !== undefined) {
    if (ahoras.some((a) => a !== ahora)) errores.push(`ahoras distintos ${ahoras.join(",")}`);
    if (Math.abs(ahora - adelanto - ahoraS) > HOLGURA_AHORA_S) errores.push(`ahora ${ahora} lejos del reloj`);
    if (q.has("hace_min") && n("hace_min") !== Math.ceil((ahora - inicio) / 60)) errores.push(`hace_min ${q.get("hace_min")}`);
    if (q.has("hace_s") && n("hace_s") !== ahora - inicio) errores.push(`hace_s ${q.get("hace_s")}`);
  }
  if (q.has("fecha") && q.get("fecha") !== utc(inicio, "YmdHMS")) errores.push(`fecha ${q.get("fecha")}`);
  if (q.has("desde") && q.get("desde") !== utc(inicio, "Y-m-d:H-M-S")) errores.push(`desde ${q.get("desde")}`);
  if (q.has("hasta") && (fin === null || q.get("hasta") !== utc(fin, "YmdHMS"))) errores.push(`hasta ${q.get("hasta")}`);
  if (duracion !== null && !Number.isFinite(duracion)) duracion = null;
  return { errores, duracion };
}

export function registrarDiferidoM3u(e: Enrutador, ctx: Contexto): void {
  const cat = ctx.catalogo;
  const f = ctx.medios.fuentes;
  e.agregar("GET", "/listas/diferido.m3u", () => ({
    estado: 200,
    cabeceras: { "Content-Type": "audio/x-mpegurl; charset=utf-8" },
    cuerpo: lista(ctx),
  }));

  const vivoHls = (canal: CanalMundo): Respuesta => ({
    estado: 200,
    cabeceras: { "Content-Type": M3U8, "Cache-Control": "no-cache" },
    cuerpo: listaEnDirecto(f[canal.fuente], Date.now(), (s) => `${s}.ts?token=${FICHA}`),
  });
  const vivoTs = (canal: CanalMundo): Respuesta => ({
    estado: 200,
    cabeceras: { "Content-Type": TS, "Cache-Control": "no-cache" },
    cuerpo: flujoTs(f[canal.fuente]),
  });
  const segmento = (pet: Peticion, canal: CanalMundo, nombre: string): Respuesta | undefined => {
    const m = /^(\d+)\.ts$/.exec(nombre);
    if (!m) return undefined;
    const ruta = archivoSegmento(f[canal.fuente], Number(m[1]), Date.now());
    return ruta ? servirArchivo(pet, ruta, TS) : noEncontrado();
  };

  /**
   * Answers an archive request that asks for `inicioEscrito` (seconds, on the server's clock)
   * and logs it: 400 when the address does not agree with itself, 404 outside the channel's
   * archive, otherwise `responder()`.
   */
  const archivo = (
    pet: Peticion,
    modo: RegistroDiferidoM3u["modo"],
    canal: CanalMundo,
    inicioEscrito: number,
    comprobado: { errores: string[]; duracion: number | null },
    responder: () => Respuesta,
  ): Respuesta => {
    const ahora = Date.now();
    const inicio = inicioEscrito - (ADELANTO_H[canal.id] ?? 0) * 3600;
    const valido = Number.isSafeInteger(inicio) && inicio > 0;
    const programa = valido ? programaEnEmision(canal, inicio) : null;
    const dentro = valido && canal.archivoDias > 0 && inicio * 1000 <= ahora && inicio * 1000 >= ahora - canal.archivoDias * 86_400_000;
    const errores = valido ? comprobado.errores : ["inicio ilegible", ...comprobado.errores];
    const respuesta = errores.length ? texto(`${errores.join("\n")}\n`, 400) : dentro ? responder() : noEncontrado();
    const iso = (s: number) => new Date(s * 1000).toISOString();
    ctx.diferidosM3u.push({
      modo,
      canal: canal.id,
      direccion: pet.url.pathname + pet.url.search,
      inicio: valido ? iso(inicio) : null,
      duracion: comprobado.duracion,
      programa: programa && { titulo: programa.titulo, inicio: iso(programa.inicio), fin: iso(programa.fin) },
      alComienzo: programa !== null && programa.inicio === inicio,
      errores,
      estado: respuesta.estado,
    });
    if (ctx.diferidosM3u.length > 500) ctx.diferidosM3u.splice(0, ctx.diferidosM3u.length - 500);
    return respuesta;
  };
  const diferidoTs = (pet: Peticion) => () => servirArchivo(pet, ctx.medios.diferidoTs, TS);
  const numero = (s: string | null) => (s !== null && /^\d{1,12}$/.test(s) ? Number(s) : NaN);

  // Templates and query members: live HLS or TS, and the archive under the same address.
  e.agregar("GET", "/emisoras/:canal/:archivo", (pet) => {
    const q = pet.url.searchParams;
    if (q.get("token") !== FICHA) return texto("", 403);
    const canal = cat.canalPorId.get(Number(pet.params.canal));
    if (!canal) return noEncontrado();
    const nombre = pet.params.archivo!;
    const adelanto = (ADELANTO_H[canal.id] ?? 0) * 3600;
    const ahoraS = Math.floor(Date.now() / 1000);
    if (nombre === "archivo.ts") {
      const inicio = numero(q.get("inicio"));
      return archivo(pet, "default", canal, inicio, comprobarConsulta(q, inicio, ahoraS, adelanto), diferidoTs(pet));
    }
    if (nombre === "directo.m3u8" && q.has("utc")) {
      const inicio = numero(q.get("utc"));
      const comprobado = comprobarConsulta(q, inicio, ahoraS, adelanto);
      if (!q.has("lutc")) comprobado.errores.push("sin lutc");
      // The archive as a one-segment on-demand playlist, as shift servers answer on HLS addresses.
      return archivo(pet, "shift", canal, inicio, comprobado, () => vodHls(`archivo-${inicio}.ts?token=${FICHA}`));
    }
    if (nombre === "directo.ts" && q.has("inicio")) {
      const inicio = numero(q.get("inicio"));
      return archivo(pet, "append", canal, inicio, comprobarConsulta(q, inicio, ahoraS, adelanto), diferidoTs(pet));
    }
    if (/^archivo-\d+\.ts$/.test(nombre)) return servirArchivo(pet, ctx.medios.diferidoTs, TS);
    if (nombre === "directo.m3u8") return vivoHls(canal);
    if (nombre === "directo.ts") return vivoTs(canal);
    return segmento(pet, canal, nombre) ?? noEncontrado();
  });

  // A Flussonic-style server: live "index.m3u8" and "mpegts", archive "index-START-DURATION.m3u8"
  // and "timeshift_abs-START.ts", every one with the token in its query.
  e.agregar("GET", "/fs/:canal/:archivo", (pet) => {
    const q = pet.url.searchParams;
    if (q.get("token") !== FICHA) return texto("", 403);
    const m = /^canal(\d+)$/.exec(pet.params.canal!);
    const canal = m ? cat.canalPorId.get(Number(m[1])) : undefined;
    if (!canal) return noEncontrado();
    const nombre = pet.params.archivo!;
    const hls = /^index-(\d+)-(\d+)\.m3u8$/.exec(nombre);
    if (hls) {
      const duracion = Number(hls[2]);
      const comprobado = { errores: duracion > 0 ? [] : [`duración ${duracion}`], duracion };
      return archivo(pet, "flussonic", canal, numero(hls[1]!), comprobado, () => vodHls(`diferido.ts?token=${FICHA}`));
    }
    const ts = /^timeshift_abs-(\d+)\.ts$/.exec(nombre);
    if (ts) return archivo(pet, "flussonic", canal, numero(ts[1]!), { errores: [], duracion: null }, diferidoTs(pet));
    if (nombre === "diferido.ts") return servirArchivo(pet, ctx.medios.diferidoTs, TS);
    if (nombre === "index.m3u8") return vivoHls(canal);
    if (nombre === "mpegts") return vivoTs(canal);
    return segmento(pet, canal, nombre) ?? noEncontrado();
  });
}

/** An on-demand HLS playlist of the catch-up file, one segment at `uri` (relative). */
function vodHls(uri: string): Respuesta {
  const cuerpo = [
    "#EXTM3U",
    "#EXT-X-VERSION:3",
    "#EXT-X-PLAYLIST-TYPE:VOD",
    `#EXT-X-TARGETDURATION:${SEGUNDOS_DIFERIDO}`,
    "#EXT-X-MEDIA-SEQUENCE:0",
    `#EXTINF:${SEGUNDOS_DIFERIDO.toFixed(3)},`,
    uri,
    "#EXT-X-ENDLIST",
    "",
  ].join("\n");
  return { estado: 200, cabeceras: { "Content-Type": M3U8, "Cache-Control": "no-cache" }, cuerpo };
}
