import { readFileSync } from "node:fs";
import type { Server } from "node:http";
import type { AddressInfo } from "node:net";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { AllDebrid, CLAVES_ALLDEBRID_FIJAS } from "./alldebrid.ts";
import { clavePrivadaDeSemilla, publicaEnBase64 } from "./actualizaciones/firma.ts";
import { registrarSitio, type Variante } from "./actualizaciones/sitio.ts";
import { registrarPaginasWeb } from "./backend/paginas.ts";
import { Backend } from "./backend/procedimientos.ts";
import type { Contexto, RegistroDiferido } from "./contexto.ts";
import { registrarControl, type Controlable } from "./control.ts";
import { registrarDiferidoM3u, type RegistroDiferidoM3u } from "./diferido-m3u.ts";
import { ReglasDeFallo } from "./http/fallos.ts";
import { crearServidor, Enrutador, type RegistroPeticion } from "./http/servidor.ts";
import { registrarGuias } from "./guias.ts";
import { registrarM3u } from "./m3u.ts";
import { detenerFlujos } from "./medios/en-directo.ts";
import { prepararMedios } from "./medios/generar.ts";
import { registrarMuro } from "./muro/rutas.ts";
import { registrarTmdb } from "./tmdb.ts";
import { crearCatalogo, type TamanoCatalogo } from "./xtream/catalogo.ts";
import { registrarXtream } from "./xtream/rutas.ts";

export const PUERTO_POR_DEFECTO = 18480;
const PAQUETE = resolve(dirname(fileURLToPath(import.meta.url)), "..");

export interface OpcionesMundo {
  /** Main port (default 18480); 0 picks a free one. */
  puerto?: number;
  /** Second port, the "other host" of redirects (default: main + 1, or a free one with 0). */
  puertoSecundario?: number;
  /** Folder of the generated media (default: cache/ beside package.json). */
  cache?: string;
  tamano?: Partial<TamanoCatalogo>;
  /** Manifest served at /descargas/manifiesto.txt at start (default "nueva"). */
  variante?: Variante;
  /** Repository root, where the build settings and the test update key are read. */
  raiz?: string;
  avisar?: (mensaje: string) => void;
}

export interface Mundo {
  origen: string;
  origenSecundario: string;
  puerto: number;
  puertoSecundario: number;
  /** Settings of the prueba build that the world checks: backend anonymous key and TMDB key. */
  claveBackend: string;
  claveTmdb: string;
  control: Controlable;
  cerrar(): Promise<void>;
}

/** The settings the prueba build carries, read from the repository so both sides agree. */
function ajustesPrueba(raiz: string): { claveBackend: string; claveTmdb: string; clavesActualizacion: string; version: string } {
  const presets = JSON.parse(readFileSync(join(raiz, "CMakePresets.json"), "utf8")) as {
    configurePresets: { name: string; cacheVariables?: Record<string, string> }[];
  };
  const v = presets.configurePresets.find((p) => p.name === "prueba")?.cacheVariables ?? {};
  // The program's version has one source, the page's package.json (CMakeLists.txt reads it too).
  const paquete = JSON.parse(readFileSync(join(raiz, "pagina/package.json"), "utf8")) as { version?: unknown };
  const version = typeof paquete.version === "string" ? paquete.version : undefined;
  if (!v.LUMO_BACKEND_CLAVE || !v.LUMO_TMDB_CLAVE || !version) {
    throw new Error("No se encuentran LUMO_BACKEND_CLAVE, LUMO_TMDB_CLAVE o la versión de pagina/package.json.");
  }
  return { claveBackend: v.LUMO_BACKEND_CLAVE, claveTmdb: v.LUMO_TMDB_CLAVE, clavesActualizacion: v.LUMO_CLAVES_ACTUALIZACION ?? "", version };
}

function escuchar(servidor: Server, puerto: number): Promise<number> {
  return new Promise((resolver, rechazar) => {
    const alFallar = (e: NodeJS.ErrnoException) =>
      rechazar(e.code === "EADDRINUSE" ? new Error(`El puerto ${puerto} ya está en uso: ¿hay otro mundo en marcha?`) : e);
    servidor.once("error", alFallar);
    servidor.listen(puerto, "127.0.0.1", () => {
      servidor.off("error", alFallar);
      resolver((servidor.address() as AddressInfo).port);
    });
  });
}

function cerrarServidor(s: Server): Promise<void> {
  return new Promise((resolver) => {
    s.close(() => resolver());
    s.closeAllConnections();
  });
}

export async function iniciarMundo(op: OpcionesMundo = {}): Promise<Mundo> {
  const raiz = op.raiz ?? resolve(PAQUETE, "../..");
  const avisar = op.avisar ?? ((m: string) => console.error(m));
  const ajustes = ajustesPrueba(raiz);
  const semilla = readFileSync(join(raiz, "herramientas/claves-prueba/clave-actualizaciones-prueba.semilla"), "utf8");
  const privada = clavePrivadaDeSemilla(semilla);
  if (!ajustes.clavesActualizacion.split(";").includes(`1=${publicaEnBase64(privada)}`)) {
    avisar("mundo: aviso: la clave 1 de LUMO_CLAVES_ACTUALIZACION no es la pública de la semilla de prueba.");
  }

  const medios = await prepararMedios(op.cache ?? join(PAQUETE, "cache"), avisar);
  const catalogo = crearCatalogo({ canales: 40, peliculas: 24, series: 8, ...op.tamano });

  let origen = "";
  let origenSecundario = "";
  const diferidos: RegistroDiferido[] = [];
  const diferidosM3u: RegistroDiferidoM3u[] = [];
  const ctx: Contexto = { catalogo, medios, origen: () => origen, origenSecundario: () => origenSecundario, versionPrograma: ajustes.version, diferidos, diferidosM3u };
  const reglas = new ReglasDeFallo();
  const backend = new Backend(ajustes.claveBackend);
  const alldebrid = new AllDebrid();
  const peticiones: RegistroPeticion[] = [];
  const varianteInicial = op.variante ?? "nueva";

  const control: Controlable = {
    reglas,
    backend,
    alldebrid,
    peticiones,
    diferidos,
    diferidosM3u,
    variante: varianteInicial,
    estado: () => ({
      origen,
      origenSecundario,
      catalogo: { canales: catalogo.canales.length, peliculas: catalogo.peliculas.length, series: catalogo.series.length },
      cuentas: catalogo.cuentas.map(({ usuario, contrasena, zona }) => ({ usuario, contrasena, zona })),
      clavesAllDebrid: CLAVES_ALLDEBRID_FIJAS,
      variante: control.variante,
      versionPrograma: ajustes.version,
    }),
    reiniciar: () => {
      reglas.quitarTodas();
      backend.reiniciar();
      alldebrid.reiniciar();
      peticiones.length = 0;
      diferidos.length = 0;
      diferidosM3u.length = 0;
      control.variante = varianteInicial;
    },
  };

  const e = new Enrutador();
  registrarControl(e, control);
  registrarMuro(e, raiz);
  registrarXtream(e, ctx);
  registrarM3u(e, ctx);
  registrarDiferidoM3u(e, ctx);
  registrarGuias(e, ctx);
  registrarPaginasWeb(e, backend, ajustes.claveBackend);
  alldebrid.registrar(e, ctx);
  registrarTmdb(e, ctx, ajustes.claveTmdb);
  registrarSitio(e, ctx, privada, () => control.variante);

  const servidorCtx = {
    enrutador: e,
    reglas,
    origen: () => origen,
    origenSecundario: () => origenSecundario,
    registrar: (r: RegistroPeticion) => {
      peticiones.push(r);
      if (peticiones.length > 2000) peticiones.splice(0, peticiones.length - 2000);
    },
  };
  const principal = crearServidor(servidorCtx);
  const secundario = crearServidor(servidorCtx);
  const puertoPedido = op.puerto ?? PUERTO_POR_DEFECTO;
  const puerto = await escuchar(principal, puertoPedido);
  let puertoSecundario: number;
  try {
    puertoSecundario = await escuchar(secundario, op.puertoSecundario ?? (puertoPedido === 0 ? 0 : puerto + 1));
  } catch (err) {
    await cerrarServidor(principal);
    throw err;
  }
  origen = `http://127.0.0.1:${puerto}`;
  origenSecundario = `http://127.0.0.1:${puertoSecundario}`;

  return {
    origen,
    origenSecundario,
    puerto,
    puertoSecundario,
    claveBackend: ajustes.claveBackend,
    claveTmdb: ajustes.claveTmdb,
    control,
    async cerrar() {
      detenerFlujos();
      await Promise.all([cerrarServidor(principal), cerrarServidor(secundario)]);
    },
  };
}
