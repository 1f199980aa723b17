// Tests: a browsing shell stand-in that gives screens the navigator they read.
import type { ReactNode } from "react";
import { CargadorCatalogo } from "../../datos/catalogo";
import { configPorDefecto } from "../../datos/tipos";
import { ContextoNavegador, type Navegador } from "../raiz/contexto";

export function navegadorFalso(cambio: Partial<Navegador> = {}): Navegador {
  const n: Partial<Navegador> = {
    catalogo: new CargadorCatalogo(null),
    listas: {
      cargando: false,
      refrescando: false,
      errorCarga: null,
      errorGuardado: null,
      listasIlegibles: 0,
      refrescoRechazado: null,
      estado: { listaActivaId: null, listas: {} },
      listas: [],
      listaActiva: null,
      configActiva: configPorDefecto(),
    },
    seccion: "peliculas",
    estrecha: false,
    subVista: "categorias",
    categorias: { canales: null, peliculas: null, series: null },
    serieAbierta: null,
    reproduccion: null,
    pantallaCompleta: false,
    irA: vi.fn(),
    fijarSubVista: vi.fn(),
    elegirCategoria: vi.fn(),
    fijarCategoria: vi.fn(),
    cerrarSerie: vi.fn(),
    elegirPelicula: vi.fn(),
    elegirSerie: vi.fn(),
    elegirEpisodio: vi.fn(),
    elegirAllDebrid: vi.fn(),
    buscarCanal: vi.fn(),
    buscarPelicula: vi.fn(),
    buscarSerie: vi.fn(),
    ...cambio,
  };
  return n as Navegador;
}

export function ConNavegador({ nav, children }: { nav: Navegador; children: ReactNode }) {
  return <ContextoNavegador.Provider value={nav}>{children}</ContextoNavegador.Provider>;
}
