// Rules that change a list's configuration. Each returns a new ConfigLista and leaves the
// given one untouched; when nothing changes it returns the given object itself, so callers
// can tell a no-op by identity. Keys come from playlists and user input ("constructor",
// "__proto__" are possible group titles), so records are read through own properties only.
import {
  POLITICAS_REFRESCO,
  configPorDefecto,
  type ConfigLista,
  type PoliticaRefresco,
} from "./tipos";

export const MAX_RECIENTES = 20;

type Registro<T> = Record<string, T>;

/** The own member `clave` of a record, never one inherited from Object.prototype. */
export function propio<T>(registro: Registro<T>, clave: string): T | undefined {
  return Object.hasOwn(registro, clave) ? registro[clave] : undefined;
}

function sin<T>(registro: Registro<T>, clave: string): Registro<T> {
  if (!Object.hasOwn(registro, clave)) return registro;
  const { [clave]: _quitado, ...resto } = registro;
  void _quitado;
  return resto;
}

function con<T>(registro: Registro<T>, clave: string, valor: T): Registro<T> {
  return { ...registro, [clave]: valor };
}

function alternar(lista: string[], x: string): string[] {
  return lista.includes(x) ? lista.filter((y) => y !== x) : [...lista, x];
}

function ocultarTodas(lista: string[], claves: readonly string[], ocultar: boolean): string[] {
  if (ocultar) {
    const nuevas = [...new Set(claves)].filter((c) => !lista.includes(c));
    return nuevas.length ? [...lista, ...nuevas] : lista;
  }
  const quitar = new Set(claves);
  const resto = lista.filter((c) => !quitar.has(c));
  return resto.length === lista.length ? lista : resto;
}

/** The user's name for something: trimmed text; empty or equal to `propio` removes it. */
function nombrar(registro: Registro<string>, clave: string, texto: string, original: string) {
  const t = texto.trim();
  if (!t || t === original) return sin(registro, clave);
  return propio(registro, clave) === t ? registro : con(registro, clave, t);
}

function cambiar<K extends keyof ConfigLista>(
  config: ConfigLista,
  miembro: K,
  valor: ConfigLista[K],
): ConfigLista {
  return config[miembro] === valor ? config : { ...config, [miembro]: valor };
}

// ---- Live categories and channels ----

export function alternarGrupoOculto(config: ConfigLista, clave: string): ConfigLista {
  return cambiar(config, "gruposOcultos", alternar(config.gruposOcultos, clave));
}

export function ocultarGrupos(config: ConfigLista, claves: readonly string[], ocultar: boolean) {
  return cambiar(config, "gruposOcultos", ocultarTodas(config.gruposOcultos, claves, ocultar));
}

export function renombrarGrupo(config: ConfigLista, clave: string, texto: string): ConfigLista {
  return cambiar(config, "nombresGrupos", nombrar(config.nombresGrupos, clave, texto, clave));
}

/**
 * Swaps a category with its neighbour in the order the screen shows (`mostradas`, every
 * key); the whole resulting order is stored.
 */
export function moverGrupo(
  config: ConfigLista,
  mostradas: readonly string[],
  clave: string,
  sentido: "arriba" | "abajo",
): ConfigLista {
  const i = mostradas.indexOf(clave);
  const j = sentido === "arriba" ? i - 1 : i + 1;
  if (i < 0 || j < 0 || j >= mostradas.length) return config;
  const orden = [...mostradas];
  [orden[i], orden[j]] = [orden[j], orden[i]];
  return { ...config, ordenGrupos: orden };
}

export function alternarFavorito(config: ConfigLista, id: string): ConfigLista {
  return cambiar(config, "favoritos", alternar(config.favoritos, id));
}

/** Renames a channel; its playlist name (`nombre`) or blanks remove the user's name. */
export function renombrarCanal(config: ConfigLista, id: string, texto: string, nombre: string) {
  return cambiar(config, "nombresCanales", nombrar(config.nombresCanales, id, texto, nombre));
}

/** Moves a channel to the category `texto`; its playlist group (`grupo`) or blanks undo it. */
export function moverCanal(config: ConfigLista, id: string, grupo: string, texto: string) {
  return cambiar(config, "grupoDeCanal", nombrar(config.grupoDeCanal, id, texto, grupo));
}

// ---- Film and series categories ----

export type TipoCatalogo = "peliculas" | "series";

const OCULTAS = { peliculas: "categoriasVodOcultas", series: "categoriasSeriesOcultas" } as const;
const NOMBRES = { peliculas: "nombresCategoriasVod", series: "nombresCategoriasSeries" } as const;

export function alternarCategoriaOculta(config: ConfigLista, tipo: TipoCatalogo, id: string) {
  return cambiar(config, OCULTAS[tipo], alternar(config[OCULTAS[tipo]], id));
}

export function ocultarCategorias(
  config: ConfigLista,
  tipo: TipoCatalogo,
  ids: readonly string[],
  ocultar: boolean,
): ConfigLista {
  return cambiar(config, OCULTAS[tipo], ocultarTodas(config[OCULTAS[tipo]], ids, ocultar));
}

/** Renames a film or series category; the panel's own name is kept as the user's name. */
export function renombrarCategoria(
  config: ConfigLista,
  tipo: TipoCatalogo,
  id: string,
  texto: string,
): ConfigLista {
  return cambiar(config, NOMBRES[tipo], nombrar(config[NOMBRES[tipo]], id, texto, id));
}

// ---- Own categories ----

/**
 * The own categories' names in creation order: those of `ordenMisCategorias` that exist,
 * then any other member of `misCategorias` (added by a version that did not keep the order),
 * in member order.
 */
export function nombresCategoriasPropias(
  config: Pick<ConfigLista, "misCategorias" | "ordenMisCategorias">,
): string[] {
  const mis = config.misCategorias;
  const nombres = new Set<string>();
  for (const n of config.ordenMisCategorias) if (Object.hasOwn(mis, n)) nombres.add(n);
  for (const n of Object.keys(mis)) nombres.add(n);
  return [...nombres];
}

/** The own categories in creation order, each with its channel ids. */
export function categoriasPropias(
  config: Pick<ConfigLista, "misCategorias" | "ordenMisCategorias">,
): [string, string[]][] {
  return nombresCategoriasPropias(config).map((n) => [n, config.misCategorias[n]]);
}

export function crearCategoriaPropia(config: ConfigLista, nombre: string): ConfigLista {
  const n = nombre.trim();
  if (!n || Object.hasOwn(config.misCategorias, n)) return config;
  return {
    ...config,
    misCategorias: con<string[]>(config.misCategorias, n, []),
    ordenMisCategorias: [...nombresCategoriasPropias(config), n],
  };
}

export function borrarCategoriaPropia(config: ConfigLista, nombre: string): ConfigLista {
  if (!Object.hasOwn(config.misCategorias, nombre)) return config;
  return {
    ...config,
    misCategorias: sin(config.misCategorias, nombre),
    ordenMisCategorias: nombresCategoriasPropias(config).filter((n) => n !== nombre),
  };
}

/** Renames an own category; the renamed one goes to the end of the order. */
export function renombrarCategoriaPropia(config: ConfigLista, viejo: string, nuevo: string) {
  const n = nuevo.trim();
  const mis = config.misCategorias;
  if (!n || n === viejo || !Object.hasOwn(mis, viejo) || Object.hasOwn(mis, n)) return config;
  return {
    ...config,
    misCategorias: con(sin(mis, viejo), n, mis[viejo]),
    ordenMisCategorias: [...nombresCategoriasPropias(config).filter((x) => x !== viejo), n],
  };
}

export function fijarCanalesCategoriaPropia(
  config: ConfigLista,
  nombre: string,
  ids: readonly string[],
): ConfigLista {
  if (!Object.hasOwn(config.misCategorias, nombre)) return config;
  return { ...config, misCategorias: con(config.misCategorias, nombre, [...new Set(ids)]) };
}

// ---- Recents and refresh policy ----

export type TipoReciente = "canales" | "peliculas" | "series";

const RECIENTES = {
  canales: "canalesRecientes",
  peliculas: "peliculasRecientes",
  series: "seriesRecientes",
} as const;

/** Puts an opened item first in its recents, without repeats, keeping the newest 20. */
export function registrarReciente(config: ConfigLista, tipo: TipoReciente, id: string) {
  const actuales = config[RECIENTES[tipo]];
  if (actuales[0] === id) return config;
  const nuevos = [id, ...actuales.filter((x) => x !== id)].slice(0, MAX_RECIENTES);
  return { ...config, [RECIENTES[tipo]]: nuevos };
}

export function vaciarRecientes(config: ConfigLista, tipo: TipoReciente): ConfigLista {
  return config[RECIENTES[tipo]].length ? { ...config, [RECIENTES[tipo]]: [] } : config;
}

export function fijarRefresco(config: ConfigLista, politica: PoliticaRefresco): ConfigLista {
  return cambiar(config, "refrescoAutomatico", politica);
}

// ---- Pruning and completing ----

/**
 * Keeps the per-channel settings of channels that are still in the list: hidden channels,
 * favourites, channel names and moves. Own categories and recents may keep vanished ids
 * (the views skip them).
 */
export function podarConfig(config: ConfigLista, ids: ReadonlySet<string>): ConfigLista {
  const filtrar = (lista: string[]) => {
    const resto = lista.filter((id) => ids.has(id));
    return resto.length === lista.length ? lista : resto;
  };
  const filtrarRegistro = (r: Registro<string>) => {
    const claves = Object.keys(r);
    const quedan = claves.filter((id) => ids.has(id));
    return quedan.length === claves.length
      ? r
      : Object.fromEntries(quedan.map((id) => [id, r[id]]));
  };
  const podada: ConfigLista = {
    ...config,
    canalesOcultos: filtrar(config.canalesOcultos),
    favoritos: filtrar(config.favoritos),
    nombresCanales: filtrarRegistro(config.nombresCanales),
    grupoDeCanal: filtrarRegistro(config.grupoDeCanal),
  };
  const igual =
    podada.canalesOcultos === config.canalesOcultos &&
    podada.favoritos === config.favoritos &&
    podada.nombresCanales === config.nombresCanales &&
    podada.grupoDeCanal === config.grupoDeCanal;
  return igual ? config : podada;
}

function esRegistro(v: unknown): v is Registro<unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function textos(v: unknown): string[] | undefined {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : undefined;
}

function registroDe<T>(v: unknown, leer: (x: unknown) => T | undefined): Registro<T> | undefined {
  if (!esRegistro(v)) return undefined;
  const pares: [string, T][] = [];
  for (const [k, x] of Object.entries(v)) {
    const valor = leer(x);
    if (valor !== undefined) pares.push([k, valor]);
  }
  // fromEntries defines own members, so a key "__proto__" stays a plain key.
  return Object.fromEntries(pares);
}

const comoTexto = (x: unknown) => (typeof x === "string" ? x : undefined);

/** Only read for the type of each member: which ones are lists. */
const FORMA_POR_DEFECTO = configPorDefecto();

/**
 * A configuration member as this version reads it (texts of a list kept, other items
 * dropped), or undefined when the value has another shape altogether.
 */
export function leerMiembroConfig(clave: keyof ConfigLista, v: unknown): unknown {
  if (clave === "refrescoAutomatico")
    return POLITICAS_REFRESCO.includes(v as PoliticaRefresco) ? v : undefined;
  if (clave === "misCategorias") return registroDe(v, textos);
  if (Array.isArray(FORMA_POR_DEFECTO[clave])) return textos(v);
  return registroDe(v, comoTexto);
}

/**
 * A stored configuration over the defaults: members added in later versions get their
 * defaults, stored ones win, and a member of the wrong type is replaced by its default so
 * that no view meets, say, a null where it expects a list. Unknown members are kept.
 */
export function completarConfig(guardada: unknown): ConfigLista {
  const config = configPorDefecto();
  if (!esRegistro(guardada)) return config;
  const resultado: Registro<unknown> = { ...guardada };
  for (const [clave, porDefecto] of Object.entries(config))
    resultado[clave] = leerMiembroConfig(clave as keyof ConfigLista, guardada[clave]) ?? porDefecto;
  const completa = resultado as unknown as ConfigLista;
  completa.ordenMisCategorias = nombresCategoriasPropias(completa);
  return completa;
}
