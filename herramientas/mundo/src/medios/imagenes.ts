import { deflateSync } from "node:zlib";

const TABLA_CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(b: Buffer): number {
  let c = 0xffffffff;
  for (const x of b) c = TABLA_CRC[(c ^ x) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function bloque(tipo: string, datos: Buffer): Buffer {
  const largo = Buffer.alloc(4);
  largo.writeUInt32BE(datos.length);
  const cuerpo = Buffer.concat([Buffer.from(tipo, "ascii"), datos]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(cuerpo));
  return Buffer.concat([largo, cuerpo, crc]);
}

function hsl(h: number, s: number, l: number): [number, number, number] {
  const f = (n: number) => {
    const k = (n + h / 30) % 12;
    const a = s * Math.min(l, 1 - l);
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

function semilla(texto: string): number {
  let h = 2166136261;
  for (const c of texto) h = Math.imul(h ^ c.charCodeAt(0), 16777619) >>> 0;
  return h;
}

/**
 * A small RGB PNG that differs by `clave`: a vertical gradient of one hue with a lighter
 * band and a few diagonal stripes, enough to tell posters apart at a glance.
 */
export function imagenPng(clave: string, ancho: number, alto: number): Buffer {
  const s = semilla(clave);
  const tono = s % 360;
  const franja = (s >>> 9) % 3;
  const filas: Buffer[] = [];
  for (let y = 0; y < alto; y++) {
    const fila = Buffer.alloc(1 + ancho * 3);
    const banda = y > alto * 0.62 && y < alto * 0.8;
    for (let x = 0; x < ancho; x++) {
      const raya = franja > 0 && ((x + y) >> (3 + franja)) % 4 === 0;
      const luz = banda ? 0.78 : 0.22 + 0.3 * (y / alto) + (raya ? 0.08 : 0);
      const [r, g, b] = hsl(tono, banda ? 0.25 : 0.6, luz);
      fila[1 + x * 3] = r;
      fila[2 + x * 3] = g;
      fila[3 + x * 3] = b;
    }
    filas.push(fila);
  }
  const cabecera = Buffer.alloc(13);
  cabecera.writeUInt32BE(ancho, 0);
  cabecera.writeUInt32BE(alto, 4);
  cabecera[8] = 8; // bits per channel
  cabecera[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    bloque("IHDR", cabecera),
    bloque("IDAT", deflateSync(Buffer.concat(filas))),
    bloque("IEND", Buffer.alloc(0)),
  ]);
}

const cache = new Map<string, Buffer>();

export function imagenCacheada(clave: string, ancho: number, alto: number): Buffer {
  const k = `${clave}|${ancho}x${alto}`;
  let png = cache.get(k);
  if (!png) {
    if (cache.size > 2000) cache.clear();
    png = imagenPng(clave, ancho, alto);
    cache.set(k, png);
  }
  return png;
}
