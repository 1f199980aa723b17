// The rules of the list editor, apart from its drawing: modes, initial values, the checks
// of the required fields and what a panel entry says about itself.
import { origenM3U, origenXtream } from "../../datos/listas";
import type { Lista, ListaPanel, OrigenLista } from "../../datos/tipos";

export type Modo = "m3u" | "xtream" | "panel";

export const MODOS: readonly { modo: Modo; etiqueta: string }[] = [
  { modo: "m3u", etiqueta: "URL M3U" },
  { modo: "xtream", etiqueta: "Xtream Codes" },
  { modo: "panel", etiqueta: "Desde el panel" },
];

export interface Campos {
  nombre: string;
  url: string;
  servidor: string;
  usuario: string;
  contrasena: string;
}

export const ERROR_ANADIR = "No se ha podido añadir la lista.";
export const ERROR_PANEL = "No se ha podido hablar con el panel.";
export const ERROR_TRAER = "No se ha podido traer la lista.";

/** The mode of the list's origin when editing; "URL M3U" for a new list. */
export function modoInicial(lista?: Lista | null): Modo {
  return lista?.origen.tipo === "xtream" ? "xtream" : "m3u";
}

/** The fields as the editor opens: empty, or the list's name and address or credentials. */
export function camposIniciales(lista?: Lista | null): Campos {
  const campos: Campos = { nombre: "", url: "", servidor: "", usuario: "", contrasena: "" };
  if (!lista) return campos;
  campos.nombre = lista.nombre;
  if (lista.origen.tipo === "m3u_url") campos.url = lista.origen.url;
  else Object.assign(campos, lista.origen.credenciales);
  return campos;
}

export interface FalloCampo {
  campo: keyof Campos;
  mensaje: string;
}

const OBLIGATORIOS: Record<"m3u" | "xtream", FalloCampo[]> = {
  m3u: [{ campo: "url", mensaje: "Escribe la URL de la lista." }],
  xtream: [
    { campo: "servidor", mensaje: "Escribe la dirección del servidor." },
    { campo: "usuario", mensaje: "Escribe el usuario." },
    { campo: "contrasena", mensaje: "Escribe la contraseña." },
  ],
};

/** The first required field left blank, in screen order, or null when all are filled. */
export function comprobarCampos(modo: "m3u" | "xtream", campos: Campos): FalloCampo | null {
  return OBLIGATORIOS[modo].find(({ campo }) => campos[campo].trim() === "") ?? null;
}

/** The origin the fields describe: the address trimmed, the credentials as typed. */
export function origenDeCampos(modo: "m3u" | "xtream", campos: Campos): OrigenLista {
  if (modo === "m3u") return origenM3U(campos.url);
  const { servidor, usuario, contrasena } = campos;
  return origenXtream({ servidor, usuario, contrasena });
}

/** The line under a panel entry's name: its kind and its server or address. */
export function descripcionEntrada(entrada: ListaPanel): string {
  const d = entrada.datos as Partial<Record<"url" | "servidor", unknown>>;
  const texto = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
  if (entrada.tipo === "xtream") return `Xtream · ${texto(d.servidor) ?? "sin servidor"}`;
  return `M3U · ${texto(d.url) ?? "sin URL"}`;
}

/** Whether a panel entry is the one the edited list came from (or was uploaded as). */
export function esLaDeEstaLista(entrada: ListaPanel, lista?: Lista | null): boolean {
  if (!lista || lista.panelId === undefined || entrada.id === null) return false;
  return String(entrada.id) === String(lista.panelId);
}
