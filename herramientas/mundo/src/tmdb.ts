import { createHash } from "node:crypto";
import type { Contexto } from "./contexto.ts";
import type { Enrutador } from "./http/servidor.ts";
import { json, type Peticion, type Respuesta } from "./http/tipos.ts";
import { imagenCacheada } from "./medios/imagenes.ts";

/**
 * TMDB version 3, the two requests the page makes and the images. The page fetches these
 * itself from the web view, so every answer carries TMDB's permissive CORS header.
 *
 * /tv/{id}: ids ending in 404 do not exist; ids ending in 3 have poster_path null.
 * /search/multi: a person first (with a film in known_for), then a film and a series;
 * a query with "sinposter" gives a film without poster, one with "nada" gives no results.
 */

const CORS = { "Access-Control-Allow-Origin": "*" };

function respuesta(valor: unknown, estado = 200): Respuesta {
  return json(valor, estado, CORS);
}

function corto(s: string): string {
  return createHash("sha256").update(s).digest("hex").slice(0, 10);
}

export function registrarTmdb(e: Enrutador, ctx: Contexto, claveIncorporada: string): void {
  const clavePermitida = (pet: Peticion): Respuesta | undefined => {
    const k = pet.url.searchParams.get("api_key") ?? "";
    if (k === claveIncorporada || /^[0-9a-f]{32}$/i.test(k)) return undefined;
    return respuesta({ status_code: 7, status_message: "Invalid API key: You must be granted a valid key.", success: false }, 401);
  };

  const serie = (pet: Peticion): Respuesta => {
    const negada = clavePermitida(pet);
    if (negada) return negada;
    const id = pet.params.id!;
    if (!/^[1-9]\d{0,8}$/.test(id) || id.endsWith("404")) {
      return respuesta({ status_code: 34, status_message: "The resource you requested could not be found.", success: false }, 404);
    }
    const n = Number(id);
    const delMundo = ctx.catalogo.series.find((s) => s.tmdbId === n);
    const nombre = delMundo?.nombre ?? `Serie TMDB ${n}`;
    return respuesta({
      adult: false,
      backdrop_path: `/fondo-${n}.png`,
      first_air_date: "2021-03-01",
      genres: [{ id: 18, name: "Drama" }],
      id: n,
      name: nombre,
      original_name: nombre,
      original_language: "es",
      overview: delMundo?.plot ?? "Serie de prueba del mundo local.",
      poster_path: n % 10 === 3 ? null : `/poster-${n}.png`,
      number_of_seasons: delMundo?.temporadas.length ?? 1,
      status: "Returning Series",
    });
  };

  const buscar = (pet: Peticion): Respuesta => {
    const negada = clavePermitida(pet);
    if (negada) return negada;
    const q = (pet.url.searchParams.get("query") ?? "").trim();
    const vacia = { page: 1, results: [], total_pages: 1, total_results: 0 };
    if (!q || /nada/i.test(q)) return respuesta(vacia);
    const h = corto(q);
    const resultados = [
      {
        adult: false,
        gender: 2,
        id: 900000 + (parseInt(h.slice(0, 4), 16) % 1000),
        known_for_department: "Acting",
        name: `${q} Pérez`,
        original_name: `${q} Pérez`,
        media_type: "person",
        popularity: 40.5,
        profile_path: `/perfil-${h}.png`,
        known_for: [{ id: 5, title: "Otra película", media_type: "movie", poster_path: `/conocida-${h}.png`, overview: "No es esta." }],
      },
      {
        adult: false,
        backdrop_path: `/fondo-${h}.png`,
        id: 700000 + (parseInt(h.slice(4, 8), 16) % 1000),
        title: q,
        original_title: q,
        overview: `Sinopsis de «${q}» en el mundo de pruebas.`,
        poster_path: /sinposter/i.test(q) ? null : `/busqueda-${h}.png`,
        media_type: "movie",
        original_language: "es",
        release_date: "2019-05-01",
        popularity: 30.1,
      },
      {
        adult: false,
        id: 800000 + (parseInt(h.slice(8, 10), 16) % 100),
        name: `${q}: la serie`,
        original_name: `${q}: la serie`,
        overview: `La serie de «${q}».`,
        poster_path: `/serie-${h}.png`,
        media_type: "tv",
        first_air_date: "2020-01-10",
        popularity: 12.3,
      },
    ];
    return respuesta({ page: 1, results: resultados, total_pages: 1, total_results: resultados.length });
  };

  for (const prefijo of ["/3", ""]) {
    e.agregar("GET", `${prefijo}/tv/:id`, serie);
    e.agregar("GET", `${prefijo}/search/multi`, buscar);
  }
  e.agregar("GET", "/t/p/:tamano/:archivo", (pet) => {
    if (!/^(w\d+|original)$/.test(pet.params.tamano!) || !/\.(png|jpg)$/.test(pet.params.archivo!)) {
      return { estado: 404, cabeceras: CORS, cuerpo: "" };
    }
    return {
      estado: 200,
      cabeceras: { ...CORS, "Content-Type": "image/png", "Cache-Control": "max-age=86400" },
      cuerpo: imagenCacheada(`tmdb-${pet.params.archivo}`, 114, 171),
    };
  });
}
