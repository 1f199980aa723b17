// A small QR Code encoder (ISO/IEC 18004) for the one use the page has: the web panel's
// address with the device codes. Byte mode, error-correction level M, versions 1 to 6.

/** Dark (true) or light (false), indexed [fila][columna]. */
export type MatrizQr = boolean[][];

export const MENSAJE_NO_CABE = "El texto no cabe en un código QR de esta clase.";

interface Version {
  datos: number; // data codewords of the whole symbol
  bloques: number; // every block has the same size at level M for versions 1-6
  correccion: number; // error-correction codewords per block
  alineacion: number | null; // centre of the one alignment pattern (row = column)
}

// Level M of the standard's error-correction table. The alignment annex lists the centres 6 and
// n for versions 2-6; of their combinations only (n, n) does not overlap a finder.
const VERSIONES: readonly Version[] = [
  { datos: 16, bloques: 1, correccion: 10, alineacion: null },
  { datos: 28, bloques: 1, correccion: 16, alineacion: 18 },
  { datos: 44, bloques: 1, correccion: 26, alineacion: 22 },
  { datos: 64, bloques: 2, correccion: 18, alineacion: 26 },
  { datos: 86, bloques: 2, correccion: 24, alineacion: 30 },
  { datos: 108, bloques: 4, correccion: 16, alineacion: 34 },
];

// ---- GF(256) with the primitive polynomial x^8 + x^4 + x^3 + x^2 + 1 ----

const EXP = new Uint8Array(512); // doubled so that EXP[log a + log b] needs no modulo
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 285;
  }
  for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255];
}

function multiplicar(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a] + LOG[b]];
}

/** Generator polynomial with roots α^0 … α^(grado−1), highest coefficient (1) dropped. */
function generador(grado: number): Uint8Array {
  let g = [1];
  for (let i = 0; i < grado; i++) {
    const siguiente = new Array<number>(g.length + 1).fill(0);
    for (let j = 0; j < g.length; j++) {
      siguiente[j] ^= g[j];
      siguiente[j + 1] ^= multiplicar(g[j], EXP[i]);
    }
    g = siguiente;
  }
  return Uint8Array.from(g.slice(1));
}

/** Reed-Solomon error-correction codewords: remainder of datos(x)·x^n divided by the generator. */
export function correccionReedSolomon(datos: ArrayLike<number>, n: number): Uint8Array {
  const g = generador(n);
  const resto = new Uint8Array(n);
  for (let i = 0; i < datos.length; i++) {
    const factor = datos[i] ^ resto[0];
    resto.copyWithin(0, 1);
    resto[n - 1] = 0;
    for (let j = 0; j < n; j++) resto[j] ^= multiplicar(g[j], factor);
  }
  return resto;
}

// ---- Codewords ----

function palabrasDeDatos(bytes: Uint8Array, capacidad: number): number[] {
  const bits: number[] = [];
  const poner = (valor: number, longitud: number) => {
    for (let i = longitud - 1; i >= 0; i--) bits.push((valor >>> i) & 1);
  };
  poner(0b0100, 4);
  poner(bytes.length, 8);
  for (const b of bytes) poner(b, 8);
  const total = capacidad * 8;
  poner(0, Math.min(4, total - bits.length));
  poner(0, (8 - (bits.length % 8)) % 8);
  const palabras: number[] = [];
  for (let i = 0; i < bits.length; i += 8) {
    let p = 0;
    for (let j = 0; j < 8; j++) p = (p << 1) | bits[i + j];
    palabras.push(p);
  }
  for (let relleno = 0xec; palabras.length < capacidad; relleno ^= 0xec ^ 0x11)
    palabras.push(relleno);
  return palabras;
}

function intercalar(datos: number[], v: Version): number[] {
  const tam = datos.length / v.bloques;
  const bloques = Array.from({ length: v.bloques }, (_, i) => datos.slice(i * tam, (i + 1) * tam));
  const correcciones = bloques.map((b) => correccionReedSolomon(b, v.correccion));
  const salida: number[] = [];
  for (let i = 0; i < tam; i++) for (const b of bloques) salida.push(b[i]);
  for (let i = 0; i < v.correccion; i++) for (const c of correcciones) salida.push(c[i]);
  return salida;
}

// ---- Drawing ----

class Simbolo {
  readonly lado: number;
  readonly oscuro: boolean[][];
  readonly funcion: boolean[][];

  constructor(version: number) {
    this.lado = 17 + 4 * version;
    const vacia = () =>
      Array.from({ length: this.lado }, () => new Array<boolean>(this.lado).fill(false));
    this.oscuro = vacia();
    this.funcion = vacia();
  }

  fijar(fila: number, columna: number, oscuro: boolean): void {
    this.oscuro[fila][columna] = oscuro;
    this.funcion[fila][columna] = true;
  }

  dentro(fila: number, columna: number): boolean {
    return fila >= 0 && fila < this.lado && columna >= 0 && columna < this.lado;
  }
}

/** A 7×7 finder centred on the given module, with its ring of light separator modules. */
function dibujarLocalizador(s: Simbolo, filaCentro: number, columnaCentro: number): void {
  for (let df = -4; df <= 4; df++) {
    for (let dc = -4; dc <= 4; dc++) {
      const f = filaCentro + df;
      const c = columnaCentro + dc;
      if (!s.dentro(f, c)) continue;
      const distancia = Math.max(Math.abs(df), Math.abs(dc));
      s.fijar(f, c, distancia !== 2 && distancia !== 4);
    }
  }
}

function dibujarPatrones(s: Simbolo, v: Version): void {
  const n = s.lado;
  for (let i = 0; i < n; i++) {
    s.fijar(6, i, i % 2 === 0);
    s.fijar(i, 6, i % 2 === 0);
  }
  dibujarLocalizador(s, 3, 3);
  dibujarLocalizador(s, 3, n - 4);
  dibujarLocalizador(s, n - 4, 3);
  if (v.alineacion !== null) {
    const centro = v.alineacion;
    for (let df = -2; df <= 2; df++)
      for (let dc = -2; dc <= 2; dc++)
        s.fijar(centro + df, centro + dc, Math.max(Math.abs(df), Math.abs(dc)) !== 1);
  }
  escribirFormato(s, 0); // reserves the format areas and the dark module; rewritten per mask
}

/** Level M (bits 00) and the mask, BCH(15,5)-protected and XORed with the standard's mask. */
export function bitsDeFormato(mascara: number): number {
  const datos = (0b00 << 3) | mascara;
  let resto = datos;
  for (let i = 0; i < 10; i++) resto = (resto << 1) ^ ((resto >>> 9) * 0x537);
  return ((datos << 10) | resto) ^ 0x5412;
}

function escribirFormato(s: Simbolo, mascara: number): void {
  const bits = bitsDeFormato(mascara);
  const bit = (i: number) => ((bits >>> i) & 1) === 1;
  const n = s.lado;
  // First copy around the top-left finder: bits 0-7 down column 8, bits 8-14 along row 8.
  for (let i = 0; i <= 5; i++) s.fijar(i, 8, bit(i));
  s.fijar(7, 8, bit(6));
  s.fijar(8, 8, bit(7));
  s.fijar(8, 7, bit(8));
  for (let i = 9; i < 15; i++) s.fijar(8, 14 - i, bit(i));
  // Second copy: bits 0-7 along row 8 from the right edge, bits 8-14 up column 8 from the bottom.
  for (let i = 0; i < 8; i++) s.fijar(8, n - 1 - i, bit(i));
  for (let i = 8; i < 15; i++) s.fijar(n - 15 + i, 8, bit(i));
  s.fijar(n - 8, 8, true);
}

function colocarPalabras(s: Simbolo, palabras: number[]): void {
  const n = s.lado;
  const totalBits = palabras.length * 8;
  let i = 0;
  for (let derecha = n - 1; derecha >= 1; derecha -= 2) {
    if (derecha === 6) derecha = 5; // the vertical timing pattern takes a whole column
    const subiendo = ((derecha + 1) & 2) === 0;
    for (let paso = 0; paso < n; paso++) {
      const fila = subiendo ? n - 1 - paso : paso;
      for (let j = 0; j < 2; j++) {
        const columna = derecha - j;
        if (s.funcion[fila][columna] || i >= totalBits) continue;
        s.oscuro[fila][columna] = ((palabras[i >>> 3] >>> (7 - (i & 7))) & 1) === 1;
        i++;
      }
    }
  }
}

const MASCARAS: readonly ((f: number, c: number) => boolean)[] = [
  (f, c) => (f + c) % 2 === 0,
  (f) => f % 2 === 0,
  (_f, c) => c % 3 === 0,
  (f, c) => (f + c) % 3 === 0,
  (f, c) => (Math.floor(f / 2) + Math.floor(c / 3)) % 2 === 0,
  (f, c) => ((f * c) % 2) + ((f * c) % 3) === 0,
  (f, c) => (((f * c) % 2) + ((f * c) % 3)) % 2 === 0,
  (f, c) => (((f + c) % 2) + ((f * c) % 3)) % 2 === 0,
];

function aplicarMascara(s: Simbolo, mascara: number): void {
  const regla = MASCARAS[mascara];
  for (let f = 0; f < s.lado; f++)
    for (let c = 0; c < s.lado; c++)
      if (!s.funcion[f][c] && regla(f, c)) s.oscuro[f][c] = !s.oscuro[f][c];
}

// ---- Penalty score of a masked symbol ----

const PATRON_LOCALIZADOR = [true, false, true, true, true, false, true];

function penalizacionLinea(linea: boolean[]): number {
  let total = 0;
  let racha = 1;
  for (let i = 1; i <= linea.length; i++) {
    if (i < linea.length && linea[i] === linea[i - 1]) {
      racha++;
      continue;
    }
    if (racha >= 5) total += 3 + (racha - 5);
    racha = 1;
  }
  const claro = (i: number) => i < 0 || i >= linea.length || !linea[i];
  const cuatroClaros = (desde: number) => [0, 1, 2, 3].every((k) => claro(desde + k));
  for (let i = 0; i + 7 <= linea.length; i++) {
    if (!PATRON_LOCALIZADOR.every((m, k) => linea[i + k] === m)) continue;
    if (cuatroClaros(i - 4) || cuatroClaros(i + 7)) total += 40;
  }
  return total;
}

export function penalizacion(m: MatrizQr): number {
  const n = m.length;
  let total = 0;
  for (let f = 0; f < n; f++) total += penalizacionLinea(m[f]);
  for (let c = 0; c < n; c++) total += penalizacionLinea(m.map((fila) => fila[c]));
  let oscuros = 0;
  for (let f = 0; f < n; f++) {
    for (let c = 0; c < n; c++) {
      if (m[f][c]) oscuros++;
      if (f + 1 < n && c + 1 < n) {
        const v = m[f][c];
        if (m[f][c + 1] === v && m[f + 1][c] === v && m[f + 1][c + 1] === v) total += 3;
      }
    }
  }
  total += 10 * Math.floor(Math.abs((oscuros * 100) / (n * n) - 50) / 5);
  return total;
}

// ---- Entry points ----

function bytesUtf8(texto: string): Uint8Array {
  return new TextEncoder().encode(texto);
}

/** The smallest version (1-6) that holds `n` bytes, or null when none does. */
export function versionPara(n: number): number | null {
  const i = VERSIONES.findIndex((v) => v.datos - 2 >= n);
  return i < 0 ? null : i + 1;
}

/** The symbol for `texto` with a given mask (0-7); `matrizQr` picks the mask itself. */
export function matrizQrConMascara(texto: string, mascara: number): MatrizQr {
  const bytes = bytesUtf8(texto);
  const version = versionPara(bytes.length);
  if (version === null) throw new Error(MENSAJE_NO_CABE);
  const v = VERSIONES[version - 1];
  const s = new Simbolo(version);
  dibujarPatrones(s, v);
  colocarPalabras(s, intercalar(palabrasDeDatos(bytes, v.datos), v));
  aplicarMascara(s, mascara);
  escribirFormato(s, mascara);
  return s.oscuro;
}

/** The QR code of the UTF-8 bytes of `texto`, with the lowest-penalty mask (ties: lower mask). */
export function matrizQr(texto: string): MatrizQr {
  let mejor: MatrizQr | null = null;
  let mejorPuntos = Infinity;
  for (let mascara = 0; mascara < MASCARAS.length; mascara++) {
    const m = matrizQrConMascara(texto, mascara);
    const puntos = penalizacion(m);
    if (puntos < mejorPuntos) {
      mejor = m;
      mejorPuntos = puntos;
    }
  }
  return mejor as MatrizQr;
}

const ZONA_SILENCIO = 4;

function escaparAtributo(texto: string): string {
  return texto.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}

/**
 * An SVG document of the QR code of `texto`, `tamano` pixels square, with a 4-module quiet
 * zone; `etiqueta` is what a screen reader says of it (what scanning it does).
 */
export function svgQr(texto: string, tamano = 232, etiqueta = "Código QR"): string {
  const m = matrizQr(texto);
  const w = m.length + 2 * ZONA_SILENCIO;
  let d = "";
  for (let f = 0; f < m.length; f++)
    for (let c = 0; c < m.length; c++)
      if (m[f][c]) d += `M${c + ZONA_SILENCIO} ${f + ZONA_SILENCIO}h1v1h-1z`;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${w}" width="${tamano}" height="${tamano}"` +
    ` shape-rendering="crispEdges" role="img" aria-label="${escaparAtributo(etiqueta)}">` +
    `<rect width="${w}" height="${w}" fill="#ffffff"/><path fill="#000000" d="${d}"/></svg>`
  );
}
