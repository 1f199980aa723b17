import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { get } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";
import { VENTANA } from "../src/medios/en-directo.ts";
import { IDIOMAS } from "../src/medios/generar.ts";
import { mundoDePrueba, traerJson } from "./ayuda.ts";

const ejecutar = promisify(execFile);

function lineasUri(lista: string): string[] {
  return lista.split("\n").filter((l) => l && !l.startsWith("#"));
}

interface Pista {
  codec_type: string;
  codec_name: string;
  channels?: number;
  tags?: { language?: string; title?: string; handler_name?: string };
}

describe("medios en dos idiomas", () => {
  const mundo = mundoDePrueba();
  let carpeta = "";
  before(() => {
    carpeta = mkdtempSync(join(tmpdir(), "mundo-idiomas-"));
  });
  after(() => rmSync(carpeta, { recursive: true, force: true }));

  const guardar = async (url: string | URL, nombre: string, cabeceras: Record<string, string> = {}): Promise<string> => {
    const r = await fetch(url, { headers: cabeceras });
    assert.ok(r.ok, `${url}: ${r.status}`);
    const ruta = join(carpeta, nombre);
    writeFileSync(ruta, new Uint8Array(await r.arrayBuffer()));
    return ruta;
  };

  const pistas = async (archivo: string): Promise<Pista[]> => {
    const { stdout } = await ejecutar("ffprobe", ["-v", "error", "-show_entries", "stream=codec_type,codec_name,channels:stream_tags=language,title,handler_name", "-of", "json", archivo]);
    return JSON.parse(stdout).streams;
  };

  /** The frequency of an audio track, from the zero crossings of its decoded samples. */
  const frecuencia = async (archivo: string, pista: number): Promise<number> => {
    const { stdout } = await ejecutar(
      "ffmpeg",
      ["-v", "error", "-i", archivo, "-map", `0:a:${pista}`, "-ac", "1", "-ar", "48000", "-f", "s16le", "pipe:1"],
      { encoding: "buffer", maxBuffer: 64 * 1024 * 1024 },
    );
    const muestras = new Int16Array(stdout.buffer, stdout.byteOffset, Math.floor(stdout.length / 2));
    let cruces = 0;
    for (let i = 1; i < muestras.length; i++) if (muestras[i - 1]! < 0 !== muestras[i]! < 0) cruces++;
    return cruces / 2 / (muestras.length / 48000);
  };

  it("el canal HLS en dos idiomas es una maestra con dos pistas de audio y subtítulos WebVTT, cada una en su idioma", async () => {
    const maestra = `${mundo().origen}/live/demo/demo/11.m3u8`;
    const texto = await (await fetch(maestra)).text();
    const medios = texto.split("\n").filter((l) => l.startsWith("#EXT-X-MEDIA:"));
    assert.deepEqual(
      medios.map((l) => [/TYPE=(\w+)/.exec(l)?.[1], /LANGUAGE="(\w+)"/.exec(l)?.[1], /DEFAULT=(\w+)/.exec(l)?.[1]]),
      [
        ["AUDIO", "es", "YES"],
        ["AUDIO", "en", "NO"],
        ["SUBTITLES", "es", "NO"],
      ],
    );
    assert.match(texto, /#EXT-X-STREAM-INF:.*AUDIO="audio".*SUBTITLES="subs"/);

    // Every rendition slides with the same clock: the same window, segment for segment.
    const uris = [...medios.map((l) => /URI="([^"]+)"/.exec(l)![1]!), lineasUri(texto)[0]!];
    const listas = await Promise.all(uris.map(async (u) => (await fetch(new URL(u, maestra))).text()));
    const secuencias = listas.map((l) => Number(/#EXT-X-MEDIA-SEQUENCE:(\d+)/.exec(l)?.[1]));
    assert.ok(secuencias.every((s) => Math.abs(s - secuencias[0]!) <= 1), secuencias.join(","));
    const extinf = listas.map((l) => l.split("\n").filter((x) => x.startsWith("#EXTINF")).join());
    assert.ok(extinf.every((x) => x === extinf[0]), "las pistas anuncian los mismos segmentos que el vídeo");
    for (const l of listas) assert.equal(lineasUri(l).length, VENTANA);

    const [espanol, ingles, subtitulos] = listas;
    const segmento = (lista: string, uri: string) => new URL(lineasUri(lista)[0]!, new URL(uri, maestra));
    const es = await guardar(segmento(espanol!, uris[0]!), "es.ts");
    const en = await guardar(segmento(ingles!, uris[1]!), "en.ts");
    assert.deepEqual(
      (await pistas(es)).map((p) => p.codec_type),
      ["audio"],
      "la pista de audio va sin vídeo",
    );
    assert.ok(Math.abs((await frecuencia(es, 0)) - IDIOMAS.spa) < 15);
    assert.ok(Math.abs((await frecuencia(en, 0)) - IDIOMAS.eng) < 15);

    const vtt = await (await fetch(segmento(subtitulos!, uris[2]!))).text();
    assert.match(vtt, /^WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:\d+,LOCAL:00:00:00\.000\n/);
    assert.match(vtt, /\d\d:\d\d:\d\d\.000 --> \d\d:\d\d:\d\d\.000\nSubtítulo en español \d+/);
  });

  it("las listas y segmentos de las pistas piden credenciales y no sirven nombres ajenos", async () => {
    const base = `${mundo().origen}/live/demo`;
    assert.equal((await fetch(`${base}/mala/11/audio-eng.m3u8`)).status, 401);
    for (const nombre of ["audio-fra.m3u8", "sub-1.ts", "spa-1.vtt", "eng-x.ts", "v-99999999999.ts"]) {
      assert.equal((await fetch(`${base}/demo/11/${nombre}`)).status, 404, nombre);
    }
  });

  it("el canal TS en dos idiomas lleva AAC estéreo en español y AC-3 5.1 en inglés, cada uno con su tono", async () => {
    const trozos: Buffer[] = [];
    await new Promise<void>((resolver, rechazar) => {
      let total = 0;
      const req = get(`${mundo().origen}/live/demo/demo/10.ts`, (res) => {
        assert.equal(res.statusCode, 200);
        res.on("data", (c: Buffer) => {
          trozos.push(c);
          total += c.length;
          if (total > 400_000) {
            req.destroy();
            resolver();
          }
        });
      });
      req.on("error", rechazar);
    });
    const archivo = join(carpeta, "directo.ts");
    writeFileSync(archivo, new Uint8Array(Buffer.concat(trozos)));
    const audio = (await pistas(archivo)).filter((p) => p.codec_type === "audio");
    assert.deepEqual(
      audio.map((p) => [p.codec_name, p.channels, p.tags?.language]),
      [
        ["aac", 2, "spa"],
        ["ac3", 6, "eng"],
      ],
    );
    assert.ok(Math.abs((await frecuencia(archivo, 0)) - IDIOMAS.spa) < 15);
    assert.ok(Math.abs((await frecuencia(archivo, 1)) - IDIOMAS.eng) < 15);
  });

  for (const ext of ["mkv", "mp4"]) {
    it(`la película en dos idiomas (${ext}) tiene dos pistas de audio con idioma y título, y subtítulos en español`, async () => {
      const archivo = await guardar(`${mundo().origen}/movie/demo/demo/1007.${ext}`, `pelicula.${ext}`);
      const todas = await pistas(archivo);
      assert.deepEqual(
        todas.map((p) => [p.codec_type, p.tags?.language]),
        [
          ["video", ext === "mkv" ? undefined : "und"],
          ["audio", "spa"],
          ["audio", "eng"],
          ["subtitle", "spa"],
        ],
      );
      assert.deepEqual(
        todas.filter((p) => p.codec_type === "audio").map((p) => p.tags?.title ?? p.tags?.handler_name),
        ["Español", "English"],
      );
      assert.ok(Math.abs((await frecuencia(archivo, 1)) - IDIOMAS.eng) < 15);
    });
  }

  it("el panel anuncia la película en Matroska y los canales en dos idiomas con su nombre", async () => {
    const api = (accion: string, extra = "") => traerJson(`${mundo().origen}/player_api.php?username=demo&password=demo&action=${accion}${extra}`).then((r) => r.cuerpo);
    const pelicula = (await api("get_vod_streams")).find((p: any) => p.stream_id === 1007);
    assert.equal(pelicula.container_extension, "mkv");
    const canales = await api("get_live_streams");
    assert.deepEqual(
      canales.filter((c: any) => [10, 11].includes(c.stream_id)).map((c: any) => c.name),
      ["Mundo Idiomas TS", "Mundo Idiomas"],
    );
    const m3u = await (await fetch(`${mundo().origen}/get.php?username=demo&password=demo&type=m3u_plus&output=m3u8`)).text();
    assert.match(m3u, /,Mundo Idiomas\n[^\n]*\/live\/demo\/demo\/11\.m3u8\n/);
    assert.match(m3u, /,Mundo Idiomas TS\n[^\n]*\/live\/demo\/demo\/10\.ts\n/);
  });

  it("la serie continua tiene tres temporadas de episodios de 30 s, y su archivo dura eso", async () => {
    const info = (await traerJson(`${mundo().origen}/player_api.php?username=demo&password=demo&action=get_series_info&series_id=1`)).cuerpo;
    assert.deepEqual(Object.keys(info.episodes), ["1", "2", "3"]);
    const episodios = Object.values(info.episodes).flat() as any[];
    assert.equal(episodios.length, 12);
    assert.ok(episodios.every((e) => e.info.duration_secs === 30 && e.info.duration === "00:00:30"));
    const ultimo = info.episodes["3"].find((e: any) => e.episode_num === 4);
    const archivo = await guardar(`${mundo().origen}/series/demo/demo/${ultimo.id}.${ultimo.container_extension}`, "episodio");
    const { stdout } = await ejecutar("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", archivo]);
    assert.ok(Math.abs(Number(stdout) - 30) < 0.5, stdout);
    // The other series keep their minute-long episodes.
    const otra = (await traerJson(`${mundo().origen}/player_api.php?username=demo&password=demo&action=get_series_info&series_id=2`)).cuerpo;
    assert.equal(otra.episodes["1"][0].info.duration_secs, 60);
  });
});
