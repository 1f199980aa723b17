import { describe, expect, it } from "vitest";
import { tiposDeFlujoPmt, tiposDelRegistroMpegts, videoNoAdmitido } from "./inspeccion";

const PID_PMT = 0x1000;

/** MPEG-TS packets carrying `seccion` on `pid`, split as needed, padded with 0xff. */
function paquetes(pid: number, seccion: number[], adaptacion = 0): number[] {
  const salida: number[] = [];
  let resto = [0, ...seccion]; // pointer field first
  let primero = true;
  while (resto.length) {
    const cabeza = [0x47, (primero ? 0x40 : 0) | (pid >> 8), pid & 0xff, adaptacion ? 0x30 : 0x10];
    if (adaptacion) cabeza.push(adaptacion - 1, ...new Array<number>(adaptacion - 1).fill(0xff));
    const sitio = 188 - cabeza.length;
    const carga = resto.slice(0, sitio);
    resto = resto.slice(sitio);
    salida.push(...cabeza, ...carga, ...new Array<number>(sitio - carga.length).fill(0xff));
    primero = false;
  }
  return salida;
}

function pat(): number[] {
  return [
    0x00,
    0xb0,
    13,
    0x00,
    0x01,
    0xc1,
    0x00,
    0x00,
    0x00,
    0x01,
    0xe0 | (PID_PMT >> 8),
    PID_PMT & 0xff,
    1,
    2,
    3,
    4,
  ];
}

/** A program map table with one elementary stream per type, each with `descriptor` bytes. */
function pmt(tipos: number[], descriptor = 0): number[] {
  const flujos = tipos.flatMap((t, i) => [
    t,
    0xe1,
    i,
    0xf0,
    descriptor,
    ...new Array<number>(descriptor).fill(0x0a),
  ]);
  const largo = 9 + flujos.length + 4;
  return [
    0x02,
    0xb0 | (largo >> 8),
    largo & 0xff,
    0x00,
    0x01,
    0xc1,
    0x00,
    0x00,
    0xe1,
    0x00,
    0xf0,
    0x00,
    ...flujos,
    9,
    9,
    9,
    9,
  ];
}

const flujo = (...partes: number[][]) => new Uint8Array(partes.flat());

describe("tabla de programa de un MPEG-TS", () => {
  it.each([
    ["vídeo MPEG-2 con sonido MP2", [0x02, 0x03], true],
    ["vídeo MPEG-1 con sonido MP2", [0x01, 0x04], true],
    ["VC-1 con AC-3", [0xea, 0x81], true],
    ["H.264 con AAC", [0x1b, 0x0f], false],
    ["HEVC con AAC", [0x24, 0x0f], false],
    ["una radio: solo sonido", [0x03], false],
    ["MPEG-2 junto a un H.264 que sí se ve", [0x02, 0x1b, 0x0f], false],
  ])("%s", (_n, tipos, noAdmitido) => {
    const leidos = tiposDeFlujoPmt(flujo(paquetes(0, pat()), paquetes(PID_PMT, pmt(tipos))));
    expect(leidos).toEqual(tipos);
    expect(videoNoAdmitido(leidos!)).toBe(noAdmitido);
  });

  it.each([
    [
      "con bytes sueltos antes del primer paquete",
      flujo([1, 2, 3], paquetes(0, pat()), paquetes(PID_PMT, pmt([2, 3]))),
    ],
    [
      "con un campo de adaptación en el paquete de la tabla",
      flujo(paquetes(0, pat()), paquetes(PID_PMT, pmt([2, 3]), 8)),
    ],
    [
      "con la tabla repartida en dos paquetes",
      flujo(paquetes(0, pat()), paquetes(PID_PMT, pmt([2, 3], 120))),
    ],
    [
      "con paquetes de otros flujos entre medias",
      flujo(paquetes(0, pat()), paquetes(0x100, [7, 7, 7]), paquetes(PID_PMT, pmt([2, 3]))),
    ],
  ])("lee la tabla %s", (_n, datos) => {
    expect(tiposDeFlujoPmt(datos)).toEqual([2, 3]);
  });

  it.each([
    ["sin tabla de programa todavía", flujo(paquetes(0, pat()))],
    [
      "con la tabla cortada",
      flujo(paquetes(0, pat()), paquetes(PID_PMT, pmt([2, 3], 120)).slice(0, 188)),
    ],
    ["sin la tabla de asociación que la señala", flujo(paquetes(PID_PMT, pmt([2, 3])))],
    ["que no es MPEG-TS", new Uint8Array(2000).map((_, i) => (i * 31) & 0xff)],
    ["que pierde la sincronía", flujo(paquetes(0, pat()), [0, 0], paquetes(PID_PMT, pmt([2, 3])))],
    ["vacío", new Uint8Array(0)],
  ])("no da nada %s", (_n, datos) => {
    expect(tiposDeFlujoPmt(datos)).toBeNull();
  });
});

describe("la tabla tal como la anota mpegts.js", () => {
  it.each([
    [
      '[TSDemuxer] > Parsed first PMT: {"program_number":1,"pid_stream_type":{"256":2,"257":3},"common_pids":{"mp3":257}}',
      [2, 3],
    ],
    ['[TSDemuxer] > Parsed first PMT: {"pid_stream_type":{"256":27,"257":15}}', [27, 15]],
    ['[TSDemuxer] > Parsed first PAT: {"version_number":0}', null],
    ["[TSDemuxer] > Parsed first PMT: {roto", null],
    ['[TSDemuxer] > Parsed first PMT: {"pid_stream_type":null}', null],
    ["[IOController] > Loader has completed loading", null],
  ])("%s", (linea, tipos) => {
    expect(tiposDelRegistroMpegts(linea)).toEqual(tipos);
  });
});
