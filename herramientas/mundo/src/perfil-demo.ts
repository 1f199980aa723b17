/**
 * Writes a demo profile: the two store files of the program with one Xtream list of the local
 * panel, already active, and its live channels, so the player opens straight onto the world.
 *
 *   node --import tsx src/perfil-demo.ts --datos DIR [--origen URL] [--sobrescribir]
 *
 * DIR is the profile's XDG_DATA_HOME. An existing profile is left alone unless --sobrescribir.
 */
import { randomUUID } from "node:crypto";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const IDENTIFICADOR = "com.harwick.lumoplayer";
const EXTENSIONES_VOD = [".mp4", ".mkv", ".avi", ".m4v", ".mov", ".flv", ".wmv", ".mpg", ".mpeg"];

export interface Canal {
  id: string;
  nombre: string;
  logo: string | null;
  grupo: string;
  url: string;
}

/** The program's channel id: a 31-based rolling hash of the address, in base 36. */
export function idDeCanal(url: string): string {
  let h = 0;
  for (let i = 0; i < url.length; i++) h = (Math.imul(h, 31) + url.charCodeAt(i)) >>> 0;
  return h.toString(36);
}

export function esDirecto(url: string): boolean {
  let ruta = url;
  try {
    ruta = new URL(url).pathname;
  } catch {
    // not an absolute address: the whole text is tested
  }
  ruta = ruta.toLowerCase();
  return !ruta.includes("/movie/") && !ruta.includes("/series/") && !EXTENSIONES_VOD.some((e) => ruta.endsWith(e));
}

/** The live channels of a playlist, read with the same rules as the program. */
export function canalesDeM3u(texto: string): Canal[] {
  const canales: Canal[] = [];
  let pendiente: Omit<Canal, "id" | "url"> | null = null;
  for (const cruda of texto.split(/\r?\n/)) {
    const linea = cruda.trim();
    if (!linea) continue;
    if (linea.startsWith("#EXTINF:")) {
      const resto = linea.slice(8);
      let dentro = false;
      let coma = -1;
      for (let i = 0; i < resto.length && coma < 0; i++) {
        if (resto[i] === '"') dentro = !dentro;
        else if (resto[i] === "," && !dentro) coma = i;
      }
      const bloque = coma < 0 ? resto : resto.slice(0, coma);
      const titulo = coma < 0 ? "" : resto.slice(coma + 1).trim();
      const attrs = new Map<string, string>();
      for (const m of bloque.matchAll(/([A-Za-z0-9_-]+)="([^"]*)"/g)) attrs.set(m[1]!.toLowerCase(), m[2]!);
      pendiente = {
        nombre: titulo || attrs.get("tvg-name") || "Canal sin nombre",
        logo: attrs.get("tvg-logo") || null,
        grupo: attrs.get("group-title") || "Sin categoría",
      };
    } else if (!linea.startsWith("#") && pendiente) {
      canales.push({ id: idDeCanal(linea), ...pendiente, url: linea });
      pendiente = null;
    }
  }
  return canales.filter((c) => esDirecto(c.url));
}

const CONFIG_POR_DEFECTO = {
  gruposOcultos: [],
  canalesOcultos: [],
  nombresGrupos: {},
  nombresCanales: {},
  grupoDeCanal: {},
  favoritos: [],
  ordenGrupos: [],
  categoriasVodOcultas: [],
  nombresCategoriasVod: {},
  peliculasOcultas: [],
  nombresPeliculas: {},
  categoriasSeriesOcultas: [],
  nombresCategoriasSeries: {},
  seriesOcultas: [],
  nombresSeries: {},
  refrescoAutomatico: "cada2Dias",
  misCategorias: {},
  canalesRecientes: [],
  peliculasRecientes: [],
  seriesRecientes: [],
};

export async function escribirPerfilDemo(datos: string, origen: string, sobrescribir = false): Promise<string> {
  const carpeta = join(datos, IDENTIFICADOR);
  const almacen = join(carpeta, "lumo-player-store.json");
  if (existsSync(almacen) && !sobrescribir) return `El perfil de demostración ya existe: ${carpeta}`;
  const credenciales = { servidor: origen, usuario: "demo", contrasena: "demo" };
  const r = await fetch(`${origen}/get.php?username=demo&password=demo&type=m3u_plus&output=m3u8`);
  if (!r.ok) throw new Error(`el panel local respondió ${r.status}`);
  const canales = canalesDeM3u(await r.text());
  const id = randomUUID();
  const ahora = new Date().toISOString();
  const estadoListas = {
    listaActivaId: id,
    listas: {
      [id]: {
        lista: { id, nombre: "Demostración (mundo local)", origen: { tipo: "xtream", credenciales }, creadaEn: ahora, actualizadaEn: ahora },
        config: CONFIG_POR_DEFECTO,
      },
    },
  };
  mkdirSync(carpeta, { recursive: true, mode: 0o700 });
  // The stores hold credentials: readable by the user alone, as the program creates them.
  writeFileSync(join(carpeta, "lumo-player-canales.json"), JSON.stringify({ [id]: canales }), { mode: 0o600 });
  writeFileSync(almacen, JSON.stringify({ estadoListas }, null, 2), { mode: 0o600 });
  return `Perfil de demostración escrito en ${carpeta} (${canales.length} canales)`;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { values } = parseArgs({
    options: { datos: { type: "string" }, origen: { type: "string" }, sobrescribir: { type: "boolean" } },
  });
  if (!values.datos) {
    console.error("Falta --datos CARPETA (el XDG_DATA_HOME del perfil de demostración)");
    process.exit(2);
  }
  escribirPerfilDemo(values.datos, values.origen ?? "http://127.0.0.1:18480", values.sobrescribir).then(
    (m) => console.log(m),
    (e: Error) => {
      console.error(`No se ha podido escribir el perfil de demostración: ${e.message}`);
      process.exit(1);
    },
  );
}
