// The texts of the notices above the page: stored files the host set aside at start and
// stored lists the page could not read.
import type { IncidenciaAlmacen } from "../../plataforma";

const formatoMegas = new Intl.NumberFormat("es-ES", { maximumFractionDigits: 0 });

/** What happened to a store file that the host set aside when it was opened. */
export function textoIncidencia(i: IncidenciaAlmacen): string {
  const causa =
    i.motivo === "grande" && typeof i.bytes === "number"
      ? `era demasiado grande (${formatoMegas.format(i.bytes / 1e6)} MB)`
      : "estaba dañado";
  return `Un archivo de datos ${causa}: se ha apartado como «${i.apartadoComo}» y se ha empezado de nuevo.`;
}

/** Stored lists that could not be read (kept in the file as they were). */
export function textoListasIlegibles(n: number): string | null {
  if (n <= 0) return null;
  return n === 1
    ? "Una lista guardada no se ha podido leer: se conserva en el archivo, pero no se muestra."
    : `${n} listas guardadas no se han podido leer: se conservan en el archivo, pero no se muestran.`;
}
