// @vitest-environment node
import jsQR from "jsqr";
import {
  bitsDeFormato,
  correccionReedSolomon,
  matrizQr,
  matrizQrConMascara,
  penalizacion,
  svgQr,
  type MatrizQr,
} from "./qr";

const ESCALA = 4;
const MARGEN = 4;

/** Draws the modules as a camera would see them: white quiet zone, black squares. */
function leer(m: MatrizQr) {
  const lado = (m.length + 2 * MARGEN) * ESCALA;
  const pixeles = new Uint8ClampedArray(lado * lado * 4).fill(255);
  for (let f = 0; f < m.length; f++) {
    for (let c = 0; c < m.length; c++) {
      if (!m[f][c]) continue;
      for (let y = 0; y < ESCALA; y++) {
        for (let x = 0; x < ESCALA; x++) {
          const i = (((f + MARGEN) * ESCALA + y) * lado + (c + MARGEN) * ESCALA + x) * 4;
          pixeles[i] = pixeles[i + 1] = pixeles[i + 2] = 0;
        }
      }
    }
  }
  return jsQR(pixeles, lado, lado, { inversionAttempts: "dontInvert" });
}

const bytes = (t: string) => [...new TextEncoder().encode(t)];
const texto = (n: number) =>
  Array.from({ length: n }, (_, i) => "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36]).join("");

describe("matrizQr", () => {
  it.each([
    [1, 1],
    [14, 1],
    [15, 2],
    [26, 2],
    [27, 3],
    [42, 3],
    [43, 4],
    [62, 4],
    [63, 5],
    [84, 5],
    [85, 6],
    [106, 6],
  ])("%i bytes give version %i and read back", (n, version) => {
    const t = texto(n);
    const m = matrizQr(t);
    expect(m).toHaveLength(17 + 4 * version);
    m.forEach((fila) => expect(fila).toHaveLength(m.length));
    const leido = leer(m);
    expect(leido?.version).toBe(version);
    expect(leido?.data).toBe(t);
  });

  it.each([
    ["ñ".repeat(7), 1], // 14 bytes in UTF-8
    ["ñ".repeat(8), 2], // 16 bytes
    ["Canal 1 · Fútbol €", 2],
    ["🎬".repeat(26), 6], // 104 bytes
    ["https://lumo.example/gestionar-lista.html#d=ABCD-EFGH&c=JKMN-PQRS", 5],
  ])("counts %j in UTF-8 bytes and reads back", (t, version) => {
    const leido = leer(matrizQr(t));
    expect(leido?.version).toBe(version);
    expect(leido?.binaryData).toEqual(bytes(t));
    expect(leido?.data).toBe(t);
  });

  it.each(["a".repeat(107), "ñ".repeat(54), "€".repeat(36)])("refuses more than 106 bytes", (t) => {
    expect(() => matrizQr(t)).toThrow("El texto no cabe en un código QR de esta clase.");
    expect(() => svgQr(t, 128)).toThrow("El texto no cabe en un código QR de esta clase.");
  });

  // Every mask must read, not only the one the penalty happens to choose for a text.
  it.each([0, 1, 2, 3, 4, 5, 6, 7])("mask %i reads back in every version", (mascara) => {
    for (const n of [10, 20, 40, 60, 80, 100]) {
      const t = texto(n) + "·";
      expect(leer(matrizQrConMascara(t, mascara))?.data).toBe(t);
    }
  });

  it("draws the same symbol for the same text", () => {
    expect(matrizQr("LUMO-2345")).toEqual(matrizQr("LUMO-2345"));
  });
});

describe("pieces against the standard's own figures", () => {
  // Level M format strings of the standard's format-information table, masks 0 to 7.
  it.each([
    [0, "101010000010010"],
    [1, "101000100100101"],
    [2, "101111001111100"],
    [3, "101101101001011"],
    [4, "100010111111001"],
    [5, "100000011001110"],
    [6, "100111110010111"],
    [7, "100101010100000"],
  ])("format information of mask %i", (mascara, bits) => {
    expect(bitsDeFormato(mascara).toString(2).padStart(15, "0")).toBe(bits);
  });

  it("error correction of the standard's 1-M worked example", () => {
    const datos = [
      0x10, 0x20, 0x0c, 0x56, 0x61, 0x80, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec,
      0x11,
    ];
    expect([...correccionReedSolomon(datos, 10)]).toEqual([
      0xa5, 0x24, 0xd4, 0xc1, 0xed, 0x36, 0xc7, 0x87, 0x2c, 0x55,
    ]);
  });
});

describe("penalizacion", () => {
  // A checkerboard scores 0 on every rule; one row replaced by a finder-like pattern.
  const tablero = (fila5: string | null): MatrizQr =>
    Array.from({ length: 11 }, (_, f) =>
      Array.from({ length: 11 }, (_, c) =>
        f === 5 && fila5 ? fila5[c] === "1" : (f + c) % 2 === 0,
      ),
    );

  it.each([
    [null, 0],
    ["10111010101", 40], // at the left edge: the outside counts as light
    ["10101011101", 40], // at the right edge
    ["00001011101", 40], // light on both sides counts once
  ])("row %s scores %i", (fila, puntos) => {
    expect(penalizacion(tablero(fila))).toBe(puntos);
  });
});

describe("svgQr", () => {
  it("draws one unit square per dark module inside a 4-module quiet zone", () => {
    const t = "ABCD-EFGH";
    const m = matrizQr(t);
    const svg = svgQr(t, 128);
    const w = m.length + 8;
    expect(svg).toMatch(/^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" /);
    expect(svg).toContain(`viewBox="0 0 ${w} ${w}"`);
    expect(svg).toContain('width="128" height="128"');
    expect(svg).toContain('shape-rendering="crispEdges" role="img" aria-label="Código QR"');
    expect(svg).toContain(`<rect width="${w}" height="${w}" fill="#ffffff"/>`);

    const d = /<path fill="#000000" d="([^"]*)"\/>/.exec(svg)?.[1] ?? "";
    const dibujados = new Set(
      [...d.matchAll(/M(\d+) (\d+)h1v1h-1z/g)].map(([, x, y]) => `${+y - 4},${+x - 4}`),
    );
    const oscuros = new Set<string>();
    m.forEach((fila, f) => fila.forEach((o, c) => o && oscuros.add(`${f},${c}`)));
    expect(dibujados).toEqual(oscuros);
    expect(d.replace(/M\d+ \d+h1v1h-1z/g, "")).toBe("");
  });

  it("is 232 pixels unless told otherwise", () => {
    expect(svgQr("x")).toContain('width="232" height="232"');
  });
});
