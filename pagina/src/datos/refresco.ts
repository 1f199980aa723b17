// What a refresh of a list's channels does to the user's customisation. Channel ids come
// from addresses, so a provider that rotates a token inside its addresses, or that answers
// once with a short "expired" playlist, would otherwise prune every favourite, name, move
// and hidden mark for good. A result that keeps too little is refused (the old list stays
// and the user can apply it on purpose), and the customisation of a channel whose address
// changed follows it when the new channel can be told without doubt.
import { podarConfig } from "./configuracion";
import type { Canal, ConfigLista } from "./tipos";

export type MotivoRechazo = "vacia" | "pocos";

export type ResultadoRefresco =
  | { aceptado: true; config: ConfigLista; conservados: number; antes: number }
  | { aceptado: false; motivo: MotivoRechazo; conservados: number; antes: number };

const tvgDe = (c: Canal) => (typeof c.tvgId === "string" ? c.tvgId : "");
const nombreYGrupo = (c: Canal) => JSON.stringify([c.nombre, c.grupo]);

/** The channels of `nuevos` by a key, each key with every id it names. */
function indice(nuevos: readonly Canal[], clave: (c: Canal) => string): Map<string, Set<string>> {
  const m = new Map<string, Set<string>>();
  for (const c of nuevos) {
    const k = clave(c);
    if (k === "") continue;
    let ids = m.get(k);
    if (!ids) m.set(k, (ids = new Set()));
    ids.add(c.id);
  }
  return m;
}

/**
 * Old id → new id for each old channel whose id is gone and whose tvg-id, or else name and
 * category, names exactly one new channel, which must be new itself (a channel that was
 * already there keeps its own settings). A new channel claimed by two old ones takes
 * neither: the customisation of one of them would land on the other's channel.
 */
export function seguirCanales(
  viejos: readonly Canal[],
  nuevos: readonly Canal[],
): Map<string, string> {
  const idsViejos = new Set(viejos.map((c) => c.id));
  const idsNuevos = new Set(nuevos.map((c) => c.id));
  const porTvg = indice(nuevos, tvgDe);
  const porNombre = indice(nuevos, nombreYGrupo);
  const unico = (ids: Set<string> | undefined) =>
    ids?.size === 1 ? (ids.values().next().value as string) : undefined;
  const destinos = new Map<string, string>();
  const reclamados = new Map<string, number>();
  for (const c of viejos) {
    if (idsNuevos.has(c.id) || destinos.has(c.id)) continue;
    const tvg = tvgDe(c);
    const destino = (tvg && unico(porTvg.get(tvg))) || unico(porNombre.get(nombreYGrupo(c)));
    if (destino === undefined || idsViejos.has(destino)) continue;
    destinos.set(c.id, destino);
    reclamados.set(destino, (reclamados.get(destino) ?? 0) + 1);
  }
  for (const [viejo, nuevo] of destinos) if (reclamados.get(nuevo) !== 1) destinos.delete(viejo);
  return destinos;
}

/** The configuration with every per-channel entry of an old id moved to its new id. */
export function trasladarConfig(config: ConfigLista, destinos: Map<string, string>): ConfigLista {
  if (destinos.size === 0) return config;
  const ids = (lista: string[]) => {
    if (!lista.some((id) => destinos.has(id))) return lista;
    return [...new Set(lista.map((id) => destinos.get(id) ?? id))];
  };
  const registro = (r: Record<string, string>) => {
    if (!Object.keys(r).some((id) => destinos.has(id))) return r;
    // The followed channel's entry wins over one left under its new id by an older list.
    const movidos = Object.entries(r).filter(([id]) => destinos.has(id));
    return Object.fromEntries([
      ...Object.entries(r).filter(([id]) => !destinos.has(id)),
      ...movidos.map(([id, v]) => [destinos.get(id) as string, v]),
    ]) as Record<string, string>;
  };
  // fromEntries, not assignment: an own category may be called "__proto__".
  const misCategorias = Object.fromEntries(
    Object.entries(config.misCategorias).map(([nombre, lista]) => [nombre, ids(lista)]),
  );
  return {
    ...config,
    canalesOcultos: ids(config.canalesOcultos),
    favoritos: ids(config.favoritos),
    nombresCanales: registro(config.nombresCanales),
    grupoDeCanal: registro(config.grupoDeCanal),
    misCategorias,
    canalesRecientes: ids(config.canalesRecientes),
  };
}

/**
 * Judges a downloaded list against the one it would replace. Refused (unless forced) when
 * it is empty or keeps, counting channels followed to a new address, fewer than half of
 * the old channels; accepted with the configuration moved and pruned otherwise.
 */
export function juzgarRefresco(
  viejos: readonly Canal[],
  nuevos: readonly Canal[],
  config: ConfigLista,
  forzar: boolean,
): ResultadoRefresco {
  const destinos = seguirCanales(viejos, nuevos);
  const idsNuevos = new Set(nuevos.map((c) => c.id));
  const antesIds = new Set(viejos.map((c) => c.id));
  let conservados = 0;
  for (const id of antesIds) if (idsNuevos.has(id) || destinos.has(id)) conservados++;
  const antes = antesIds.size;
  if (!forzar && nuevos.length === 0)
    return { aceptado: false, motivo: "vacia", conservados, antes };
  if (!forzar && conservados * 2 < antes)
    return { aceptado: false, motivo: "pocos", conservados, antes };
  return {
    aceptado: true,
    config: podarConfig(trasladarConfig(config, destinos), idsNuevos),
    conservados,
    antes,
  };
}

const numero = (n: number) => n.toLocaleString("es-ES");
const canales = (n: number) => `${numero(n)} ${n === 1 ? "canal" : "canales"}`;

/** What the hub says after a refused refresh. */
export function textoRechazo(motivo: MotivoRechazo, conservados: number, antes: number): string {
  const forzar = "Si el cambio es el bueno, pulsa «⟳ Actualizar ahora» y se aplicará igualmente.";
  if (motivo === "vacia")
    return `El proveedor ha devuelto la lista sin ningún canal, así que se mantiene la anterior (${canales(antes)}). ${forzar}`;
  return `La lista descargada solo conserva ${numero(conservados)} de tus ${canales(antes)}, así que se mantiene la anterior para no perder favoritos, nombres ni ocultos. ${forzar}`;
}
