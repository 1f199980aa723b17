// The browsing shell: holds the section, the narrow sub-view, the one playback request and
// the selected categories, gives them to every screen through ContextoNavegador, and
// registers the shell's back handlers. Its rules live in reglas-navegador.ts.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { CargadorCatalogo, InfoCuentaPanel } from "../../datos/catalogo";
import { registrarReciente, type TipoReciente } from "../../datos/configuracion";
import type { GestorListas, InstantaneaListas } from "../../datos/gestor-listas";
import { urlDiferido } from "../../datos/guia";
import {
  reproduccionAllDebrid,
  reproduccionDiferida,
  reproduccionEpisodio,
  reproduccionPelicula,
} from "../../datos/reproducciones";
import { claveDeFila, type ConfigLista } from "../../datos/tipos";
import { credencialesDeOrigen } from "../../datos/xtream";
import { useAtras } from "../../navegacion/atras";
import { useConsultaMedios } from "../usarConsulta";
import { ContextoNavegador, type Navegador as ContratoNavegador, type Seccion } from "./contexto";
import { enfocarColumnaCategorias, focoEnColumnaCategorias } from "./foco";
import * as R from "./reglas-navegador";
import { Secciones } from "./Secciones";

interface Props {
  gestor: GestorListas;
  listas: InstantaneaListas;
  estrecha: boolean;
  /** Switches the root to the list editor, telling the section to come back to. */
  alAnadirLista: (desde: Seccion) => void;
  /** The section shown first (the one left for the editor, when the editor was cancelled). */
  seccionInicial?: Seccion;
  /** Tells the root whether the section is `inicio` (it shows the header then). */
  alCambiarInicio: (enInicio: boolean) => void;
}

export function Navegador({
  gestor,
  listas,
  estrecha,
  alAnadirLista,
  alCambiarInicio,
  seccionInicial = "inicio",
}: Props) {
  // The state lives in a ref as well, so that callbacks read the latest value and run
  // their side effects (recents) once, outside React's updater functions.
  const [estado, setEstado] = useState(() => ({ ...R.estadoInicial(), seccion: seccionInicial }));
  const ref = useRef(estado);
  const poner = useCallback((f: (e: R.EstadoNavegador) => R.EstadoNavegador) => {
    const nuevo = f(ref.current);
    if (nuevo !== ref.current) {
      ref.current = nuevo;
      setEstado(nuevo);
    }
  }, []);

  const { listaActiva } = listas;
  const origenClave = listaActiva ? JSON.stringify(listaActiva.origen) : "";
  const credenciales = useMemo(
    () => (origenClave ? credencialesDeOrigen(JSON.parse(origenClave)) : null),
    [origenClave],
  );

  // Films and series load at once when the active list offers them.
  const [catalogo] = useState(() => new CargadorCatalogo());
  useEffect(() => {
    catalogo.fijarOrigen(origenClave ? JSON.parse(origenClave) : null);
    if (catalogo.disponible) {
      void catalogo.cargarPeliculas();
      void catalogo.cargarSeries();
    }
  }, [catalogo, origenClave]);

  // Account expiry, asked again whenever the credentials change; stale answers are dropped.
  const [infoCuenta] = useState(() => new InfoCuentaPanel());
  useEffect(() => {
    void infoCuenta.seguir(credenciales);
  }, [infoCuenta, credenciales]);
  const cuenta = useSyncExternalStore(infoCuenta.suscribir, infoCuenta.obtenerInstantanea);

  // A new active list starts over at home.
  const idActiva = listaActiva?.id ?? null;
  const idVisto = useRef(idActiva);
  useEffect(() => {
    if (idVisto.current === idActiva) return;
    idVisto.current = idActiva;
    poner(R.alCambiarLista);
  }, [idActiva, poner]);

  const { seccion } = estado;
  useEffect(() => alCambiarInicio(seccion === "inicio"), [seccion, alCambiarInicio]);

  // Narrow layout with a request: full screen follows the orientation.
  const hayReproduccion = estado.reproduccion !== null;
  const apaisada = useConsultaMedios("(orientation: landscape)");
  useEffect(() => {
    if (estrecha && hayReproduccion) poner((e) => ({ ...e, pantallaCompleta: apaisada }));
  }, [estrecha, hayReproduccion, apaisada, poner]);

  const reciente = useCallback(
    (tipo: TipoReciente, id: string) =>
      gestor.actualizarConfigActiva((c: ConfigLista) => registrarReciente(c, tipo, id)),
    [gestor],
  );

  const nav = useMemo<ContratoNavegador>(() => {
    const irA = (s: Seccion) => poner((e) => R.irA(e, s));
    const elegirCanal: ContratoNavegador["elegirCanal"] = (canal) => {
      const r = R.elegirCanal(ref.current, canal);
      poner(() => r.estado);
      if (r.reciente) reciente("canales", canal.id);
    };
    const elegirPelicula: ContratoNavegador["elegirPelicula"] = (p) => {
      reciente("peliculas", p.id);
      const c = catalogo.obtenerInstantanea();
      const categoria = R.nombreCategoriaVisible(
        p,
        c.peliculas,
        gestor.obtenerInstantanea().configActiva,
      );
      poner((e) => R.conVod(e, reproduccionPelicula(p, c.credenciales, categoria)));
    };
    const elegirSerie: ContratoNavegador["elegirSerie"] = (s) => {
      reciente("series", s.id);
      poner((e) => ({ ...e, serieAbierta: s }));
    };
    return {
      gestor,
      listas,
      credenciales,
      cambiarConfig: gestor.actualizarConfigActiva,
      catalogo,
      cuenta,
      anadirLista: () => alAnadirLista(ref.current.seccion),
      seccion: estado.seccion,
      irA,
      estrecha,
      subVista: estado.subVista,
      fijarSubVista: (v) => poner((e) => (e.subVista === v ? e : { ...e, subVista: v })),
      categorias: estado.categorias,
      elegirCategoria: (s, clave) => poner((e) => R.elegirCategoria(e, s, clave)),
      fijarCategoria: (s, clave) => poner((e) => R.fijarCategoria(e, s, clave)),
      serieAbierta: estado.serieAbierta,
      cerrarSerie: () => poner((e) => (e.serieAbierta ? { ...e, serieAbierta: null } : e)),
      reproduccion: estado.reproduccion,
      pantallaCompleta: estado.pantallaCompleta,
      reproductorLleno: R.reproductorLlena(estado, estrecha),
      fijarPantallaCompleta: (v) =>
        poner((e) => (e.pantallaCompleta === v ? e : { ...e, pantallaCompleta: v })),
      alternarPantallaCompleta: () =>
        poner((e) => ({ ...e, pantallaCompleta: !e.pantallaCompleta })),
      cerrarReproductor: () =>
        poner((e) => ({ ...e, reproduccion: null, pantallaCompleta: false })),
      elegirCanal,
      zapear: (canal) => {
        poner((e) => R.zapear(e, canal));
        reciente("canales", canal.id);
      },
      vistos: estado.vistos,
      elegirPelicula,
      elegirSerie,
      elegirEpisodio: (ep) =>
        poner((e) =>
          R.conVod(
            e,
            reproduccionEpisodio(ep, e.serieAbierta, catalogo.obtenerInstantanea().credenciales),
          ),
        ),
      elegirDiferido: (programa) => {
        const vivo = ref.current.reproduccion;
        const c = catalogo.obtenerInstantanea().credenciales;
        if (vivo?.tipo !== "vivo" || !c) return;
        const url = urlDiferido(c, vivo.canal.url, programa);
        if (url)
          poner((e) => ({ ...e, reproduccion: reproduccionDiferida(vivo.canal, programa, url) }));
      },
      elegirAllDebrid: (canal) =>
        poner((e) => ({
          ...e,
          pantallaCompleta: false,
          reproduccion: reproduccionAllDebrid(canal),
        })),
      buscarCanal: (canal) => {
        poner((e) => ({
          ...R.fijarCategoria(e, "canales", claveDeFila(canal.grupoClave)),
          seccion: "canales",
        }));
        elegirCanal(canal);
      },
      buscarPelicula: (p) => {
        poner((e) => ({
          ...R.fijarCategoria(e, "peliculas", claveDeFila(p.categoriaId)),
          seccion: "peliculas",
        }));
        elegirPelicula(p);
      },
      buscarSerie: (s) => {
        poner((e) => ({
          ...R.fijarCategoria(e, "series", claveDeFila(s.categoriaId)),
          seccion: "series",
        }));
        elegirSerie(s);
      },
    };
  }, [
    gestor,
    listas,
    credenciales,
    catalogo,
    cuenta,
    alAnadirLista,
    estado,
    estrecha,
    poner,
    reciente,
  ]);

  // ---- Back handlers of the shell ----
  useAtras(R.esNavegable(seccion), () => {
    const paso = R.pasoAtras(ref.current, estrecha, focoEnColumnaCategorias());
    if (paso === "enfocarColumna") enfocarColumnaCategorias();
    else poner((e) => R.aplicarPaso(e, paso));
  });
  useAtras(seccion === "cambiarLista" || (seccion === "ajustes" && !listaActiva), () =>
    nav.irA("inicio"),
  );
  useAtras(seccion === "alldebrid" && hayReproduccion, nav.cerrarReproductor);

  return (
    <ContextoNavegador.Provider value={nav}>
      <Secciones />
    </ContextoNavegador.Provider>
  );
}
