// The previous channel: one press goes back to the live channel played before the last one,
// the next press comes back. The shell notes every live channel it starts (chosen from a
// list or the search, typed by number, zapped to, or reached by this very key); catch-up and
// on-demand requests are not live channels and leave the pair alone. A channel that failed
// counts like any other: the key then swaps between the same two channels every time, which
// is what a remote's user expects of it, and pressing it again on a failed channel retries it.
import type { CanalMostrado, GrupoCanales } from "../../datos/tipos";
import { categoriaDeCanal } from "./reglas";

/** A live channel as it was started, and the category selected then (null: none chosen yet). */
export interface CanalVisto {
  canal: CanalMostrado;
  categoria: string | null;
}

/** The last live channel started and the different one started before it. */
export interface CanalesVistos {
  ultimo: CanalVisto | null;
  anterior: CanalVisto | null;
}

export const SIN_CANALES_VISTOS: CanalesVistos = { ultimo: null, anterior: null };

/** After starting `canal` live with `categoria` selected. */
export function anotarCanal(
  vistos: CanalesVistos,
  canal: CanalMostrado,
  categoria: string | null,
): CanalesVistos {
  const visto = { canal, categoria };
  // The same channel again (from another category, or after a catch-up programme) only
  // updates how it was reached: the previous one stays.
  if (vistos.ultimo?.canal.id === canal.id) return { ...vistos, ultimo: visto };
  return { ultimo: visto, anterior: vistos.ultimo };
}

/** A lone 0 handed over by the number entry (there is no channel 0) asks for the previous channel. */
export function pideCanalAnterior(tecleado: string): boolean {
  return tecleado === "0";
}

export interface DestinoAnterior {
  /** The channel's record in the category it is selected in. */
  canal: CanalMostrado;
  categoria: string;
}

/**
 * Where the previous channel is now: in the category it was played from, if that still holds
 * it, else in the first one that does (as a channel number lands). Null when there is no
 * previous channel, or none of the categories shown holds it any more (hidden, or gone after
 * a refresh): a hidden channel is not started behind the user's back.
 */
export function destinoAnterior(
  vistos: CanalesVistos,
  categorias: readonly GrupoCanales<CanalMostrado>[],
): DestinoAnterior | null {
  const a = vistos.anterior;
  if (!a) return null;
  const id = a.canal.id;
  const enLaSuya = categorias.find((g) => g.clave === a.categoria);
  const canal = enLaSuya?.canales.find((c) => c.id === id);
  if (enLaSuya && canal) return { canal, categoria: enLaSuya.clave };
  const clave = categoriaDeCanal(categorias, id);
  const grupo = categorias.find((g) => g.clave === clave);
  const enOtra = grupo?.canales.find((c) => c.id === id);
  return grupo && enOtra ? { canal: enOtra, categoria: grupo.clave } : null;
}
