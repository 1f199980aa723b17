import type { Contexto } from "./contexto.ts";
import type { Enrutador } from "./http/servidor.ts";
import { noEncontrado, texto, type Respuesta } from "./http/tipos.ts";
import type { Catalogo } from "./xtream/catalogo.ts";
import { guiaHostil, VARIANTES_HOSTILES, xmltv, xmltvGz, type VarianteHostil } from "./xtream/xmltv.ts";

/** The zone of the plain lists' guide: its times carry the Madrid offset. */
export const ZONA_GUIA_M3U = "Europe/Madrid";
/** Channels in the full guide at most: a 100 000-channel catalogue would make gigabytes. */
export const MAX_CANALES_GUIA = 2000;

function acotado(cat: Catalogo): Catalogo {
  return cat.canales.length <= MAX_CANALES_GUIA ? cat : { ...cat, canales: cat.canales.slice(0, MAX_CANALES_GUIA) };
}

const XML = "application/xml; charset=utf-8";

function guia(cuerpo: string | Buffer | Respuesta["cuerpo"], gz: boolean): Respuesta {
  return { estado: 200, cabeceras: { "Content-Type": gz ? "application/gzip" : XML }, cuerpo };
}

export function registrarGuias(e: Enrutador, ctx: Contexto): void {
  const ahora = () => Math.floor(Date.now() / 1000);
  // The panel's own guide, in the account's zone, for the account's user and password.
  e.agregar("GET", "/xmltv.php", (pet) => {
    const q = pet.url.searchParams;
    const c = ctx.catalogo.cuentas.find((x) => x.usuario === q.get("username") && x.contrasena === q.get("password"));
    if (!c) return texto("", 401);
    return guia(xmltv(acotado(ctx.catalogo), ctx.origen(), ahora(), c.zona), false);
  });
  e.agregar("GET", "/guias/mundo.xml", () => guia(xmltv(acotado(ctx.catalogo), ctx.origen(), ahora(), ZONA_GUIA_M3U), false));
  e.agregar("GET", "/guias/mundo.xml.gz", () => guia(xmltvGz(xmltv(acotado(ctx.catalogo), ctx.origen(), ahora(), ZONA_GUIA_M3U)), true));
  e.agregar("GET", "/guias/hostiles/:archivo", (pet) => {
    const m = /^([a-z0-9-]+)\.xml(\.gz)?$/.exec(pet.params.archivo!);
    const v = m?.[1] as VarianteHostil | undefined;
    if (!m || !v || !VARIANTES_HOSTILES.includes(v)) return noEncontrado();
    const h = guiaHostil(v, xmltv(acotado(ctx.catalogo), ctx.origen(), ahora(), ZONA_GUIA_M3U));
    if (h.gzip) return m[2] ? guia(h.cuerpo, true) : noEncontrado();
    if (!m[2]) return guia(h.cuerpo, false);
    // The same bytes gzipped; an endless body has no gzip form.
    return typeof h.cuerpo === "string" || Buffer.isBuffer(h.cuerpo) ? guia(xmltvGz(h.cuerpo), true) : noEncontrado();
  });
}
