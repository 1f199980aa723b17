// The film and series catalogues of one list origin, and the account expiry. Both are
// small external stores; a result that arrives after the origin changed is dropped.
import { textoDeError } from "./errores";
import type {
  CredencialesXtream,
  DetalleSerie,
  EstadoCatalogo,
  InfoCuenta,
  OrigenLista,
  Pelicula,
  Serie,
} from "./tipos";
import { desempaquetar, type PaqueteCatalogo } from "./paquete-catalogo";
import type { PedidoCatalogo, RespuestaCatalogo } from "./catalogo.worker";
import {
  ERROR_RESPUESTA_PANEL,
  ERROR_SIN_CATALOGO,
  credencialesDeOrigen,
  pedirDetalleSerie,
  pedirExpiracion,
  pedirNombresCategorias,
  pedirTextoPanel,
  peliculasDeRespuesta,
  seriesDeRespuesta,
  type TipoCatalogo,
} from "./xtream";

export const ERROR_PELICULAS = "No se han podido cargar las películas.";
export const ERROR_SERIES = "No se han podido cargar las series.";
export const ERROR_CUENTA = "No se ha podido comprobar.";

export interface EstadoCargador {
  credenciales: CredencialesXtream | null;
  disponible: boolean;
  peliculas: EstadoCatalogo<Pelicula>;
  series: EstadoCatalogo<Serie>;
}

function catalogoVacio<T extends Pelicula | Serie>(): EstadoCatalogo<T> {
  return { items: [], nombresCategorias: {}, cargando: false, cargado: false, error: null };
}

function claveDeOrigen(origen: OrigenLista | null): string {
  return origen ? JSON.stringify(origen) : "";
}

/** The panel's answer decoded on this thread (where workers are missing or fail to start). */
function decodificarAqui(tipo: TipoCatalogo, texto: string): Pelicula[] | Serie[] {
  let valor: unknown;
  try {
    valor = JSON.parse(texto);
  } catch {
    throw new Error(ERROR_RESPUESTA_PANEL);
  }
  return tipo === "peliculas" ? peliculasDeRespuesta(valor) : seriesDeRespuesta(valor);
}

/** The worker's package made into records, a slice per task so the page never stalls. */
async function desempaquetarPorTareas(p: PaqueteCatalogo): Promise<Pelicula[] | Serie[]> {
  const pasos = desempaquetar(p);
  for (;;) {
    const r = pasos.next();
    if (r.done) return r.value;
    await new Promise((siguiente) => setTimeout(siguiente, 0));
  }
}

/**
 * A film or series list decoded in a worker: parsing tens of megabytes of JSON is seconds of
 * work on a large panel (long enough for the host to take the page for hung), and its
 * garbage stays in the worker's heap, which ends with it.
 */
function decodificarEnSegundoPlano(
  tipo: TipoCatalogo,
  texto: string,
): Promise<Pelicula[] | Serie[]> {
  if (typeof Worker === "undefined") return Promise.resolve(decodificarAqui(tipo, texto));
  let trabajador: Worker;
  try {
    trabajador = new Worker(new URL("./catalogo.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return Promise.resolve(decodificarAqui(tipo, texto));
  }
  return new Promise<Pelicula[] | Serie[]>((resolver, rechazar) => {
    const terminar = (resultado: () => Promise<Pelicula[] | Serie[]> | Pelicula[] | Serie[]) => {
      trabajador.terminate();
      try {
        Promise.resolve(resultado()).then(resolver, rechazar);
      } catch (e) {
        rechazar(e);
      }
    };
    trabajador.onmessage = (e: MessageEvent<RespuestaCatalogo>) => {
      const r = e.data;
      terminar(() => {
        if ("error" in r) throw new Error(r.error);
        return desempaquetarPorTareas(r.paquete);
      });
    };
    trabajador.onerror = (e) => {
      e.preventDefault();
      terminar(() => decodificarAqui(tipo, texto));
    };
    trabajador.onmessageerror = () => terminar(() => decodificarAqui(tipo, texto));
    const pedido: PedidoCatalogo = { tipo, texto };
    trabajador.postMessage(pedido);
  });
}

/** A section's list from the panel: its text through the host, decoded off this thread. */
async function pedirItems(
  c: CredencialesXtream,
  tipo: TipoCatalogo,
): Promise<Pelicula[] | Serie[]> {
  const texto = await pedirTextoPanel(c, tipo === "peliculas" ? "get_vod_streams" : "get_series");
  return decodificarEnSegundoPlano(tipo, texto);
}

class Oyentes {
  private readonly fs = new Set<() => void>();
  suscribir = (f: () => void) => {
    this.fs.add(f);
    return () => this.fs.delete(f);
  };
  avisar() {
    for (const f of [...this.fs]) f();
  }
}

/** Loads the catalogues of one origin at a time; `fijarOrigen` switches and empties them. */
export class CargadorCatalogo {
  private estado: EstadoCargador = {
    credenciales: null,
    disponible: false,
    peliculas: catalogoVacio(),
    series: catalogoVacio(),
  };
  private claveOrigen = "";
  // Bumped on every origin change; a load started under another generation is stale.
  private generacion = 0;
  private readonly cargas = { peliculas: 0, series: 0 };
  private detalles = new Map<string, DetalleSerie>();
  private readonly oyentes = new Oyentes();

  constructor(origen: OrigenLista | null = null) {
    this.fijarOrigen(origen);
  }

  suscribir = this.oyentes.suscribir;
  obtenerInstantanea = (): EstadoCargador => this.estado;
  subscribe = this.suscribir;
  getSnapshot = this.obtenerInstantanea;

  get disponible(): boolean {
    return this.estado.disponible;
  }

  private poner(cambio: Partial<EstadoCargador>) {
    this.estado = { ...this.estado, ...cambio };
    this.oyentes.avisar();
  }

  /** Follows the active list's origin; a different origin empties both catalogues. */
  fijarOrigen = (origen: OrigenLista | null): void => {
    const clave = claveDeOrigen(origen);
    if (clave === this.claveOrigen && this.generacion > 0) return;
    this.claveOrigen = clave;
    this.generacion++;
    this.detalles = new Map();
    const credenciales = origen ? credencialesDeOrigen(origen) : null;
    this.poner({
      credenciales,
      disponible: credenciales !== null,
      peliculas: catalogoVacio(),
      series: catalogoVacio(),
    });
  };

  cargarPeliculas = (forzar = false): Promise<void> => this.cargarCatalogo("peliculas", forzar);
  cargarSeries = (forzar = false): Promise<void> => this.cargarCatalogo("series", forzar);

  private async cargarCatalogo(tipo: TipoCatalogo, forzar: boolean): Promise<void> {
    const c = this.estado.credenciales;
    const actual = this.estado[tipo];
    if (!c || (!forzar && (actual.cargando || actual.cargado))) return;
    const generacion = this.generacion;
    const carga = ++this.cargas[tipo];
    const vigente = () => generacion === this.generacion && carga === this.cargas[tipo];
    this.poner({ [tipo]: { ...actual, cargando: true, error: null } });
    try {
      const [nombresCategorias, items] = await Promise.all([
        pedirNombresCategorias(c, tipo),
        pedirItems(c, tipo),
      ]);
      if (!vigente()) return;
      this.poner({
        [tipo]: { items, nombresCategorias, cargando: false, cargado: true, error: null },
      });
    } catch (e) {
      if (!vigente()) return;
      const error = textoDeError(e, tipo === "peliculas" ? ERROR_PELICULAS : ERROR_SERIES);
      this.poner({ [tipo]: { ...this.estado[tipo], cargando: false, error } });
    }
  }

  /** The seasons and episodes of a series; cached per series id until the origin changes. */
  obtenerDetalleSerie = async (serie: Serie): Promise<DetalleSerie> => {
    const enCache = this.detalles.get(serie.id);
    if (enCache) return enCache;
    const c = this.estado.credenciales;
    if (!c) throw new Error(ERROR_SIN_CATALOGO);
    const generacion = this.generacion;
    const detalle = await pedirDetalleSerie(c, serie);
    if (generacion === this.generacion) this.detalles.set(serie.id, detalle);
    return detalle;
  };
}

const CUENTA_VACIA: InfoCuenta = { cargando: false, expiracion: null, error: null };

/** The account expiry of the active list's credentials. */
export class InfoCuentaPanel {
  private estado: InfoCuenta = CUENTA_VACIA;
  private clave = "";
  private peticion = 0;
  private readonly oyentes = new Oyentes();

  suscribir = this.oyentes.suscribir;
  obtenerInstantanea = (): InfoCuenta => this.estado;
  subscribe = this.suscribir;
  getSnapshot = this.obtenerInstantanea;

  private poner(estado: InfoCuenta) {
    this.estado = estado;
    this.oyentes.avisar();
  }

  /** Asks again whenever the credentials change; a stale answer is dropped. */
  seguir = (credenciales: CredencialesXtream | null): Promise<void> => {
    const clave = credenciales ? JSON.stringify(credenciales) : "";
    if (clave === this.clave) return Promise.resolve();
    this.clave = clave;
    const peticion = ++this.peticion;
    if (!credenciales) {
      this.poner(CUENTA_VACIA);
      return Promise.resolve();
    }
    this.poner({ cargando: true, expiracion: null, error: null });
    return pedirExpiracion(credenciales).then(
      (expiracion) => {
        if (peticion === this.peticion) this.poner({ cargando: false, expiracion, error: null });
      },
      (e) => {
        if (peticion === this.peticion)
          this.poner({ cargando: false, expiracion: null, error: textoDeError(e, ERROR_CUENTA) });
      },
    );
  };
}

/** The expiry date as the account card writes it: "31 de enero de 2026". */
export function formatearExpiracion(fecha: Date): string {
  return fecha.toLocaleDateString("es-ES", { day: "numeric", month: "long", year: "numeric" });
}
