import type { CanalMundo } from "./catalogo.ts";
import { textoEnZona } from "./zonas.ts";

const PROGRAMAS: Record<string, string[]> = {
  "1": ["Informativo de la mañana", "Última hora", "Economía al día", "El tiempo en España", "Debate: la semana política"],
  "2": ["Fútbol: resumen de la jornada", "Baloncesto en directo", "Tenis: torneo de Valencia", "Ciclismo: la etapa reina"],
  "3": ["Cine: El último faro", "Estrenos de la semana", "Cine clásico: Marea alta", "Serie: Distrito Norte"],
  "4": ["Música en directo", "Los éxitos del verano", "Conciertos de otoño", "Jazz a medianoche"],
  "5": ["Documental: la vida en el océano", "Grandes civilizaciones", "Planeta salvaje", "Ingeniería extrema"],
  "6": ["Dibujos animados", "El club de los pequeños", "Aventuras en la granja"],
  "7": ["Noticias internacionales", "Reportaje: ciudades del mundo", "Viajes y culturas"],
};

export interface ProgramaMundo {
  inicio: number; // seconds since the epoch
  fin: number;
  titulo: string;
  descripcion: string;
}

/** The programme of slot `indice` on a channel: fixed-length slots aligned to the epoch. */
export function programaEn(canal: CanalMundo, indice: number): ProgramaMundo {
  const largo = canal.minutosPrograma * 60;
  const lista = PROGRAMAS[canal.categoriaId] ?? PROGRAMAS["1"]!;
  const titulo = lista[(indice + canal.id) % lista.length]!;
  return {
    inicio: indice * largo,
    fin: (indice + 1) * largo,
    // One slot in four of the second channel has no title: the page names it itself.
    titulo: canal.id === 2 && indice % 4 === 0 ? "" : titulo,
    descripcion: `${titulo} en ${canal.nombre}. Emisión en alta definición con subtítulos en español.`,
  };
}

/** The programme on the air at `instanteS` (seconds since the epoch). */
export function programaEnEmision(canal: CanalMundo, instanteS: number): ProgramaMundo {
  return programaEn(canal, Math.floor(instanteS / (canal.minutosPrograma * 60)));
}

/**
 * Programmes around now. For channels with an archive the list starts two programmes back,
 * as panels that keep catch-up do, so the page can offer finished ones.
 */
export function guiaCorta(canal: CanalMundo, ahoraS: number, limite: number): ProgramaMundo[] {
  const actual = Math.floor(ahoraS / (canal.minutosPrograma * 60));
  const desde = canal.archivoDias > 0 ? actual - 2 : actual;
  return Array.from({ length: limite }, (_, i) => programaEn(canal, desde + i));
}

function b64(s: string): string {
  return Buffer.from(s, "utf8").toString("base64");
}

/** Entries in the panel's form: titles and descriptions in Base64, times as text in the panel's clock. */
export function entradasGuia(canal: CanalMundo, ahoraS: number, limite: number, zona: string): Record<string, unknown>[] {
  const fechaPanel = (s: number) => textoEnZona(s * 1000, zona);
  return guiaCorta(canal, ahoraS, limite).map((p) => ({
    id: `${canal.id}${p.inicio}`,
    epg_id: String(canal.id),
    title: b64(p.titulo),
    lang: "es",
    start: fechaPanel(p.inicio),
    end: fechaPanel(p.fin),
    description: b64(p.descripcion),
    channel_id: `mundo${canal.id}.es`,
    start_timestamp: String(p.inicio),
    stop_timestamp: String(p.fin),
    now_playing: p.inicio <= ahoraS && ahoraS < p.fin ? 1 : 0,
    has_archive: canal.archivoDias > 0 && p.fin <= ahoraS ? 1 : 0,
  }));
}
