// The three store files of the page. Each is opened once per run (plataforma keeps the
// handle); everyone who needs a store asks for it here so the options always match.
import { abrirAlmacen, type Almacen } from "../plataforma";
import { almacenAjustes } from "../nube/ajustes";

// The settings store (auto-saved, and saved explicitly after each write) is shared with the
// device codes and the PIN.
export { ARCHIVO_AJUSTES, almacenAjustes, guardarAjuste } from "../nube/ajustes";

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
