import { execFile } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

const ejecutar = promisify(execFile);

/** A looped live source: its codecs, one MPEG-TS loop file and the same loop cut into HLS segments. */
export type NombreFuente = "h264" | "ac3" | "hevc" | "mpeg2" | "idiomas" | "idiomas-ts";

export interface Fuente {
  nombre: NombreFuente;
  bucleTs: string;
  segmentos: { ruta: string; duracion: number }[];
}

/** Languages of the multi-language media, with the tone each one plays. */
export const IDIOMAS = { spa: 600, eng: 1000 } as const;
export type Idioma = keyof typeof IDIOMAS;

/**
 * The "idiomas" loop cut into separate HLS renditions: video alone, one audio-only rendition
 * per language and WebVTT subtitles, each segment of one aligned with the same of the others.
 */
export interface Renditions {
  video: Fuente;
  audio: Record<Idioma, Fuente>;
  subtitulos: Fuente;
}

export interface Medios {
  carpeta: string;
  fuentes: Record<NombreFuente, Fuente>;
  renditions: Renditions;
  peliculaMp4: string;
  peliculaMkv: string;
  /** The film with a Spanish and an English sound track and Spanish subtitles. */
  idiomasMp4: string;
  idiomasMkv: string;
  /** A shorter cut of the film for episodes, so that their last seconds come soon. */
  episodioMp4: string;
  episodioMkv: string;
  /** The film remuxed to MPEG-TS: what catch-up addresses answer. */
  diferidoTs: string;
}

const TAMANO = "480x270";
const SEGUNDOS_BUCLE = 12;
const SEGUNDOS_SEGMENTO = 2;
const SEGUNDOS_PELICULA = 60;
export const SEGUNDOS_EPISODIO = 30;
const FPS = 25;

// Keyframes exactly every segment, so every HLS segment starts with one.
const GOP = ["-g", String(FPS * SEGUNDOS_SEGMENTO), "-keyint_min", String(FPS * SEGUNDOS_SEGMENTO), "-sc_threshold", "0"];
const AUDIO_AAC = ["-c:a", "aac", "-b:a", "96k", "-ac", "2", "-ar", "48000"];
const H264_BASE = ["-c:v", "libx264", "-preset", "ultrafast", "-profile:v", "baseline", "-pix_fmt", "yuv420p"];
const H264 = [...H264_BASE, "-b:v", "700k", ...GOP];

function lavfi(video: string, audio: string, segundos: number): string[] {
  return [
    "-f", "lavfi", "-i", `${video}=size=${TAMANO}:rate=${FPS}`,
    "-f", "lavfi", "-i", `${audio}:sample_rate=48000`,
    "-t", String(segundos), "-map", "0:v", "-map", "1:a",
  ];
}

/** Continuous tones (no beeps) so that a test can tell the language heard by its frequency. */
const tono = (idioma: Idioma) => `sine=frequency=${IDIOMAS[idioma]}:sample_rate=48000`;
const IDIOMAS_METADATOS = [
  "-metadata:s:a:0", "language=spa", "-metadata:s:a:0", "title=Español",
  "-metadata:s:a:1", "language=eng", "-metadata:s:a:1", "title=English",
];

function lavfiIdiomas(video: string): string[] {
  return [
    "-f", "lavfi", "-i", `${video}=size=${TAMANO}:rate=${FPS}`,
    "-f", "lavfi", "-i", tono("spa"),
    "-f", "lavfi", "-i", tono("eng"),
    "-t", String(SEGUNDOS_BUCLE), "-map", "0:v", "-map", "1:a", "-map", "2:a", ...H264,
  ];
}

const RECETAS_IDIOMAS = {
  // Two AAC tracks: the source of the HLS renditions (and of the channel's plain TS).
  idiomas: [...lavfiIdiomas("rgbtestsrc"), "-c:a", "aac", "-b:a", "96k", "-ac", "2", "-ar", "48000", ...IDIOMAS_METADATOS],
  // As a broadcaster sends a dubbed film: the original stereo and a second language in AC-3 5.1.
  "idiomas-ts": [
    ...lavfiIdiomas("pal75bars"),
    "-c:a:0", "aac", "-b:a:0", "96k", "-ac:a:0", "2",
    "-c:a:1", "ac3", "-b:a:1", "384k", "-ac:a:1", "6", "-ar", "48000",
    ...IDIOMAS_METADATOS,
  ],
};

/** One cue a second, numbered, so a test can tell which part of the film a cue belongs to. */
function srtIdiomas(segundos: number): string {
  const t = (s: number) => `00:${String(Math.floor(s / 60)).padStart(2, "0")}:${String(s % 60).padStart(2, "0")},000`;
  const bloques: string[] = [];
  for (let s = 0; s < segundos; s++) bloques.push(`${s + 1}\n${t(s)} --> ${t(s + 1)}\nSubtítulo en español ${s}\n`);
  return bloques.join("\n");
}

const RECETAS_FUENTES: Record<NombreFuente, string[]> = {
  ...RECETAS_IDIOMAS,
  h264: [...lavfi("testsrc2", "sine=frequency=440:beep_factor=4", SEGUNDOS_BUCLE), ...H264, ...AUDIO_AAC],
  ac3: [
    ...lavfi("smptehdbars", "sine=frequency=660:beep_factor=2", SEGUNDOS_BUCLE),
    ...H264,
    "-c:a", "ac3", "-b:a", "192k", "-ac", "2", "-ar", "48000",
  ],
  hevc: [
    ...lavfi("smptebars", "sine=frequency=330:beep_factor=3", SEGUNDOS_BUCLE),
    "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-b:v", "500k",
    // No B-frames and closed GOPs with the parameter sets at every keyframe, as broadcasters
    // send HEVC: WebKit's MSE path stalled now and then on x265's open GOPs with B-frames.
    "-x265-params",
    `log-level=error:keyint=${FPS * SEGUNDOS_SEGMENTO}:min-keyint=${FPS * SEGUNDOS_SEGMENTO}:scenecut=0:bframes=0:open-gop=0:repeat-headers=1`,
    ...AUDIO_AAC,
  ],
  // MPEG-2 video with MPEG-1 Layer II sound, as many SD broadcast channels are still relayed:
  // neither live engine of the page can demultiplex that video.
  mpeg2: [
    ...lavfi("testsrc", "sine=frequency=550:beep_factor=2", SEGUNDOS_BUCLE),
    "-c:v", "mpeg2video", "-b:v", "1200k", "-pix_fmt", "yuv420p", ...GOP,
    "-c:a", "mp2", "-b:a", "128k", "-ac", "2", "-ar", "48000",
  ],
};

const RECETA_PELICULA = [
  ...lavfi("testsrc", "sine=frequency=523:beep_factor=2", SEGUNDOS_PELICULA),
  ...H264_BASE,
  "-b:v", "500k", "-g", String(FPS * 2),
  ...AUDIO_AAC,
  "-movflags", "+faststart",
];

async function ffmpeg(args: string[]): Promise<void> {
  await ejecutar("ffmpeg", ["-hide_banner", "-loglevel", "error", "-nostdin", "-y", ...args], {
    maxBuffer: 16 * 1024 * 1024,
  });
}

async function generarFuente(carpeta: string, nombre: NombreFuente): Promise<void> {
  const bucle = join(carpeta, `vivo-${nombre}.ts`);
  await ffmpeg([...RECETAS_FUENTES[nombre], "-f", "mpegts", bucle]);
  const dirHls = join(carpeta, `hls-${nombre}`);
  mkdirSync(dirHls);
  await ffmpeg([
    // Every stream: the two-language sources keep both sound tracks in their segments.
    "-i", bucle, "-map", "0", "-c", "copy", "-f", "hls", "-hls_time", String(SEGUNDOS_SEGMENTO), "-hls_list_size", "0",
    "-hls_segment_filename", join(dirHls, "%d.ts"), join(dirHls, "lista.m3u8"),
  ]);
}

async function generarPelicula(carpeta: string): Promise<void> {
  const mp4 = join(carpeta, "pelicula.mp4");
  await ffmpeg([...RECETA_PELICULA, mp4]);
  await ffmpeg(["-i", mp4, "-c", "copy", join(carpeta, "pelicula.mkv")]);
  await ffmpeg(["-i", mp4, "-c", "copy", "-f", "mpegts", join(carpeta, "diferido.ts")]);
}

async function generarRenditions(carpeta: string): Promise<void> {
  const dir = join(carpeta, "renditions");
  mkdirSync(dir);
  const hls = (mapa: string, nombre: string) => [
    "-map", mapa, "-c", "copy", "-f", "hls", "-hls_time", String(SEGUNDOS_SEGMENTO), "-hls_list_size", "0",
    "-hls_segment_filename", join(dir, `${nombre}-%d.ts`), join(dir, `${nombre}.m3u8`),
  ];
  await ffmpeg(["-i", join(carpeta, "vivo-idiomas.ts"), ...hls("0:v", "video"), ...hls("0:a:0", "spa"), ...hls("0:a:1", "eng")]);
  // WebVTT segments that share the video's clock: the timestamp map ties their zero to the
  // loop's first video timestamp, so a cue at second s of the loop shows with frame s × 25.
  const { stdout } = await ejecutar("ffprobe", [
    "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=start_pts", "-of", "csv=p=0", join(carpeta, "vivo-idiomas.ts"),
  ]);
  const pts = Number.parseInt(stdout.trim(), 10);
  const segmentos = leerSegmentos(dir, "video.m3u8");
  let desde = 0;
  const t = (s: number) => `00:00:${s.toFixed(3).padStart(6, "0")}`;
  const lineas = ["#EXTM3U", "#EXT-X-VERSION:3", `#EXT-X-TARGETDURATION:${SEGUNDOS_SEGMENTO}`, "#EXT-X-PLAYLIST-TYPE:VOD"];
  segmentos.forEach((seg, k) => {
    const cues: string[] = [];
    for (let s = Math.ceil(desde); s < desde + seg.duracion - 0.01; s++) cues.push(`${t(s)} --> ${t(s + 1)}\nSubtítulo en español ${s}\n`);
    writeFileSync(join(dir, `sub-${k}.vtt`), `WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:${pts},LOCAL:00:00:00.000\n\n${cues.join("\n")}`);
    lineas.push(`#EXTINF:${seg.duracion.toFixed(6)},`, `sub-${k}.vtt`);
    desde += seg.duracion;
  });
  writeFileSync(join(dir, "sub.m3u8"), lineas.join("\n") + "\n#EXT-X-ENDLIST\n");
}

async function generarPeliculaIdiomas(carpeta: string): Promise<void> {
  const srt = join(carpeta, "idiomas.srt");
  writeFileSync(srt, srtIdiomas(SEGUNDOS_PELICULA));
  const mkv = join(carpeta, "idiomas.mkv");
  await ffmpeg([
    "-i", join(carpeta, "pelicula.mp4"), "-f", "lavfi", "-i", tono("spa"), "-f", "lavfi", "-i", tono("eng"), "-i", srt,
    "-t", String(SEGUNDOS_PELICULA), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
    "-c:v", "copy", ...AUDIO_AAC, "-c:s", "srt", ...IDIOMAS_METADATOS,
    "-metadata:s:s:0", "language=spa", "-metadata:s:s:0", "title=Español", mkv,
  ]);
  // MP4 keeps a track's name in its handler, not in a title.
  await ffmpeg([
    "-i", mkv, "-map", "0", "-c", "copy", "-c:s", "mov_text",
    "-metadata:s:a:0", "handler_name=Español", "-metadata:s:a:1", "handler_name=English", "-metadata:s:s:0", "handler_name=Español",
    "-movflags", "+faststart", join(carpeta, "idiomas.mp4"),
  ]);
  const episodio = join(carpeta, "episodio.mp4");
  await ffmpeg(["-i", join(carpeta, "pelicula.mp4"), "-t", String(SEGUNDOS_EPISODIO), "-c", "copy", "-movflags", "+faststart", episodio]);
  await ffmpeg(["-i", episodio, "-c", "copy", join(carpeta, "episodio.mkv")]);
}

function leerSegmentos(dirHls: string, lista = "lista.m3u8"): { ruta: string; duracion: number }[] {
  const lineas = readFileSync(join(dirHls, lista), "utf8").split("\n");
  const segmentos: { ruta: string; duracion: number }[] = [];
  let duracion = SEGUNDOS_SEGMENTO;
  for (const l of lineas) {
    if (l.startsWith("#EXTINF:")) duracion = Number.parseFloat(l.slice(8));
    else if (l.endsWith(".ts") || l.endsWith(".vtt")) segmentos.push({ ruta: join(dirHls, l.trim()), duracion });
  }
  return segmentos;
}

function describir(carpeta: string): Medios {
  const fuente = (nombre: NombreFuente): Fuente => ({
    nombre,
    bucleTs: join(carpeta, `vivo-${nombre}.ts`),
    segmentos: leerSegmentos(join(carpeta, `hls-${nombre}`)),
  });
  // The live clock turns a segment's nominal length into a sequence number, so every rendition
  // must count in the video's segments: AAC frames do not fall on the 2 s marks (segments of
  // 2.005 and 1.984 s, and a last one of 20 ms past the loop's end), which would drift the
  // audio's sequence numbers days away from the video's. The audio keeps its own timestamps;
  // only the announced lengths follow the video, a few milliseconds off at most.
  const video = leerSegmentos(join(carpeta, "renditions"), "video.m3u8");
  const rendition = (nombre: string): Fuente => ({
    nombre: "idiomas",
    bucleTs: join(carpeta, "vivo-idiomas.ts"),
    segmentos: leerSegmentos(join(carpeta, "renditions"), `${nombre}.m3u8`)
      .slice(0, video.length)
      .map((s, k) => ({ ruta: s.ruta, duracion: video[k]!.duracion })),
  });
  return {
    carpeta,
    fuentes: {
      h264: fuente("h264"),
      ac3: fuente("ac3"),
      hevc: fuente("hevc"),
      mpeg2: fuente("mpeg2"),
      idiomas: fuente("idiomas"),
      "idiomas-ts": fuente("idiomas-ts"),
    },
    renditions: {
      video: rendition("video"),
      audio: { spa: rendition("spa"), eng: rendition("eng") },
      subtitulos: rendition("sub"),
    },
    idiomasMp4: join(carpeta, "idiomas.mp4"),
    idiomasMkv: join(carpeta, "idiomas.mkv"),
    episodioMp4: join(carpeta, "episodio.mp4"),
    episodioMkv: join(carpeta, "episodio.mkv"),
    peliculaMp4: join(carpeta, "pelicula.mp4"),
    peliculaMkv: join(carpeta, "pelicula.mkv"),
    diferidoTs: join(carpeta, "diferido.ts"),
  };
}

/**
 * Makes the media once and keeps it in `cache` under a name derived from the recipes and the
 * ffmpeg version, so a change of either makes it again. Several worlds starting at once each
 * build in a private folder and the first rename wins.
 */
export async function prepararMedios(cache: string, avisar: (m: string) => void = () => {}): Promise<Medios> {
  const { stdout } = await ejecutar("ffmpeg", ["-hide_banner", "-version"]);
  const huella = createHash("sha256")
    .update(
      JSON.stringify([RECETAS_FUENTES, RECETA_PELICULA, SEGUNDOS_SEGMENTO, srtIdiomas(SEGUNDOS_PELICULA), SEGUNDOS_EPISODIO, generarRenditions.toString(), generarPeliculaIdiomas.toString(), stdout.split("\n")[0]]),
    )
    .digest("hex")
    .slice(0, 16);
  const final = join(cache, `medios-${huella}`);
  if (existsSync(join(final, "listo"))) return describir(final);

  mkdirSync(cache, { recursive: true });
  for (const viejo of readdirSync(cache)) {
    const ruta = join(cache, viejo);
    // Media of older recipes, and builds left behind by a world stopped half-way.
    const abandonada = viejo.startsWith("tmp-") && Date.now() - statSync(ruta).mtimeMs > 10 * 60_000;
    if ((viejo.startsWith("medios-") && viejo !== `medios-${huella}`) || abandonada) rmSync(ruta, { recursive: true, force: true });
  }
  avisar("mundo: generando medios con ffmpeg (solo la primera vez)…");
  const temporal = join(cache, `tmp-${process.pid}-${randomBytes(4).toString("hex")}`);
  mkdirSync(temporal);
  try {
    await Promise.all([
      generarFuente(temporal, "h264")
        .then(() => generarFuente(temporal, "ac3"))
        .then(() => generarFuente(temporal, "mpeg2")),
      generarFuente(temporal, "hevc")
        .then(() => generarPelicula(temporal))
        .then(() => generarPeliculaIdiomas(temporal)),
      generarFuente(temporal, "idiomas")
        .then(() => generarRenditions(temporal))
        .then(() => generarFuente(temporal, "idiomas-ts")),
    ]);
    writeFileSync(join(temporal, "listo"), new Date().toISOString());
    try {
      renameSync(temporal, final);
    } catch (e) {
      if (!existsSync(join(final, "listo"))) throw e;
    }
  } finally {
    rmSync(temporal, { recursive: true, force: true });
  }
  return describir(final);
}
