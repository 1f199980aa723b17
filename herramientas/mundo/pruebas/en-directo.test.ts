import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { get } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { describe, it } from "node:test";
import { setTimeout as dormir } from "node:timers/promises";
import { listaEnDirecto, VENTANA } from "../src/medios/en-directo.ts";
import type { Fuente } from "../src/medios/generar.ts";
import { mundoDePrueba } from "./ayuda.ts";

function secuencia(lista: string): number {
  return Number(/#EXT-X-MEDIA-SEQUENCE:(\d+)/.exec(lista)?.[1]);
}

function segmentos(lista: string): string[] {
  return lista.split("\n").filter((l) => l && !l.startsWith("#"));
}

describe("lista HLS en directo", () => {
  const fuente: Fuente = {
    nombre: "h264",
    bucleTs: "",
    segmentos: Array.from({ length: 4 }, (_, i) => ({ ruta: `${i}.ts`, duracion: 2 })),
  };

  it("marca una discontinuidad en cada vuelta del bucle y cuenta las que ya salieron", () => {
    // At 2 s a segment, t = 22 s puts segments 5..10 in the window; 8 restarts the 4-segment loop.
    const lista = listaEnDirecto(fuente, 22_000, (s) => `${s}.ts`);
    assert.equal(secuencia(lista), 11 - VENTANA);
    const lineas = lista.trim().split("\n");
    const i8 = lineas.indexOf("8.ts");
    assert.equal(lineas[i8 - 2], "#EXT-X-DISCONTINUITY");
    assert.equal(lista.match(/#EXT-X-DISCONTINUITY\n/g)?.length, 1);
    // Segments 0 and 4 carried tags before the window began.
    assert.match(lista, /#EXT-X-DISCONTINUITY-SEQUENCE:2\n/);
  });

  const mundo = mundoDePrueba();

  it("se desliza con el reloj y sirve sus segmentos como MPEG-TS", async () => {
    const url = `${mundo().origen}/live/demo/demo/1.m3u8`;
    const primera = await (await fetch(url)).text();
    assert.equal(segmentos(primera).length, VENTANA);
    await dormir(2600);
    const segunda = await (await fetch(url)).text();
    assert.ok(secuencia(segunda) > secuencia(primera), `${secuencia(segunda)} no avanzó`);
    const ultimo = new URL(segmentos(segunda).at(-1)!, url);
    const r = await fetch(ultimo);
    assert.equal(r.status, 200);
    assert.equal(new Uint8Array(await r.arrayBuffer())[0], 0x47, "byte de sincronía de MPEG-TS");
    const futuro = new URL(`1/${secuencia(segunda) + VENTANA + 5}.ts`, url);
    assert.equal((await fetch(futuro)).status, 404, "un segmento que aún no existe");
  });

  it("el canal redirigido vive en el segundo puerto con segmentos relativos", async () => {
    const r = await fetch(`${mundo().origen}/live/demo/demo/3.m3u8`);
    assert.ok(r.url.startsWith(mundo().origenSecundario), r.url);
    const lista = await r.text();
    const seg = await fetch(new URL(segmentos(lista)[0]!, r.url));
    assert.equal(seg.status, 200);
  });

  it("el canal MPEG-TS continuo llega a ritmo de tiempo real, no de golpe", async () => {
    const recibidos = await new Promise<Buffer[]>((resolver, rechazar) => {
      const trozos: Buffer[] = [];
      const req = get(`${mundo().origen}/live/demo/demo/2.ts`, (res) => {
        assert.equal(res.statusCode, 200);
        res.on("data", (c: Buffer) => trozos.push(c));
        setTimeout(() => {
          req.destroy();
          resolver(trozos);
        }, 3000);
      });
      req.on("error", rechazar);
    });
    const total = Buffer.concat(recibidos);
    assert.equal(total[0], 0x47);
    // ~700 kb/s of video and ~100 kb/s of audio: 3 s is about 300 kB; the whole 12 s loop is
    // over 1 MB, so a server that sends the file at once fails this.
    assert.ok(total.length > 50_000 && total.length < 700_000, `${total.length} bytes en 3 s`);
  });

  it("el canal MPEG-2 de /formatos/ lleva vídeo MPEG-2 y sonido MP2 en sus segmentos", async () => {
    const url = `${mundo().origen}/formatos/mpeg2/index.m3u8`;
    const lista = await (await fetch(url)).text();
    assert.equal(segmentos(lista).length, VENTANA);
    const seg = await fetch(new URL(segmentos(lista)[0]!, url));
    assert.equal(seg.status, 200);
    const carpeta = mkdtempSync(join(tmpdir(), "mundo-mpeg2-"));
    try {
      const archivo = join(carpeta, "s.ts");
      writeFileSync(archivo, new Uint8Array(await seg.arrayBuffer()));
      const { stdout } = await promisify(execFile)("ffprobe", ["-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", archivo]);
      // Streams are listed once and again under their program.
      assert.deepEqual([...new Set(stdout.split(/[\s,]+/).filter(Boolean))].sort(), ["mp2", "mpeg2video"]);
    } finally {
      rmSync(carpeta, { recursive: true, force: true });
    }
  });
});
