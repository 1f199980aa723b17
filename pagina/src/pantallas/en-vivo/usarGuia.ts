import { useEffect, useState } from "react";
import { useEffectVigente } from "../usarVigente";
import { diasDeArchivo, guiaDeCanal } from "../../datos/guia";
import type { CredencialesXtream, Programa } from "../../datos/tipos";

export interface Guia {
  /** Channel id the entries belong to. */
  id: string | null;
  programas: Programa[];
  dias: number;
  cargando: boolean;
}

const SIN_GUIA: Guia = { id: null, programas: [], dias: 0, cargando: false };

/**
 * The short guide (and, when asked, the archive days) of a live channel. The guide shows as
 * soon as it arrives; the archive days, which need the panel's whole live list, follow when
 * their lookup answers. Entries shown so far stay until the new ones arrive; an answer for a
 * channel no longer shown is dropped.
 */
export function useGuia(
  credenciales: CredencialesXtream | null,
  canal: { id: string; url: string } | null,
  cantidad: number,
  conArchivo: boolean,
): Guia {
  const [guia, setGuia] = useState<Guia>(SIN_GUIA);
  const [archivo, setArchivo] = useState<{ id: string | null; dias: number }>({
    id: null,
    dias: 0,
  });
  const id = canal?.id ?? null;
  const url = canal?.url ?? null;

  useEffectVigente(
    (si) => {
      if (!credenciales || id === null || url === null) return;
      void Promise.resolve().then(si(() => setGuia((g) => ({ ...g, cargando: true }))));
      void guiaDeCanal(credenciales, url, cantidad).then(
        si((programas) => setGuia({ id, programas, dias: 0, cargando: false })),
      );
      if (conArchivo)
        void diasDeArchivo(credenciales, url).then(si((dias) => setArchivo({ id, dias })));
    },
    [credenciales, id, url, cantidad, conArchivo],
  );

  if (!credenciales || id === null) return SIN_GUIA;
  return { ...guia, dias: conArchivo && archivo.id === guia.id ? archivo.dias : 0 };
}

/** The current instant, refreshed every `cadaMs`. */
export function useAhora(cadaMs: number): number {
  const [ahora, setAhora] = useState(() => Date.now());
  useEffect(() => {
    const t = setInterval(() => setAhora(Date.now()), cadaMs);
    return () => clearInterval(t);
  }, [cadaMs]);
  return ahora;
}
