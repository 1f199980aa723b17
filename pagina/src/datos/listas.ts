// Building list records, and the refresh policy.
import { cargarCanales } from "./canales";
import type {
  Canal,
  CredencialesXtream,
  Lista,
  ListaPanel,
  OrigenLista,
  PoliticaRefresco,
} from "./tipos";
import { esObjeto } from "./objeto";

export const NOMBRE_LISTA_POR_DEFECTO = "Lista sin nombre";

const HORA_MS = 3_600_000;

/**
 * Whether a list is due for a new download. A missing policy counts as "cada2Dias"; an
 * `actualizadaEn` that does not parse is due under every policy but "manual".
 */
export function debeRefrescarse(
  politica: PoliticaRefresco | undefined | null,
  actualizadaEn: string | undefined | null,
  ahora: Date | number = Date.now(),
): boolean {
  const p = politica ?? "cada2Dias";
  if (p === "manual") return false;
  if (p === "cadaVez") return true;
  const ultima = typeof actualizadaEn === "string" ? Date.parse(actualizadaEn) : NaN;
  if (Number.isNaN(ultima)) return true;
  const horas = p === "diario" ? 24 : 48;
  return Number(ahora) - ultima >= horas * HORA_MS;
}

/** Functions that list building relies on; tests and callers may replace them. */
export interface Construccion {
  cargarCanales: (origen: OrigenLista) => Promise<Canal[]>;
  ahora: () => Date;
  nuevoId: () => string;
}

const construccionPorDefecto: Construccion = {
  cargarCanales,
  ahora: () => new Date(),
  nuevoId: () => crypto.randomUUID(),
};

function nombreDeLista(nombre: string): string {
  return nombre.trim() || NOMBRE_LISTA_POR_DEFECTO;
}

/**
 * A new list, or `existente` edited, from a name and an origin: downloads the channels and
 * fails with the download's message, so nothing is stored unless it succeeded.
 */
export async function construirLista(
  nombre: string,
  origen: OrigenLista,
  existente: Lista | null = null,
  c: Partial<Construccion> = {},
): Promise<Lista> {
  const { cargarCanales: cargar, ahora, nuevoId } = { ...construccionPorDefecto, ...c };
  const canales = await cargar(origen);
  const instante = ahora().toISOString();
  if (existente)
    return {
      ...existente,
      nombre: nombreDeLista(nombre),
      origen,
      canales,
      actualizadaEn: instante,
    };
  return {
    id: nuevoId(),
    nombre: nombreDeLista(nombre),
    origen,
    canales,
    creadaEn: instante,
    actualizadaEn: instante,
  };
}

export function origenM3U(url: string): OrigenLista {
  return { tipo: "m3u_url", url: url.trim() };
}

export function origenXtream(credenciales: CredencialesXtream): OrigenLista {
  const { servidor, usuario, contrasena } = credenciales;
  return { tipo: "xtream", credenciales: { servidor, usuario, contrasena } };
}

function campo(datos: unknown, clave: string): string {
  if (!esObjeto(datos)) return "";
  const v = datos[clave];
  return typeof v === "string" ? v : "";
}

/** The origin of a web panel entry; fields missing in its data count as empty. */
export function origenDePanel(entrada: ListaPanel): OrigenLista {
  const d = entrada.datos;
  if (entrada.tipo === "xtream")
    return origenXtream({
      servidor: campo(d, "servidor"),
      usuario: campo(d, "usuario"),
      contrasena: campo(d, "contrasena"),
    });
  return origenM3U(campo(d, "url"));
}

/**
 * A list brought from the web panel, new or into `existente`; it takes the entry's id. An
 * entry without id leaves the list without `panelId`, written as an own member set to
 * undefined: `editarListaActiva` reads that as "no id" rather than as a record built before
 * an upload gave the list its id.
 */
export async function listaDesdePanel(
  entrada: ListaPanel,
  existente: Lista | null = null,
  c: Partial<Construccion> = {},
): Promise<Lista> {
  const lista = await construirLista(entrada.nombre ?? "", origenDePanel(entrada), existente, c);
  const sinId = entrada.id === null || entrada.id === undefined;
  return { ...lista, panelId: sinId ? undefined : entrada.id! };
}
