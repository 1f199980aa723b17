// The settings store ("lumo-player-store.json"), where the device codes and the PIN digest live.
import { abrirAlmacen, type Almacen } from "../plataforma";

export const ARCHIVO_AJUSTES = "lumo-player-store.json";

export function almacenAjustes(): Promise<Almacen> {
  return abrirAlmacen(ARCHIVO_AJUSTES, { autoSave: true });
}

/** Writes a key and saves the file at once (auto-save alone would wait). */
export async function guardarAjuste(clave: string, valor: unknown): Promise<void> {
  const almacen = await almacenAjustes();
  await almacen.set(clave, valor);
  await almacen.save();
}
