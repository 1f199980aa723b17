// The settings store ("lumo-player-store.json"), where the device codes and the PIN digest
// live. It belongs to the data layer; this name stays for the cloud modules that use it.
export { ARCHIVO_AJUSTES, almacenAjustes, guardarAjuste } from "../datos/almacenes";
