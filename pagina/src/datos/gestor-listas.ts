// The list manager: owns the lists state in memory, offers its operations, saves itself
// 300 ms after the last change and keeps each list known to the web panel. It is a small
// external store (suscribir/obtenerInstantanea, also as subscribe/getSnapshot) that React
// reads with useSyncExternalStore.
import { cargarCanales as cargarCanalesReal } from "./canales";
import { podarConfig } from "./configuracion";
import { juzgarRefresco, textoRechazo } from "./refresco";
import { registrarEvento } from "./diagnostico";
import { esRechazoDelServidor, textoDeError } from "./errores";
import { GuardadorListas, cargarEstadoListas, estadoVacio } from "./estado-listas";
import { debeRefrescarse } from "./listas";
import { anotarDirectos, conIdsUnicos, idsPorDireccion } from "./m3u";
import {
  configPorDefecto,
  type Canal,
  type ConfigLista,
  type EntradaLista,
  type EstadoListas,
  type IdPanel,
  type Lista,
  type OrigenLista,
} from "./tipos";

/** The web panel's list procedures, as the manager needs them. */
export interface ServiciosPanel {
  /** Saves the list on the panel ("guardar_lista_dispositivo_id"); resolves with its id there. */
  guardarLista(lista: Lista): Promise<unknown>;
  /** Whether deleting needs the panel's PIN ("hay_pin_borrado"). */
  hayPinBorrado(): Promise<boolean>;
  /** Deletes the entry on the panel ("eliminar_lista_dispositivo"). */
  eliminarLista(panelId: IdPanel, pin: string | null): Promise<void>;
}

/** The native dialogs of the removal flow (prompt, alert, confirm). */
export interface DialogosBorrado {
  pedirTexto(mensaje: string): Promise<string | null> | string | null;
  avisar(mensaje: string): Promise<void> | void;
  confirmar(mensaje: string): Promise<boolean> | boolean;
}

export const ERROR_SIN_PANEL = "No hay panel web en esta versión de la página.";

/**
 * Stand-in for a manager built without the web panel (tests of screens): uploads fail and
 * are recorded in the diagnostics, removals proceed as if the panel answered.
 */
export const serviciosSinPanel: ServiciosPanel = {
  guardarLista: () => Promise.reject(new Error(ERROR_SIN_PANEL)),
  hayPinBorrado: () => Promise.resolve(false),
  eliminarLista: () => Promise.resolve(),
};

export interface OpcionesGestor {
  dialogos: DialogosBorrado;
  /**
   * The web panel's list procedures. The data layer does not reach the cloud by itself: the
   * page passes `serviciosPanel` of `nube/listas-panel`. Without them, `serviciosSinPanel`.
   */
  servicios?: ServiciosPanel;
  cargarCanales?: (origen: OrigenLista) => Promise<Canal[]>;
  ahora?: () => Date;
  retardoGuardadoMs?: number;
}

export interface InstantaneaListas {
  /** True until the lists state has been read. */
  cargando: boolean;
  /** True while a refresh runs. */
  refrescando: boolean;
  /** Set when the stored state could not be read; nothing is saved then. */
  errorCarga: string | null;
  /**
   * The host's message of the last save that failed (a full disk, a read-only data folder),
   * for the user; null once a save succeeds. The state stays in memory and the next change
   * tries again.
   */
  errorGuardado: string | null;
  /** Stored lists that could not be read: kept in the file as they were, not shown. */
  listasIlegibles: number;
  /**
   * The last refresh refused because its result was empty or kept too little: which list,
   * and what to tell the user. The next «⟳ Actualizar ahora» of that list applies the
   * download whatever it holds. Cleared when a refresh of that list is applied.
   */
  refrescoRechazado: { listaId: string; texto: string } | null;
  estado: EstadoListas;
  /** The entries in stored order. */
  listas: EntradaLista[];
  listaActiva: Lista | null;
  /** The active list's configuration, or the defaults when no list is active. */
  configActiva: ConfigLista;
}

export const PREGUNTA_PIN = "Escribe el PIN para borrar esta lista:";
export const PREFIJO_NO_BORRADA = "No se ha borrado: ";
export const PREGUNTA_SIN_PANEL =
  "No se ha podido avisar al panel web, así que allí seguirá apareciendo. ¿La borro igualmente de este aparato?";
export const ERROR_CARGA_LISTAS =
  "No se han podido leer tus listas guardadas. Para no borrarlas, no se guardará ningún cambio hasta que se puedan leer.";

/** The notice for lists whose channels could not be read (shown empty, kept in the file). */
export function textoCanalesIlegibles(nombres: readonly string[]): string | null {
  if (nombres.length === 0) return null;
  const cuales = nombres.map((n) => `«${n}»`).join(", ");
  return nombres.length === 1
    ? `No se han podido leer los canales de ${cuales}: se conservan en el archivo y se muestra vacía hasta que se actualice.`
    : `No se han podido leer los canales de ${cuales}: se conservan en el archivo y se muestran vacías hasta que se actualicen.`;
}
export const ERROR_GUARDADO_LISTAS = "No se han podido guardar tus listas";

/**
 * How the host's refusal of a save begins when the store file would be larger than what a
 * start can read; the file on disk is kept as it was.
 */
export const PREFIJO_DEMASIADO_GRANDE = "No se ha podido guardar: los datos ocuparían ";

/** The text shown while the lists cannot be saved, from the host's reason. */
export function textoErrorGuardado(error: unknown): string {
  const motivo = textoDeError(error, ERROR_GUARDADO_LISTAS).replace(/\.$/, "");
  // Retrying cannot help a store that is too large: only removing something can.
  if (motivo.startsWith(PREFIJO_DEMASIADO_GRANDE))
    return `${motivo}. Lo guardado antes se conserva; los cambios de ahora se perderán al salir si no borras alguna lista grande.`;
  return `${motivo}. Tus cambios siguen aquí y se volverán a guardar con el próximo cambio.`;
}

const CONFIG_SIN_LISTA: ConfigLista = Object.freeze(configPorDefecto());

function mismoOrigen(a: OrigenLista, b: OrigenLista): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export class GestorListas {
  private estado: EstadoListas = estadoVacio();
  private cargando = true;
  private refrescando = false;
  private errorCarga: string | null = null;
  private errorGuardado: string | null = null;
  private listasIlegibles = 0;
  private refrescoRechazado: InstantaneaListas["refrescoRechazado"] = null;
  private instantanea: InstantaneaListas;
  private readonly oyentes = new Set<() => void>();
  private guardador: GuardadorListas | null = null;
  private temporizador: ReturnType<typeof setTimeout> | undefined;
  private inicio: Promise<void> | null = null;
  private refrescoAutomaticoHecho = false;
  private refrescoEnCurso: Promise<boolean> | null = null;
  private readonly subidas = new Map<string, Promise<IdPanel | null>>();
  private readonly eliminando = new Set<string>();
  private readonly cargarCanales: (origen: OrigenLista) => Promise<Canal[]>;
  private readonly ahora: () => Date;
  private readonly retardo: number;
  private readonly servicios: ServiciosPanel;

  constructor(private readonly opciones: OpcionesGestor) {
    this.servicios = opciones.servicios ?? serviciosSinPanel;
    this.cargarCanales = opciones.cargarCanales ?? cargarCanalesReal;
    this.ahora = opciones.ahora ?? (() => new Date());
    this.retardo = opciones.retardoGuardadoMs ?? 300;
    this.instantanea = this.construirInstantanea();
  }

  // ---- External store ----

  suscribir = (oyente: () => void): (() => void) => {
    this.oyentes.add(oyente);
    return () => this.oyentes.delete(oyente);
  };

  obtenerInstantanea = (): InstantaneaListas => this.instantanea;

  subscribe = this.suscribir;
  getSnapshot = this.obtenerInstantanea;

  private construirInstantanea(): InstantaneaListas {
    const { estado } = this;
    const activa = estado.listaActivaId !== null ? estado.listas[estado.listaActivaId] : undefined;
    return {
      cargando: this.cargando,
      refrescando: this.refrescando,
      errorCarga: this.errorCarga,
      errorGuardado: this.errorGuardado,
      listasIlegibles: this.listasIlegibles,
      refrescoRechazado: this.refrescoRechazado,
      estado,
      listas: Object.values(estado.listas),
      listaActiva: activa?.lista ?? null,
      configActiva: activa?.config ?? CONFIG_SIN_LISTA,
    };
  }

  private emitir(): void {
    this.instantanea = this.construirInstantanea();
    for (const f of [...this.oyentes]) f();
  }

  /** Replaces the state, notifies, schedules the save and the once-per-run refresh test. */
  private cambiarEstado(estado: EstadoListas): void {
    this.estado = estado;
    this.emitir();
    this.programarGuardado();
    this.comprobarRefrescoAutomatico();
  }

  private entrada(id: string): EntradaLista | undefined {
    return Object.hasOwn(this.estado.listas, id) ? this.estado.listas[id] : undefined;
  }

  private conEntrada(id: string, entrada: EntradaLista): EstadoListas {
    return { ...this.estado, listas: { ...this.estado.listas, [id]: entrada } };
  }

  // ---- Loading and saving ----

  /** Loads the lists state once; later calls return the same promise. */
  iniciar = (): Promise<void> => {
    this.inicio ??= this.cargar();
    return this.inicio;
  };

  private async cargar(): Promise<void> {
    try {
      const { estado, guardados, intactos, canalesIlegibles, directos } =
        await cargarEstadoListas();
      // The reader checked every stored channel: the views need not check them again.
      for (const canales of directos) anotarDirectos(canales);
      this.guardador = new GuardadorListas(guardados, intactos);
      this.estado = estado;
      this.listasIlegibles =
        Object.keys(intactos?.listas ?? {}).length + (intactos?.estadoIlegible ? 1 : 0);
      this.errorCarga = textoCanalesIlegibles(canalesIlegibles ?? []);
    } catch {
      // Saving over a store that could not be read would erase the user's lists.
      this.errorCarga = ERROR_CARGA_LISTAS;
    }
    this.cargando = false;
    this.cambiarEstado(this.estado);
    for (const { lista } of Object.values(this.estado.listas))
      if (lista.panelId === undefined) this.subir(lista.id);
  }

  private programarGuardado(): void {
    if (this.cargando || !this.guardador) return;
    clearTimeout(this.temporizador);
    this.temporizador = setTimeout(() => {
      this.temporizador = undefined;
      void this.guardarAhora();
    }, this.retardo);
  }

  private guardarAhora(): Promise<void> {
    if (!this.guardador) return Promise.resolve();
    // A failure is shown until a save succeeds; the next change tries again.
    return this.guardador.guardar(this.estado).then(
      () => this.ponerErrorGuardado(null),
      (error: unknown) => this.ponerErrorGuardado(textoErrorGuardado(error)),
    );
  }

  private ponerErrorGuardado(texto: string | null): void {
    if (this.errorGuardado === texto) return;
    this.errorGuardado = texto;
    this.emitir();
  }

  /** Writes a pending change now and waits until every save under way has ended. */
  vaciarGuardado = async (): Promise<void> => {
    if (this.temporizador !== undefined) {
      clearTimeout(this.temporizador);
      this.temporizador = undefined;
      void this.guardarAhora();
    }
    await this.guardador?.terminado();
  };

  // ---- Operations ----

  /** Adds a new list with a fresh configuration, makes it active and uploads it. */
  anadirLista = (lista: Lista): void => {
    if (this.entrada(lista.id)) return;
    const canales = conIdsUnicos(lista.canales);
    if (canales !== lista.canales) lista = { ...lista, canales };
    this.cambiarEstado({
      listaActivaId: lista.id,
      listas: { ...this.estado.listas, [lista.id]: { lista, config: configPorDefecto() } },
    });
    this.subir(lista.id);
  };

  /** Replaces the record of the same id after an edit, prunes its configuration, uploads it. */
  editarListaActiva = (lista: Lista): void => {
    const e = this.entrada(lista.id);
    if (!e) return;
    if (lista.panelId === undefined) {
      const { panelId: _sinId, ...resto } = lista;
      void _sinId;
      // A record with no `panelId` member at all may have been built before an upload gave
      // the list its id: dropping that id would make the next upload create a second entry
      // on the panel. A member present and undefined (a panel entry without id) means none.
      lista =
        !Object.hasOwn(lista, "panelId") && e.lista.panelId !== undefined
          ? { ...resto, panelId: e.lista.panelId }
          : resto;
    }
    // An address that had an id before keeps it, whatever its place in the new playlist.
    const canales = conIdsUnicos(lista.canales, idsPorDireccion(e.lista.canales));
    if (canales !== lista.canales) lista = { ...lista, canales };
    const config = podarConfig(e.config, new Set(lista.canales.map((c) => c.id)));
    this.cambiarEstado(this.conEntrada(lista.id, { lista, config }));
    this.subir(lista.id);
  };

  establecerListaActiva = (id: string): void => {
    if (!this.entrada(id) || this.estado.listaActivaId === id) return;
    this.cambiarEstado({ ...this.estado, listaActivaId: id });
  };

  /** Applies a change to the active list's configuration; nothing without an active list. */
  actualizarConfigActiva = (cambio: (config: ConfigLista) => ConfigLista): void => {
    const id = this.estado.listaActivaId;
    const e = id !== null ? this.entrada(id) : undefined;
    if (!id || !e) return;
    const config = cambio(e.config);
    if (config === e.config) return;
    this.cambiarEstado(this.conEntrada(id, { ...e, config }));
  };

  /**
   * Removes a list, first from the web panel when it is there. Resolves with whether it was
   * removed: a PIN prompt cancelled, a refusal by the panel or a "no" leave it in place.
   * A list without `panelId` when the user removes it goes at once and asks nothing; if an
   * upload under way gives it an entry on the panel, that entry is deleted afterwards when
   * the panel needs no PIN for it (the resolution waits for that clean-up).
   */
  eliminarLista = async (id: string): Promise<boolean> => {
    const e = this.entrada(id);
    if (!e || this.eliminando.has(id)) return false;
    if (e.lista.panelId === undefined) {
      const subida = this.subidas.get(id);
      this.quitar(id);
      if (subida) await this.borrarEntradaTardia(e.lista.nombre, subida);
      return true;
    }
    this.eliminando.add(id);
    try {
      // An upload under way may be about to change the list's entry on the panel: wait for
      // it so that the entry deleted is the one the panel holds.
      await this.subidas.get(id)?.catch(() => {});
      const actual = this.entrada(id);
      if (!actual) return false;
      const panelId = actual.lista.panelId;
      if (panelId !== undefined && !(await this.eliminarDelPanel(panelId))) return false;
      if (!this.entrada(id)) return false;
      this.quitar(id);
      return true;
    } finally {
      this.eliminando.delete(id);
    }
  };

  private quitar(id: string): void {
    const { [id]: _quitada, ...resto } = this.estado.listas;
    void _quitada;
    let activa = this.estado.listaActivaId;
    if (activa === id) activa = Object.keys(resto)[0] ?? null;
    this.cambiarEstado({ listaActivaId: activa, listas: resto });
  }

  /** Deletes the panel entry an upload made for a list already removed, without dialogs. */
  private async borrarEntradaTardia(nombre: string, subida: Promise<IdPanel | null>) {
    const panelId = await subida.catch(() => null);
    if (panelId === null) return;
    try {
      if (await this.servicios.hayPinBorrado()) {
        registrarEvento(
          "listas",
          false,
          `«${nombre}» sigue en el panel: borrarla allí pide el PIN`,
        );
        return;
      }
      await this.servicios.eliminarLista(panelId, null);
    } catch (error) {
      registrarEvento("listas", false, textoDeError(error, "no se pudo borrar del panel"));
    }
  }

  private async eliminarDelPanel(panelId: IdPanel): Promise<boolean> {
    const { servicios } = this;
    const { dialogos } = this.opciones;
    try {
      let pin: string | null = null;
      if (await servicios.hayPinBorrado()) {
        pin = await dialogos.pedirTexto(PREGUNTA_PIN);
        if (pin === null || pin.trim() === "") return false;
      }
      await servicios.eliminarLista(panelId, pin);
      return true;
    } catch (error) {
      if (esRechazoDelServidor(error)) {
        await dialogos.avisar(PREFIJO_NO_BORRADA + error.message);
        return false;
      }
      return await dialogos.confirmar(PREGUNTA_SIN_PANEL);
    }
  }

  /**
   * Downloads the active list again. The result goes to that list even if another became
   * active meanwhile, and is dropped if the list was removed or its origin edited. Resolves
   * with whether the channels were replaced; a failure leaves the list as it was. Unless
   * forced, a result that is empty or keeps fewer than half of the channels is refused
   * too (see `juzgarRefresco`) and the refusal is kept for the hub to show.
   */
  refrescarListaActiva = (forzar = false): Promise<boolean> => {
    if (this.refrescoEnCurso) return this.refrescoEnCurso;
    const id = this.estado.listaActivaId;
    const e = id !== null ? this.entrada(id) : undefined;
    if (!e) return Promise.resolve(false);
    const { origen } = e.lista;
    this.refrescando = true;
    this.emitir();
    const curso = (async () => {
      try {
        const descargados = await this.cargarCanales(origen);
        const actual = this.entrada(e.lista.id);
        if (!actual || !mismoOrigen(actual.lista.origen, origen)) return false;
        const canales = conIdsUnicos(descargados, idsPorDireccion(actual.lista.canales));
        const juicio = juzgarRefresco(actual.lista.canales, canales, actual.config, forzar);
        if (!juicio.aceptado) {
          const texto = textoRechazo(juicio.motivo, juicio.conservados, juicio.antes);
          this.refrescoRechazado = { listaId: actual.lista.id, texto };
          return false;
        }
        if (this.refrescoRechazado?.listaId === actual.lista.id) this.refrescoRechazado = null;
        const lista = { ...actual.lista, canales, actualizadaEn: this.ahora().toISOString() };
        this.cambiarEstado(this.conEntrada(lista.id, { lista, config: juicio.config }));
        return true;
      } catch {
        return false;
      } finally {
        this.refrescoEnCurso = null;
        this.refrescando = false;
        this.emitir();
      }
    })();
    this.refrescoEnCurso = curso;
    return curso;
  };

  /** Once per run: the first active list after loading is refreshed when its policy says so. */
  private comprobarRefrescoAutomatico(): void {
    if (this.refrescoAutomaticoHecho || this.cargando) return;
    const id = this.estado.listaActivaId;
    const e = id !== null ? this.entrada(id) : undefined;
    if (!e) return;
    this.refrescoAutomaticoHecho = true;
    if (debeRefrescarse(e.config.refrescoAutomatico, e.lista.actualizadaEn, this.ahora()))
      void this.refrescarListaActiva();
  }

  // ---- Web panel upload ----

  /**
   * Uploads a list in the background. Uploads of one list run one after another and each
   * reads the record as it is then, so a second upload carries the id the first obtained.
   */
  private subir(id: string): void {
    const anterior = this.subidas.get(id) ?? Promise.resolve(null);
    // The chain resolves with the last id the panel gave, even when a later upload did not
    // run because the list was removed meanwhile: that entry is then deleted from the panel.
    const esta = anterior.then(async (previo) => (await this.subirAhora(id)) ?? previo);
    this.subidas.set(id, esta);
    void esta.finally(() => {
      if (this.subidas.get(id) === esta) this.subidas.delete(id);
    });
  }

  /** Uploads the list as it is now; resolves with the panel's id of it, or null. */
  private async subirAhora(id: string): Promise<IdPanel | null> {
    const e = this.entrada(id);
    if (!e) return null;
    const { nombre, panelId: enviado } = e.lista;
    let devuelto: unknown;
    try {
      devuelto = await this.servicios.guardarLista(e.lista);
    } catch (error) {
      registrarEvento("listas", false, textoDeError(error, "no se pudo subir"));
      return null;
    }
    registrarEvento("listas", true, `«${nombre}» subida al panel`);
    if (typeof devuelto !== "string" && typeof devuelto !== "number") return enviado ?? null;
    const actual = this.entrada(id);
    // An edit made meanwhile that changed the id (a panel entry without one) wins.
    if (!actual || actual.lista.panelId !== enviado || enviado === devuelto) return devuelto;
    this.cambiarEstado(
      this.conEntrada(id, { ...actual, lista: { ...actual.lista, panelId: devuelto } }),
    );
    return devuelto;
  }

  /** Waits for the uploads under way (tests, and before leaving). */
  esperarSubidas = async (): Promise<void> => {
    while (this.subidas.size) await Promise.all([...this.subidas.values()]);
  };

  /** Stops the pending save timer. */
  cerrar = (): void => {
    clearTimeout(this.temporizador);
    this.temporizador = undefined;
  };
}

/** The film and series loading a manual refresh forces (see the catalogue loader). */
export interface CatalogoForzable {
  readonly disponible: boolean;
  cargarPeliculas(forzar?: boolean): Promise<void>;
  cargarSeries(forzar?: boolean): Promise<void>;
}

/**
 * "⟳ Actualizar ahora": the channels again and, with panel access, both catalogues. After a
 * refused refresh of the active list the button applies what it downloads: the user read
 * what was wrong with it and asked again.
 */
export async function actualizarAhora(gestor: GestorListas, catalogo: CatalogoForzable | null) {
  const { refrescoRechazado, listaActiva } = gestor.obtenerInstantanea();
  const forzar = refrescoRechazado !== null && refrescoRechazado.listaId === listaActiva?.id;
  const canales = gestor.refrescarListaActiva(forzar);
  if (catalogo?.disponible)
    await Promise.all([catalogo.cargarPeliculas(true), catalogo.cargarSeries(true)]);
  return canales;
}
