import { constants, deflateRawSync, gzipSync } from "node:zlib";
import { Readable } from "node:stream";
import type { Catalogo, CanalMundo } from "./catalogo.ts";
import { programaEn } from "./guia.ts";

/**
 * The full guide in XMLTV, the same programmes as the panel's short guide (the same slots,
 * titles and descriptions), from a day back to a day ahead. Times are written in `zona`
 * with its offset ("20250601120000 +0200"), as panels write them.
 */

function escapar(s: string): string {
  return s.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]!);
}

const formatos = new Map<string, Intl.DateTimeFormat>();

/** "YYYYMMDDHHMMSS +HHMM" of an instant (seconds) in `zona`. One formatter per zone: making one per date took seconds for a guide. */
export function fechaXmltv(instanteS: number, zona: string): string {
  let f = formatos.get(zona);
  if (!f) {
    f = new Intl.DateTimeFormat("en-US", { timeZone: zona, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", second: "2-digit", hourCycle: "h23" });
    formatos.set(zona, f);
  }
  const p = Object.fromEntries(f.formatToParts(new Date(instanteS * 1000)).map((x) => [x.type, x.value]));
  const [y, mo, d, h, mi, s] = [p.year, p.month, p.day, p.hour, p.minute, p.second].map(Number) as [number, number, number, number, number, number];
  const desfaseMin = Math.round((Date.UTC(y, mo - 1, d, h, mi, s) / 1000 - instanteS) / 60);
  const signo = desfaseMin < 0 ? "-" : "+";
  const a = Math.abs(desfaseMin);
  const dd = (n: number) => String(n).padStart(2, "0");
  return `${y}${dd(mo)}${dd(d)}${dd(h)}${dd(mi)}${dd(s)} ${signo}${dd(Math.floor(a / 60))}${dd(a % 60)}`;
}

export const VENTANA_S = 86_400;

function programas(canal: CanalMundo, ahoraS: number, zona: string): string {
  const largo = canal.minutosPrograma * 60;
  const partes: string[] = [];
  const desde = Math.floor((ahoraS - VENTANA_S) / largo);
  const hasta = Math.ceil((ahoraS + VENTANA_S) / largo);
  for (let i = desde; i < hasta; i++) {
    const p = programaEn(canal, i);
    partes.push(
      `  <programme start="${fechaXmltv(p.inicio, zona)}" stop="${fechaXmltv(p.fin, zona)}" channel="mundo${canal.id}.es">\n` +
        (p.titulo ? `    <title lang="es">${escapar(p.titulo)}</title>\n` : "") +
        `    <desc lang="es">${escapar(p.descripcion)}</desc>\n` +
        `  </programme>\n`,
    );
  }
  return partes.join("");
}

export function xmltv(cat: Catalogo, origen: string, ahoraS: number, zona: string): string {
  const partes = ['<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n<tv generator-info-name="mundo">\n'];
  for (const c of cat.canales) {
    partes.push(`  <channel id="mundo${c.id}.es">\n    <display-name>${escapar(c.nombre)}</display-name>\n    <icon src="${origen}/imagenes/logo/${c.id}.png"/>\n  </channel>\n`);
  }
  for (const c of cat.canales) partes.push(programas(c, ahoraS, zona));
  partes.push("</tv>\n");
  return partes.join("");
}

export function xmltvGz(datos: string | Buffer): Buffer {
  return gzipSync(datos, { level: 6 });
}

/** The hostile guides: each one a way a real guide breaks or attacks its reader. */
export const VARIANTES_HOSTILES = ["cortada", "bomba-entidades", "entidad-externa", "fechas-malas", "latin1", "sin-fin", "bomba-gzip"] as const;
export type VarianteHostil = (typeof VARIANTES_HOSTILES)[number];

const CANAL = '<channel id="mundo1.es"><display-name>Mundo Noticias HD</display-name></channel>\n';

function programa(inicio: string, fin: string, titulo: string): string {
  return `<programme start="${inicio}" stop="${fin}" channel="mundo1.es"><title>${titulo}</title></programme>\n`;
}

/**
 * The start of a gzip stream of about `mib` MiB: an XMLTV opening, then blanks. Each 64 KiB
 * of blanks is one self-contained run of deflate blocks, repeated; no trailer, so a reader
 * that stops at its bound never gets to the end. A few hundred KB stand for gigabytes.
 */
let bombaHecha: Buffer | undefined;
function bombaGzip(mib: number): Buffer {
  if (bombaHecha) return bombaHecha;
  const opciones = { finishFlush: constants.Z_FULL_FLUSH };
  const cabecera = Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff]);
  const inicio = deflateRawSync(Buffer.from('<?xml version="1.0"?>\n<tv>\n'), opciones);
  const pieza = deflateRawSync(Buffer.alloc(64 * 1024, " "), opciones);
  bombaHecha = Buffer.concat([cabecera, inicio, ...Array.from({ length: mib * 16 }, () => pieza)]);
  return bombaHecha;
}

/** Channels for ever, in a valid guide that never closes, at the pace the reader takes them. */
function sinFin(): Readable {
  let n = 0;
  return new Readable({
    read() {
      if (n++ === 0) this.push('<?xml version="1.0"?>\n<tv>\n');
      let trozo = "";
      for (let i = 0; i < 200; i++) trozo += `<channel id="sin-fin-${n}-${i}"><display-name>Canal sin fin</display-name></channel>\n`;
      this.push(trozo);
    },
  });
}

export function guiaHostil(v: VarianteHostil, completa: string): { cuerpo: Buffer | string | Readable; gzip?: boolean } {
  const cabecera = '<?xml version="1.0" encoding="UTF-8"?>\n<tv>\n';
  switch (v) {
    case "cortada":
      return { cuerpo: completa.slice(0, Math.floor(completa.length / 2)) };
    case "bomba-entidades": {
      let dtd = '<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">\n';
      for (const [n, p] of [["b", "a"], ["c", "b"], ["d", "c"], ["e", "d"], ["f", "e"], ["g", "f"], ["h", "g"], ["i", "h"]]) dtd += `<!ENTITY ${n} "${`&${p};`.repeat(10)}">\n`;
      return { cuerpo: `<?xml version="1.0"?>\n<!DOCTYPE tv [\n${dtd}]>\n<tv>\n${CANAL}${programa("20250601100000 +0000", "20250601110000 +0000", "&i;")}</tv>\n` };
    }
    case "entidad-externa":
      return { cuerpo: `<?xml version="1.0"?>\n<!DOCTYPE tv [ <!ENTITY secreto SYSTEM "file:///etc/passwd"> ]>\n<tv>\n${CANAL}${programa("20250601100000 +0000", "20250601110000 +0000", "&secreto;")}</tv>\n` };
    case "fechas-malas":
      return {
        cuerpo:
          cabecera +
          CANAL +
          programa("20250601100000 +0000", "20250601110000 +0000", "Bien") +
          programa("20250631100000 +0000", "20250631110000 +0000", "Treinta y uno de junio") +
          programa("ayer", "hoy", "Sin fecha") +
          programa("20250601120000 +0000", "20250601113000 +0000", "Termina antes de empezar") +
          programa("20250601103000 +0000", "20250601113000 +0000", "Se solapa") +
          '<programme start="20250601110000 +0000" stop="20250601120000 +0000" channel="fantasma"><title>Canal no declarado</title></programme>\n' +
          "</tv>\n",
      };
    case "latin1":
      // Latin-1 bytes and no encoding declared: a reader that trusts UTF-8 stops at the first accent.
      return { cuerpo: Buffer.from(`<?xml version="1.0"?>\n<tv>\n<channel id="mundo1.es"><display-name>Televisión Española</display-name></channel>\n${programa("20250601100000 +0000", "20250601110000 +0000", "Información y más")}</tv>\n`, "latin1") };
    case "sin-fin":
      return { cuerpo: sinFin() };
    case "bomba-gzip":
      return { cuerpo: bombaGzip(1024), gzip: true };
  }
}
