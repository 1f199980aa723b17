/**
 * Writes a demo profile: the two store files of the program with an Xtream list of the local
 * panel, already active, and the world's plain M3U list beside it, each with its live
 * channels, so the player opens straight onto the world.
 *
 *   node --import tsx src/perfil-demo.ts --datos DIR [--origen URL] [--sobrescribir]
 *     [--usuario U [--contrasena P]]
 *
 * DIR is the profile's XDG_DATA_HOME; the account is `demo` unless given (the password
 * defaults to the user name, as for `lejano`). An existing profile is left alone unless --sobrescribir.
 */
import { randomUUID } from "node:crypto";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { formaGuardadaCanales } from "../../../pagina/src/datos/canales-guardados.ts";
import { analizarLista, idDeCanal } from "../../../pagina/src/datos/m3u.ts";
import { origenM3U, origenXtream } from "../../../pagina/src/datos/listas.ts";
import { configPorDefecto, type Canal } from "../../../pagina/src/datos/tipos.ts";

// The demo profile is written with the program's own rules (ids, live filter, defaults).
export { idDeCanal };

/** The live channels of a playlist, as the program keeps them. */
export function canalesDeM3u(texto: string): Canal[] {
  return analizarLista(texto).canales;
}

const IDENTIFICADOR = "com.harwick.lumoplayer";

/** One list of a profile to write: its members (extra ones go in as given), channels and configuration. */
export interface ListaDePerfil {
  lista: { nombre: string; origen: unknown; panelId?: string };
  canales: Canal[];
  config?: Partial<ReturnType<typeof configPorDefecto>>;
}

/**
 * Writes the two store files of a profile holding the given lists in this order, the first
 * one active, each with its channels under its own id.
 */
export function escribirListas(datos: string, entradas: ListaDePerfil[]): void {
  const carpeta = join(datos, IDENTIFICADOR);
  const ahora = new Date().toISOString();
  const listas: Record<string, unknown> = {};
  const canalesPorLista: Record<string, unknown> = {};
  for (const { lista, canales, config = {} } of entradas) {
    const id = randomUUID();
    listas[id] = {
      lista: { id, ...lista, creadaEn: ahora, actualizadaEn: ahora },
      config: { ...configPorDefecto(), ...config },
    };
    // In the form the program stores them (columns from a few thousand channels on).
    canalesPorLista[id] = formaGuardadaCanales(canales);
  }
  const estadoListas = { listaActivaId: Object.keys(listas)[0] ?? null, listas };
  mkdirSync(carpeta, { recursive: true, mode: 0o700 });
  // The stores hold credentials: readable by the user alone, as the program creates them.
  writeFileSync(join(carpeta, "lumo-player-canales.json"), JSON.stringify(canalesPorLista), { mode: 0o600 });
  writeFileSync(join(carpeta, "lumo-player-store.json"), JSON.stringify({ estadoListas }, null, 2), { mode: 0o600 });
}

/** A profile holding one active list with its channels (the benchmarks with their own lists). */
export function escribirListaActiva(
  datos: string,
  lista: ListaDePerfil["lista"],
  canales: Canal[],
  config: ListaDePerfil["config"] = {},
): void {
  escribirListas(datos, [{ lista, canales, config }]);
}

async function descargar(url: string): Promise<string> {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`el mundo respondió ${r.status} a ${new URL(url).pathname}`);
  return r.text();
}

/** The world's plain M3U list the demo holds beside the panel account. */
export const RUTA_M3U_DEMO = "/listas/basica.m3u";

/** `cuenta`: the panel account of the list (default `demo`; `lejano` is the panel in another zone). */
export async function escribirPerfilDemo(
  datos: string,
  origen: string,
  sobrescribir = false,
  cuenta: { usuario: string; contrasena: string } = { usuario: "demo", contrasena: "demo" },
): Promise<string> {
  const carpeta = join(datos, IDENTIFICADOR);
  const almacen = join(carpeta, "lumo-player-store.json");
  if (existsSync(almacen) && !sobrescribir) return `El perfil de demostración ya existe: ${carpeta}`;
  const consulta = new URLSearchParams({ username: cuenta.usuario, password: cuenta.contrasena, type: "m3u_plus", output: "m3u8" });
  const canales = canalesDeM3u(await descargar(`${origen}/get.php?${consulta}`));
  const urlM3u = `${origen}${RUTA_M3U_DEMO}`;
  const canalesM3u = canalesDeM3u(await descargar(urlM3u));
  // The panel account stays the active list; the M3U list waits beside it.
  escribirListas(datos, [
    { lista: { nombre: "Demostración (mundo local)", origen: origenXtream({ servidor: origen, ...cuenta }) }, canales },
    { lista: { nombre: "Lista M3U (mundo local)", origen: origenM3U(urlM3u) }, canales: canalesM3u },
  ]);
  return `Perfil de demostración escrito en ${carpeta} (${canales.length} canales del panel y ${canalesM3u.length} de la lista M3U)`;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { values } = parseArgs({
    options: {
      datos: { type: "string" },
      origen: { type: "string" },
      sobrescribir: { type: "boolean" },
      usuario: { type: "string" },
      contrasena: { type: "string" },
    },
  });
  if (!values.datos) {
    console.error("Falta --datos CARPETA (el XDG_DATA_HOME del perfil de demostración)");
    process.exit(2);
  }
  const usuario = values.usuario ?? "demo";
  const cuenta = { usuario, contrasena: values.contrasena ?? usuario };
  escribirPerfilDemo(values.datos, values.origen ?? "http://127.0.0.1:18480", values.sobrescribir, cuenta).then(
    (m) => console.log(m),
    (e: Error) => {
      console.error(`No se ha podido escribir el perfil de demostración: ${e.message}`);
      process.exit(1);
    },
  );
}
