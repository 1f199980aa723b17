// The three store files of the page. Each is opened once per run (plataforma keeps the
// handle); everyone who needs a store asks for it here so the options always match.
import { abrirAlmacen, type Almacen } from "../plataforma";

export const ARCHIVO_AJUSTES = "lumo-player-store.json";

/**
 * Settings store: the lists state, the keys, the device codes and the PIN digest. Auto-saved,
 * and saved explicitly after each write.
 */
export function almacenAjustes(): Promise<Almacen> {
  return abrirAlmacen(ARCHIVO_AJUSTES, { autoSave: true });
}

/** Writes a key of the settings store and saves the file at once (auto-save alone would wait). */
export async function guardarAjuste(clave: string, valor: unknown): Promise<void> {
  const almacen = await almacenAjustes();
  await almacen.set(clave, valor);
  await almacen.save();
}

export const ARCHIVO_CANALES = "lumo-player-canales.json";
export const ARCHIVO_CARATULAS = "lumo-player-caratulas.json";

/** Channels store: one key per list id, saved explicitly once per batch of writes. */
export function almacenCanales(): Promise<Almacen> {
  return abrirAlmacen(ARCHIVO_CANALES, { autoSave: false });
}

/** Covers store: "porTmdbId", saved explicitly. */
export function almacenCaratulas(): Promise<Almacen> {
  return abrirAlmacen(ARCHIVO_CARATULAS, { autoSave: false });
}

/** Deletes one key of the settings store and saves the file at once. */
export async function borrarAjuste(clave: string): Promise<void> {
  const a = await almacenAjustes();
  await a.delete(clave);
  await a.save();
}
