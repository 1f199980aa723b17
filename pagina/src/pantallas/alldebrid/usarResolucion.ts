// Pasting links and magnets: resolving them through AllDebrid into files to play.
import { useCallback, useEffect, useRef, useState } from "react";
import { textoDeError } from "../../datos/errores";
import type { Canal } from "../../datos/tipos";
import type { ApiAllDebrid, ArchivoAllDebrid } from "../../alldebrid/api";
import {
  ERROR_SIN_ENTRADAS,
  desbloquear,
  esperarReal,
  extraerEntradas,
  resolverLote,
  resolverUnica,
  type FalloLote,
  type ResultadoLote,
} from "../../alldebrid/flujos";

export function useResolucion(
  api: ApiAllDebrid,
  clave: string | null | undefined,
  claveTmdb: string | null,
  reproducir: (canal: Canal) => void,
) {
  const [texto, setTexto] = useState("");
  const [resolviendo, setResolviendo] = useState(false);
  const [progreso, setProgreso] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [archivos, setArchivos] = useState<ArchivoAllDebrid[] | null>(null);
  const [resultados, setResultados] = useState<ResultadoLote[]>([]);
  const [fallos, setFallos] = useState<FalloLote[]>([]);
  const tarea = useRef<{ cancelado: boolean } | null>(null);

  useEffect(
    () => () => {
      if (tarea.current) tarea.current.cancelado = true;
    },
    [],
  );

  const jugar = useCallback(
    (canal: Canal) => {
      setTexto("");
      reproducir(canal);
    },
    [reproducir],
  );

  const resolver = useCallback(async () => {
    if (!clave || !texto.trim()) return;
    const entradas = extraerEntradas(texto);
    if (entradas.length === 0) {
      setError(ERROR_SIN_ENTRADAS);
      return;
    }
    if (tarea.current) tarea.current.cancelado = true;
    const token = { cancelado: false };
    tarea.current = token;
    const control = { cancelado: () => token.cancelado, esperar: esperarReal };
    const avance = (t: string) => !token.cancelado && setProgreso(t);
    setError(null);
    setArchivos(null);
    setResultados([]);
    setFallos([]);
    setResolviendo(true);
    setProgreso("");
    try {
      if (entradas.length === 1) {
        const r = await resolverUnica(api, clave, entradas[0]!, avance, control);
        if (token.cancelado) return;
        if (r.tipo === "reproducir") jugar(r.canal);
        else if (r.tipo === "elegir") setArchivos(r.archivos);
      } else {
        const r = await resolverLote(api, clave, entradas, {
          progreso: avance,
          control,
          claveTmdb,
        });
        if (token.cancelado && r.resultados.length === 0 && r.fallos.length === 0) return;
        setResultados(r.resultados);
        setFallos(r.fallos);
      }
    } catch (e) {
      if (!token.cancelado) setError(textoDeError(e, "Error desconocido."));
    } finally {
      if (tarea.current === token) {
        setResolviendo(false);
        setProgreso("");
      }
    }
  }, [api, clave, claveTmdb, jugar, texto]);

  const cancelar = useCallback(() => {
    if (tarea.current) tarea.current.cancelado = true;
    setResolviendo(false);
    setProgreso("");
  }, []);

  /** A file of the chooser: its AllDebrid link is unlocked into the address to play. */
  const elegirArchivo = useCallback(
    async (a: ArchivoAllDebrid) => {
      if (!clave) return;
      const token = { cancelado: false };
      tarea.current = token;
      setError(null);
      setResolviendo(true);
      try {
        const canal = await desbloquear(api, clave, a.enlace);
        if (token.cancelado) return;
        setArchivos(null);
        jugar(canal);
      } catch (e) {
        if (!token.cancelado) setError(textoDeError(e, "Error desconocido."));
      } finally {
        if (tarea.current === token) setResolviendo(false);
      }
    },
    [api, clave, jugar],
  );

  return {
    texto,
    setTexto,
    resolviendo,
    progreso,
    error,
    archivos,
    resultados,
    fallos,
    resolver,
    cancelar,
    elegirArchivo,
    cerrarArchivos: () => setArchivos(null),
    cerrarResultados: () => {
      setResultados([]);
      setFallos([]);
    },
  };
}
