// The memory of a group of processes as if they ran alone on the machine: the physical pages
// they map, each counted once. The kernel's PSS splits a shared page among every process on
// the machine that maps it, so the app's PSS drops while another WebKit program runs beside
// it and jumps back when that one ends; this figure does not depend on what else runs.
// It reads the page frame numbers in /proc/PID/pagemap, which needs CAP_SYS_ADMIN (root);
// without it the kernel hides them and `huellaSola` answers null.
import { closeSync, openSync, readFileSync, readSync } from "node:fs";

const PAGINA = 4096;
const PRESENTE = 1n << 63n;
const PFN = (1n << 55n) - 1n;
const BLOQUE = 1 << 16;
const ESPACIO_USUARIO = 2 ** 47;
const bloque = Buffer.alloc(BLOQUE * 8);

/** The mappings of a process that have pages in memory: [start, end, name]. */
function mapeosResidentes(pid) {
  const mapeos = [];
  let actual = null;
  for (const linea of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const m = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(linea);
    if (m) {
      actual = { inicio: parseInt(m[1], 16), fin: parseInt(m[2], 16), nombre: m[3], rss: 0 };
      mapeos.push(actual);
    } else if (actual && linea.startsWith("Rss:")) {
      actual.rss = Number(linea.split(/\s+/)[1]);
    }
  }
  // [vsyscall] sits above user space, where pagemap has no entries to read.
  return mapeos.filter((m) => m.rss > 0 && m.fin <= ESPACIO_USUARIO);
}

/**
 * MiB of distinct physical pages mapped by `pids`, in all and by what maps them (a file's
 * path, or "anónima" for heaps, stacks and anonymous maps), or null when frame numbers
 * cannot be read.
 */
export function huellaSola(pids) {
  const paginas = new Map();
  let vistos = false;
  for (const pid of pids) {
    let fd;
    try {
      const mapeos = mapeosResidentes(pid);
      fd = openSync(`/proc/${pid}/pagemap`, "r");
      for (const m of mapeos) {
        const nombre = m.nombre.startsWith("/") && !m.nombre.startsWith("/memfd:") ? m.nombre : "anónima";
        // JavaScriptCore reserves gigabytes of address space: read the entries in blocks.
        for (let p = m.inicio / PAGINA; p < m.fin / PAGINA; p += BLOQUE) {
          const n = Math.min(BLOQUE, m.fin / PAGINA - p);
          const leidos = readSync(fd, bloque, 0, n * 8, p * 8) / 8;
          const entradas = new BigUint64Array(bloque.buffer, bloque.byteOffset, leidos);
          for (const e of entradas) {
            if (!(e & PRESENTE)) continue;
            const pfn = e & PFN;
            if (pfn === 0n) continue;
            vistos = true;
            paginas.set(pfn, nombre);
          }
        }
      }
    } catch {
      // the process ended meanwhile
    } finally {
      if (fd !== undefined) closeSync(fd);
    }
  }
  if (!vistos) return null;
  const porOrigen = {};
  for (const nombre of paginas.values()) porOrigen[nombre] = (porOrigen[nombre] ?? 0) + PAGINA / 1048576;
  return { total: (paginas.size * PAGINA) / 1048576, porOrigen };
}
