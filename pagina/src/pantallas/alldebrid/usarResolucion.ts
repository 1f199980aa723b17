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

  // One token per resolution: cancelling marks it, and its loops end at their next step.
  const nuevaTarea = useCallback(() => {
    if (tarea.current) tarea.current.cancelado = true;
    const token = { cancelado: false };
    tarea.current = token;
    const control = { cancelado: () => token.cancelado, esperar: esperarReal };
    const avance = (t: string) => {
      if (!token.cancelado) setProgreso(t);
    };
    return { token, control, avance };
  }, []);

  const terminar = useCallback((token: { cancelado: boolean }) => {
    if (tarea.current !== token) return;
    setResolviendo(false);
    setProgreso("");
  }, []);

  const resolver = useCallback(async () => {
    if (!clave || !texto.trim()) return;
    const entradas = extraerEntradas(texto);
    if (entradas.length === 0) {
      setError(ERROR_SIN_ENTRADAS);
      return;
    }
    const { token, control, avance } = nuevaTarea();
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
        // A cancelled batch shows what it resolved before stopping, unless a newer
        // resolution has started since: its results are that one's to show.
        if (tarea.current !== token) return;
        if (token.cancelado && r.resultados.length === 0 && r.fallos.length === 0) return;
        setResultados(r.resultados);
        setFallos(r.fallos);
      }
    } catch (e) {
      if (!token.cancelado) setError(textoDeError(e, "Error desconocido."));
    } finally {
      terminar(token);
    }
  }, [api, clave, claveTmdb, jugar, texto, nuevaTarea, terminar]);

  const cancelar = useCallback(() => {
    if (tarea.current) tarea.current.cancelado = true;
    setResolviendo(false);
    setProgreso("");
  }, []);

  /** A file of the chooser: its AllDebrid link is unlocked into the address to play. */
  const elegirArchivo = useCallback(
    async (a: ArchivoAllDebrid) => {
      if (!clave) return;
      const { token, control, avance } = nuevaTarea();
      setError(null);
      setResolviendo(true);
      setProgreso("");
      try {
        const canal = await desbloquear(api, clave, a.enlace, avance, control);
        if (!canal || token.cancelado) return;
        setArchivos(null);
        jugar(canal);
      } catch (e) {
        if (!token.cancelado) setError(textoDeError(e, "Error desconocido."));
      } finally {
        terminar(token);
      }
    },
    [api, clave, jugar, nuevaTarea, terminar],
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
