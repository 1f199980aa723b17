// Tests: the list screens inside a browsing shell reduced to what they read.
import { useSyncExternalStore, type ReactNode } from "react";
import type { GestorListas } from "../../datos/gestor-listas";
import type { Lista } from "../../datos/tipos";
import { ContextoNavegador, type Navegador } from "../raiz/contexto";
import { CapaDialogos } from "../comun/CapaDialogos";

export interface OpcionesPrueba {
  gestor: GestorListas;
  irA?: Navegador["irA"];
  anadirLista?: () => void;
}

/** Provides the Navegador members the list screens use, plus the page's dialog layer. */
export function ConNavegador({
  children,
  gestor,
  irA = () => {},
  anadirLista,
}: OpcionesPrueba & { children: ReactNode }) {
  const listas = useSyncExternalStore(gestor.suscribir, gestor.obtenerInstantanea);
  const n = { gestor, listas, irA, anadirLista } as Partial<Navegador> as Navegador;
  return (
    <ContextoNavegador.Provider value={n}>
      <div id="root">{children}</div>
      <CapaDialogos />
    </ContextoNavegador.Provider>
  );
}

export function listaDePrueba(id: string, canales: number, extra: Partial<Lista> = {}): Lista {
  return {
    id,
    nombre: `Lista ${id}`,
    origen: { tipo: "m3u_url", url: `http://s/${id}.m3u` },
    canales: Array.from({ length: canales }, (_, i) => ({
      id: `${id}-${i}`,
      nombre: `C${i}`,
      logo: null,
      grupo: "G",
      url: `http://s/${id}/${i}.ts`,
    })),
    creadaEn: "2026-01-01T00:00:00.000Z",
    actualizadaEn: "2026-01-01T00:00:00.000Z",
    ...extra,
  };
}
