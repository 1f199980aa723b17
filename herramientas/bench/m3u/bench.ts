// Benchmark: parsearM3U against a plain per-line regular-expression parser and the npm
// package iptv-playlist-parser on a generated 100k-entry playlist (CPU time and memory
// retained by the result), then loading and saving a lists state of 100k channels.
//
// Usage: ./correr.sh [entradas] [rondas]
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import {
  analizarLista,
  desempaquetarLista,
  empaquetarLista,
  idDeCanal,
  parsearM3U,
} from "../../../pagina/src/datos/m3u";
import { cargarEstadoListas, GuardadorListas } from "../../../pagina/src/datos/estado-listas";
import { configPorDefecto, type Canal, type EstadoListas } from "../../../pagina/src/datos/tipos";
import { sustituirPuente } from "../../../pagina/src/plataforma/puente";
import { crearPuenteFalso } from "../../../pagina/src/plataforma/puente-falso";
import { olvidarAlmacenes } from "../../../pagina/src/plataforma/almacen";

const ENTRADAS = Number(process.argv[2] ?? 100_000);
const RONDAS = Number(process.argv[3] ?? 7);

const requerir = createRequire(resolve(process.cwd(), "../../../pagina/package.json"));
const iptvParser = requerir("iptv-playlist-parser") as { parse(texto: string): { items: unknown[] } };

declare const gc: () => void;
const limpiar = () => {
  // V8 keeps the subject of the last regular-expression match alive (RegExp.input); point
  // it at a tiny string so no earlier text is kept or freed behind the measurement's back.
  /x/.exec("x");
  gc();
  gc();
};

// ---- The playlist ----

const GRUPOS = Array.from({ length: 180 }, (_, i) =>
  i % 3 === 0 ? `Deportes, Fútbol ${i}` : i % 3 === 1 ? `Кино ${i}` : `Noticias ${i} | ES`,
);

function generarLista(n: number): string {
  const lineas = ["\uFEFF#EXTM3U x-tvg-url=\"http://epg.ejemplo.com/guia.xml.gz\""];
  for (let i = 0; i < n; i++) {
    const grupo = GRUPOS[(i * 7) % GRUPOS.length];
    const hash = ((i * 2654435761) >>> 0).toString(16).padStart(8, "0");
    const nombre = i % 4 === 0 ? `Канал ${i} HD` : `Canal Ñandú ${i} · Señal ${hash.slice(0, 4)}`;
    const logo = `https://logos.cdn-proveedor.com/canales/alta/${hash}/${i}/logo-${i}-transparente-512x512.png?v=20260131`;
    const tipo = i % 20 === 0 ? "movie" : i % 29 === 0 ? "series" : "live";
    const ext = tipo === "live" ? (i % 2 ? "ts" : "m3u8") : "mkv";
    lineas.push(
      `#EXTINF:-1 tvg-id="canal${i}.es" tvg-name="${nombre}" tvg-logo="${logo}" group-title="${grupo}",${nombre}`,
    );
    if (i % 10 === 0) lineas.push("#EXTVLCOPT:http-user-agent=Mozilla/5.0");
    lineas.push(`http://servidor.ejemplo-proveedor.com:8080/${tipo}/usuario_demo/Contraseña123/${100000 + i}.${ext}`);
  }
  return lineas.join("\r\n") + "\r\n";
}

// ---- The plain parser: split into lines, a regular expression per header ----

function parserPlano(texto: string): Canal[] {
  const canales: Canal[] = [];
  let pendiente: Omit<Canal, "id" | "url"> | null = null;
  for (const cruda of texto.split(/\r?\n/)) {
    const linea = cruda.trim();
    if (!linea) continue;
    if (linea.startsWith("#EXTINF:")) {
      const m = /^#EXTINF:((?:[^",]|"[^"]*")*),(.*)$/.exec(linea);
      const bloque = m ? m[1] : linea.slice(8);
      const titulo = m ? m[2].trim() : "";
      const attrs: Record<string, string> = {};
      for (const a of bloque.matchAll(/([A-Za-z0-9_-]+)="([^"]*)"/g)) attrs[a[1].toLowerCase()] = a[2];
      pendiente = {
        nombre: titulo || attrs["tvg-name"] || "Canal sin nombre",
        logo: attrs["tvg-logo"] || null,
        grupo: attrs["group-title"] || "Sin categoría",
      };
    } else if (linea.startsWith("#")) continue;
    else if (pendiente) {
      canales.push({ id: idDeCanal(linea), ...pendiente, url: linea });
      pendiente = null;
    }
  }
  return canales;
}

// iptv-playlist-parser refuses a first line that is not "#EXTM3U" as written, BOM included.
const paquete = (texto: string) => iptvParser.parse(texto.replace(/^\uFEFF/, "")).items;

const PARSERS: [string, (t: string) => unknown[]][] = [
  ["parsearM3U", parsearM3U],
  ["plano (regex por línea)", parserPlano],
  ["iptv-playlist-parser", paquete],
];

// ---- Measuring ----

const mediana = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (b: number) => (b / 1024 / 1024).toFixed(1);

function cpuMs(f: () => void): { cpu: number; reloj: number } {
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  f();
  const reloj = performance.now() - t0;
  const c = process.cpuUsage(c0);
  return { cpu: (c.user + c.system) / 1000, reloj };
}

/** Heap kept by a parser's result once the text itself is dropped (as after a download). */
function retenido(archivo: string, parser: (t: string) => unknown[]): number {
  limpiar();
  const base = process.memoryUsage().heapUsed;
  let texto: string | null = readFileSync(archivo, "utf8");
  const resultado = parser(texto);
  texto = null;
  limpiar();
  const usado = process.memoryUsage().heapUsed - base;
  if (resultado.length < 0) console.log("nunca"); // keeps `resultado` alive until here
  return usado;
}

function medirParsers(archivo: string) {
  const texto = readFileSync(archivo, "utf8");
  const nuestro = parsearM3U(texto);
  const plano = parserPlano(texto);
  const iguales = JSON.stringify(nuestro) === JSON.stringify(plano);
  console.log(`Canales: ${nuestro.length} (el lector plano da ${plano.length}, mismo resultado: ${iguales ? "sí" : "NO"})`);

  for (const [, p] of PARSERS) p(texto); // warm-up
  const tiempos = new Map<string, { cpu: number[]; reloj: number[] }>(PARSERS.map(([n]) => [n, { cpu: [], reloj: [] }]));
  for (let r = 0; r < RONDAS; r++) {
    // Rotate the order each round so no parser always runs after the same one.
    for (let k = 0; k < PARSERS.length; k++) {
      const [nombre, p] = PARSERS[(k + r) % PARSERS.length];
      limpiar();
      const { cpu, reloj } = cpuMs(() => void p(texto));
      tiempos.get(nombre)!.cpu.push(cpu);
      tiempos.get(nombre)!.reloj.push(reloj);
    }
  }
  const memoria = new Map(PARSERS.map(([n, p]) => [n, mediana([0, 1, 2].map(() => retenido(archivo, p)))]));

  const cpu = (n: string) => mediana(tiempos.get(n)!.cpu);
  const nuestroCpu = cpu("parsearM3U");
  const nuestraMem = memoria.get("parsearM3U")!;
  console.log(`\n| Lector | CPU (ms, mediana de ${RONDAS}) | Reloj (ms) | Memoria retenida (MB) | CPU parsearM3U / este | Memoria parsearM3U / este |`);
  console.log("|---|---|---|---|---|---|");
  for (const [n] of PARSERS) {
    console.log(
      `| ${n} | ${cpu(n).toFixed(0)} | ${mediana(tiempos.get(n)!.reloj).toFixed(0)} | ${mb(memoria.get(n)!)} | ${(nuestroCpu / cpu(n)).toFixed(2)} | ${(nuestraMem / memoria.get(n)!).toFixed(2)} |`,
    );
  }

  // What the page's thread pays when the worker hands the channels over: a structured
  // clone of the objects, or the packed string that cargarCanales uses (the worker packs on
  // its own thread; the page receives the string and splits it back).
  const analizada = analizarLista(texto);
  const paquete = empaquetarLista(analizada);
  const objetos = mediana([0, 1, 2].map(() => cpuMs(() => void structuredClone(analizada)).cpu));
  const empaquetado = mediana(
    [0, 1, 2].map(() => cpuMs(() => void desempaquetarLista(structuredClone(paquete))).cpu),
  );
  console.log(`\nEntrega del worker al hilo de la página (${analizada.canales.length} canales directos, CPU del hilo de la página, mediana de 3):`);
  console.log(`| Forma | ms |\n|---|---|\n| copia estructurada de los objetos | ${objetos.toFixed(0)} |\n| texto empaquetado y separado (la que se usa) | ${empaquetado.toFixed(0)} |`);
}

// ---- Lists state with 100k channels ----

/** The real bridge carries JSON text; so does this stand-in, around the in-memory stores. */
function instalarPuenteJson() {
  olvidarAlmacenes();
  const falso = crearPuenteFalso();
  sustituirPuente(async (nombre, args = {}) => {
    const r = await falso.invocar(nombre, JSON.parse(JSON.stringify(args)));
    return r === undefined ? undefined : JSON.parse(JSON.stringify(r));
  });
  return falso;
}

async function medirEstado(archivo: string) {
  const canales = parsearM3U(readFileSync(archivo, "utf8")).filter((c) => !/\/(movie|series)\//.test(c.url));
  const id = "3f0c8a8e-2a51-4b8e-9f3e-6f1f3f5f3c11";
  const lista = {
    id,
    nombre: "Grande",
    origen: { tipo: "m3u_url" as const, url: "http://s/l.m3u" },
    canales,
    creadaEn: "2026-01-01T00:00:00.000Z",
    actualizadaEn: "2026-01-01T00:00:00.000Z",
    panelId: "p",
  };
  const estado: EstadoListas = { listaActivaId: id, listas: { [id]: { lista, config: configPorDefecto() } } };

  const veces = (n: number, f: () => Promise<number>) => (async () => {
    const xs: number[] = [];
    for (let i = 0; i < n; i++) xs.push(await f());
    return mediana(xs);
  })();
  const reloj = async (f: () => Promise<unknown>) => {
    limpiar();
    const t0 = performance.now();
    await f();
    return performance.now() - t0;
  };

  const escribir = await veces(5, () => {
    instalarPuenteJson();
    return reloj(() => new GuardadorListas(new Map()).guardar(estado));
  });
  const soloConfig = await veces(5, async () => {
    instalarPuenteJson();
    const g = new GuardadorListas(new Map());
    await g.guardar(estado);
    const cambiado = { ...estado, listas: { [id]: { lista, config: { ...configPorDefecto(), favoritos: ["x"] } } } };
    return reloj(() => g.guardar(cambiado));
  });
  const cargar = await veces(5, async () => {
    instalarPuenteJson();
    await new GuardadorListas(new Map()).guardar(estado);
    olvidarAlmacenes();
    return reloj(() => cargarEstadoListas());
  });
  const json = await veces(5, () => reloj(async () => JSON.parse(JSON.stringify(canales))));

  console.log(`\nEstado de listas con ${canales.length} canales (puente que pasa JSON, mediana de 5):`);
  console.log("| Operación | ms | / ida y vuelta JSON del array |");
  console.log("|---|---|---|");
  for (const [n, v] of [
    ["ida y vuelta JSON del array (suelo)", json],
    ["cargar (leer, filtrar directos, completar configuración)", cargar],
    ["guardar con canales nuevos", escribir],
    ["guardar solo un cambio de configuración", soloConfig],
  ] as const)
    console.log(`| ${n} | ${v.toFixed(0)} | ${(v / json).toFixed(2)} |`);
}

mkdirSync(".salida", { recursive: true });
const archivo = resolve(".salida/lista.m3u");
writeFileSync(archivo, generarLista(ENTRADAS));
console.log(`Lista generada: ${ENTRADAS} entradas, ${mb(readFileSync(archivo).length)} MB (BOM, CRLF, comas entre comillas, nombres no ASCII)`);
console.log(`Node ${process.version}`);
medirParsers(archivo);
await medirEstado(archivo);
