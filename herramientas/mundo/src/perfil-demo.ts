/**
 * Writes a demo profile: the two store files of the program with one Xtream list of the local
 * panel, already active, and its live channels, so the player opens straight onto the world.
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
import { analizarLista, idDeCanal } from "../../../pagina/src/datos/m3u.ts";
import { configPorDefecto, type Canal } from "../../../pagina/src/datos/tipos.ts";

// The demo profile is written with the program's own rules (ids, live filter, defaults).
export { idDeCanal };

/** The live channels of a playlist, as the program keeps them. */
export function canalesDeM3u(texto: string): Canal[] {
  return analizarLista(texto).canales;
}

const IDENTIFICADOR = "com.harwick.lumoplayer";

/**
 * Writes the two store files of a profile holding one active list with its channels (the
 * demo, and the benchmarks with their own lists). Extra members of the list and the
 * configuration go in as given.
 */
export function escribirListaActiva(
  datos: string,
  lista: { nombre: string; origen: unknown; panelId?: string },
  canales: Canal[],
  config: Partial<ReturnType<typeof configPorDefecto>> = {},
): void {
  const carpeta = join(datos, IDENTIFICADOR);
  const id = randomUUID();
  const ahora = new Date().toISOString();
  const estadoListas = {
    listaActivaId: id,
    listas: {
      [id]: {
        lista: { id, ...lista, creadaEn: ahora, actualizadaEn: ahora },
        config: { ...configPorDefecto(), ...config },
      },
    },
  };
  mkdirSync(carpeta, { recursive: true, mode: 0o700 });
  // The stores hold credentials: readable by the user alone, as the program creates them.
  writeFileSync(join(carpeta, "lumo-player-canales.json"), JSON.stringify({ [id]: canales }), { mode: 0o600 });
  writeFileSync(join(carpeta, "lumo-player-store.json"), JSON.stringify({ estadoListas }, null, 2), { mode: 0o600 });
}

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
  const credenciales = { servidor: origen, ...cuenta };
  const consulta = new URLSearchParams({ username: cuenta.usuario, password: cuenta.contrasena, type: "m3u_plus", output: "m3u8" });
  const r = await fetch(`${origen}/get.php?${consulta}`);
  if (!r.ok) throw new Error(`el panel local respondió ${r.status}`);
  const canales = canalesDeM3u(await r.text());
  escribirListaActiva(datos, { nombre: "Demostración (mundo local)", origen: { tipo: "xtream", credenciales } }, canales);
  return `Perfil de demostración escrito en ${carpeta} (${canales.length} canales)`;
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
