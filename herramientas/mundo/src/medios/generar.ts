import { execFile } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

const ejecutar = promisify(execFile);

/** A looped live source: its codecs, one MPEG-TS loop file and the same loop cut into HLS segments. */
export type NombreFuente = "h264" | "ac3" | "hevc" | "mpeg2";

export interface Fuente {
  nombre: NombreFuente;
  bucleTs: string;
  segmentos: { ruta: string; duracion: number }[];
}

export interface Medios {
  carpeta: string;
  fuentes: Record<NombreFuente, Fuente>;
  peliculaMp4: string;
  peliculaMkv: string;
  /** The film remuxed to MPEG-TS: what catch-up addresses answer. */
  diferidoTs: string;
}

const TAMANO = "480x270";
const SEGUNDOS_BUCLE = 12;
const SEGUNDOS_SEGMENTO = 2;
const SEGUNDOS_PELICULA = 60;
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

const RECETAS_FUENTES: Record<NombreFuente, string[]> = {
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
    "-i", bucle, "-c", "copy", "-f", "hls", "-hls_time", String(SEGUNDOS_SEGMENTO), "-hls_list_size", "0",
    "-hls_segment_filename", join(dirHls, "%d.ts"), join(dirHls, "lista.m3u8"),
  ]);
}

async function generarPelicula(carpeta: string): Promise<void> {
  const mp4 = join(carpeta, "pelicula.mp4");
  await ffmpeg([...RECETA_PELICULA, mp4]);
  await ffmpeg(["-i", mp4, "-c", "copy", join(carpeta, "pelicula.mkv")]);
  await ffmpeg(["-i", mp4, "-c", "copy", "-f", "mpegts", join(carpeta, "diferido.ts")]);
}

function leerSegmentos(dirHls: string): { ruta: string; duracion: number }[] {
  const lineas = readFileSync(join(dirHls, "lista.m3u8"), "utf8").split("\n");
  const segmentos: { ruta: string; duracion: number }[] = [];
  let duracion = SEGUNDOS_SEGMENTO;
  for (const l of lineas) {
    if (l.startsWith("#EXTINF:")) duracion = Number.parseFloat(l.slice(8));
    else if (l.endsWith(".ts")) segmentos.push({ ruta: join(dirHls, l.trim()), duracion });
  }
  return segmentos;
}

function describir(carpeta: string): Medios {
  const fuente = (nombre: NombreFuente): Fuente => ({
    nombre,
    bucleTs: join(carpeta, `vivo-${nombre}.ts`),
    segmentos: leerSegmentos(join(carpeta, `hls-${nombre}`)),
  });
  return {
    carpeta,
    fuentes: { h264: fuente("h264"), ac3: fuente("ac3"), hevc: fuente("hevc"), mpeg2: fuente("mpeg2") },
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
    .update(JSON.stringify([RECETAS_FUENTES, RECETA_PELICULA, SEGUNDOS_SEGMENTO, stdout.split("\n")[0]]))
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
      generarFuente(temporal, "hevc").then(() => generarPelicula(temporal)),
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
