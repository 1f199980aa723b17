import type { Contexto } from "../contexto.ts";
import { servirArchivo } from "../http/archivos.ts";
import type { Enrutador } from "../http/servidor.ts";
import { json, noEncontrado, texto, type Peticion, type Respuesta } from "../http/tipos.ts";
import { archivoSegmento, flujoTs, listaEnDirecto } from "../medios/en-directo.ts";
import { SEGUNDOS_EPISODIO, type Fuente } from "../medios/generar.ts";
import { imagenCacheada } from "../medios/imagenes.ts";
import type { CanalMundo, Catalogo, Cuenta } from "./catalogo.ts";
import { entradasGuia, programaEnEmision } from "./guia.ts";
import {
  CATEGORIAS_PELICULAS_GRANDE,
  CATEGORIAS_SERIES_GRANDE,
  CATEGORIAS_VIVO_GRANDE,
  canalGrande,
  canalGrandeJson,
  cuerpoPorTrozos,
  existeEpisodioGrande,
  infoSerieGrande,
  listaM3uGrande,
  panelGrandeDe,
  peliculaGrandeJson,
  serieGrandeJson,
  type PanelGrande,
} from "./panel-grande.ts";
import { instanteEnZona, textoEnZona } from "./zonas.ts";

const TIPOS: Record<string, string> = {
  mp4: "video/mp4",
  mkv: "video/x-matroska",
  ts: "video/mp2t",
  m3u8: "application/vnd.apple.mpegurl",
  vtt: "text/vtt; charset=utf-8",
};

/**
 * The master playlist of a channel with audio renditions and subtitles. The video variant
 * names its audio group, so a player starts with the DEFAULT rendition (Spanish) and can
 * switch to English; the subtitle rendition is not DEFAULT, so subtitles start off.
 */
function maestraIdiomas(carpeta: string): string {
  return [
    "#EXTM3U",
    "#EXT-X-VERSION:4",
    `#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID="audio",LANGUAGE="es",NAME="Español",DEFAULT=YES,AUTOSELECT=YES,CHANNELS="2",URI="${carpeta}/audio-spa.m3u8"`,
    `#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID="audio",LANGUAGE="en",NAME="English",DEFAULT=NO,AUTOSELECT=YES,CHANNELS="2",URI="${carpeta}/audio-eng.m3u8"`,
    `#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID="subs",LANGUAGE="es",NAME="Español",DEFAULT=NO,AUTOSELECT=YES,FORCED=NO,URI="${carpeta}/subtitulos-spa.m3u8"`,
    `#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=480x270,CODECS="avc1.42c01e,mp4a.40.2",AUDIO="audio",SUBTITLES="subs"`,
    `${carpeta}/video.m3u8`,
    "",
  ].join("\n");
}

function cuenta(cat: Catalogo, usuario: string | null, contrasena: string | null): Cuenta | undefined {
  return cat.cuentas.find((c) => c.usuario === usuario && c.contrasena === contrasena);
}

/** Panels answer wrong credentials on the API with 200 and auth 0, and refuse streams with 401. */
const SIN_ACCESO_API = json({ user_info: { auth: 0 } });
const sinAccesoFlujo = (): Respuesta => texto("", 401);

function ruta(...partes: (string | number)[]): string {
  return partes.map((p) => encodeURIComponent(String(p))).join("/");
}

function infoCuenta(ctx: Contexto, c: Cuenta): unknown {
  const ahora = Math.floor(Date.now() / 1000);
  const puerto = new URL(ctx.origen()).port;
  return {
    user_info: {
      username: c.usuario,
      password: c.contrasena,
      message: "Bienvenido al mundo de pruebas",
      auth: 1,
      status: c.expira !== null && c.expira < ahora ? "Expired" : "Active",
      exp_date: c.expira === null ? null : String(c.expira),
      is_trial: "0",
      active_cons: "0",
      created_at: String(ahora - 200 * 86400),
      max_connections: "2",
      allowed_output_formats: ["m3u8", "ts"],
    },
    server_info: {
      url: "127.0.0.1",
      port: puerto,
      https_port: "",
      server_protocol: "http",
      rtmp_port: "",
      timezone: c.zona,
      timestamp_now: ahora,
      time_now: textoEnZona(ahora * 1000, c.zona),
    },
  };
}

function categorias(lista: { id: string; nombre: string }[]): unknown[] {
  return lista.map((c) => ({ category_id: c.id, category_name: c.nombre, parent_id: 0 }));
}

function canalJson(ctx: Contexto, c: CanalMundo): unknown {
  return {
    num: c.id,
    name: c.nombre,
    stream_type: "live",
    stream_id: c.id,
    stream_icon: `${ctx.origen()}/imagenes/logo/${c.id}.png`,
    epg_channel_id: `mundo${c.id}.es`,
    added: "1700000000",
    category_id: c.categoriaId,
    custom_sid: "",
    // Panels write the archive length either as a number or as text.
    tv_archive: c.archivoDias > 0 ? 1 : 0,
    tv_archive_duration: c.id % 5 === 0 ? String(c.archivoDias) : c.archivoDias,
    direct_source: "",
  };
}

function peliculasJson(ctx: Contexto): unknown[] {
  return ctx.catalogo.peliculas.map((p) => ({
    num: p.id - 1000,
    name: p.nombre,
    stream_type: "movie",
    stream_id: p.id,
    stream_icon: p.conPoster ? `${ctx.origen()}/imagenes/poster/pelicula/${p.id}.png` : "",
    rating: "7.1",
    rating_5based: 3.6,
    added: "1700000000",
    category_id: p.categoriaId,
    container_extension: p.extension,
    custom_sid: "",
    direct_source: "",
  }));
}

function seriesJson(ctx: Contexto): unknown[] {
  return ctx.catalogo.series.map((s) => ({
    num: s.id,
    name: s.nombre,
    series_id: s.id,
    cover: `${ctx.origen()}/imagenes/${s.portadaRota ? "rota" : "poster"}/serie/${s.id}.png`,
    plot: s.plot,
    cast: "",
    director: "",
    genre: "Drama",
    releaseDate: "2021-03-01",
    last_modified: "1700000000",
    rating: "8",
    rating_5based: 4,
    backdrop_path: [],
    youtube_trailer: "",
    episode_run_time: "45",
    category_id: s.categoriaId,
    [s.campoTmdb]: s.tmdbId ? String(s.tmdbId) : "",
  }));
}

/** What panels answer for a series id they do not know: an `info` of nulls and no episodes. */
const SERIE_DESCONOCIDA = {
  seasons: [],
  info: { name: null, cover: null, plot: null, cast: null, director: null, genre: null, releaseDate: null, rating: null, category_id: null, tmdb_id: null },
};

function infoSerie(ctx: Contexto, id: number): unknown {
  const s = ctx.catalogo.seriePorId.get(id);
  if (!s) return SERIE_DESCONOCIDA;
  const temporadas = s.temporadas.map((t) => ({
    numero: t.numero,
    episodios: t.episodios.map((e) => ({
      id: String(e.id),
      episode_num: e.numero,
      title: e.titulo,
      container_extension: e.extension,
      info: { duration_secs: e.segundos, duration: `00:${String(Math.floor(e.segundos / 60)).padStart(2, "0")}:${String(e.segundos % 60).padStart(2, "0")}`, plot: "" },
      custom_sid: "",
      added: "1700000000",
      season: t.numero,
      direct_source: "",
    })),
  }));
  let episodios: unknown;
  if (s.formaEpisodios === "lista-plana") episodios = temporadas.flatMap((t) => t.episodios);
  else if (s.formaEpisodios === "lista-temporadas") episodios = temporadas.map((t) => t.episodios);
  // PHP writes an empty map as an empty array.
  else episodios = temporadas.length ? Object.fromEntries(temporadas.map((t) => [String(t.numero), t.episodios])) : [];
  return {
    seasons: s.temporadas.map((t) => ({ season_number: t.numero, name: `Temporada ${t.numero}`, episode_count: t.episodios.length })),
    info: { name: s.nombre, cover: `${ctx.origen()}/imagenes/poster/serie/${s.id}.png`, plot: s.plot, category_id: s.categoriaId, [s.campoTmdb]: s.tmdbId ? String(s.tmdbId) : "" },
    episodes: episodios,
  };
}

const canalDeGrande = (p: PanelGrande, id: number): CanalMundo | undefined =>
  Number.isInteger(id) && id >= 1 && id <= p.tamano.canales ? canalGrande(id) : undefined;

/**
 * The big panel's API. Its long lists are written while they are sent and never kept, so an
 * account of a million films costs the world no memory between requests.
 */
function apiGrande(ctx: Contexto, p: PanelGrande, q: URLSearchParams): Respuesta {
  const o = ctx.origen();
  const { canales, peliculas, series } = p.tamano;
  const trozos = (cuerpo: Respuesta["cuerpo"]): Respuesta => ({ estado: 200, cabeceras: { "Content-Type": "application/json; charset=utf-8" }, cuerpo });
  switch (q.get("action")) {
    case null:
    case "":
      return json(infoCuenta(ctx, p.cuenta));
    case "get_live_categories":
      return json(categorias(CATEGORIAS_VIVO_GRANDE));
    case "get_vod_categories":
      return json(categorias(CATEGORIAS_PELICULAS_GRANDE));
    case "get_series_categories":
      return json(categorias(CATEGORIAS_SERIES_GRANDE));
    case "get_live_streams": {
      const filtro = q.get("category_id");
      return trozos(
        cuerpoPorTrozos(canales, (i) => {
          const c = canalGrande(i + 1);
          return filtro && c.categoriaId !== filtro ? null : canalGrandeJson(o, c);
        }),
      );
    }
    case "get_vod_streams":
      return trozos(cuerpoPorTrozos(peliculas, (i) => peliculaGrandeJson(o, i)));
    case "get_series":
      return trozos(cuerpoPorTrozos(series, (i) => serieGrandeJson(o, i + 1)));
    case "get_series_info":
      return json(infoSerieGrande(o, p.tamano, Number(q.get("series_id"))) ?? SERIE_DESCONOCIDA);
    case "get_short_epg": {
      const canal = canalDeGrande(p, Number(q.get("stream_id")));
      const limite = Math.min(Math.max(Number(q.get("limit")) || 4, 1), 50);
      return json({ epg_listings: canal ? entradasGuia(canal, Math.floor(Date.now() / 1000), limite, p.cuenta.zona) : [] });
    }
    default:
      return json([]);
  }
}

/** Big catalogues: each JSON answer is built once per run. */
function memo(f: () => string): () => string {
  let v: string | undefined;
  return () => (v ??= f());
}

function lineaM3u(idTvg: string, nombre: string, logo: string, grupo: string, url: string): string {
  return `#EXTINF:-1 tvg-id="${idTvg}" tvg-name="${nombre}" tvg-logo="${logo}" group-title="${grupo}",${nombre}\n${url}\n`;
}

/** The panel's m3u_plus playlist: live channels, then films and episodes, as real panels list them. */
function listaM3u(ctx: Contexto, c: Cuenta, salida: string): string {
  const o = ctx.origen();
  const cred = ruta(c.usuario, c.contrasena);
  const cat = ctx.catalogo;
  const nombreCat = (lista: { id: string; nombre: string }[], id: string) => lista.find((x) => x.id === id)?.nombre ?? "";
  const partes = ["#EXTM3U\n"];
  for (const ca of cat.canales) {
    const ext = salida === "ts" || ca.formato === "ts" ? "ts" : "m3u8";
    partes.push(lineaM3u(`mundo${ca.id}.es`, ca.nombre, `${o}/imagenes/logo/${ca.id}.png`, nombreCat(cat.categoriasVivo, ca.categoriaId), `${o}/live/${cred}/${ca.id}.${ext}`));
  }
  for (const p of cat.peliculas) {
    partes.push(lineaM3u("", p.nombre, `${o}/imagenes/poster/pelicula/${p.id}.png`, `Películas | ${nombreCat(cat.categoriasPeliculas, p.categoriaId)}`, `${o}/movie/${cred}/${p.id}.${p.extension || "mp4"}`));
  }
  for (const s of cat.series) {
    for (const t of s.temporadas) {
      for (const e of t.episodios) {
        const nombre = `${s.nombre} S${String(t.numero).padStart(2, "0")} E${String(e.numero).padStart(2, "0")}`;
        partes.push(lineaM3u("", nombre, `${o}/imagenes/poster/serie/${s.id}.png`, `Series | ${nombreCat(cat.categoriasSeries, s.categoriaId)}`, `${o}/series/${cred}/${e.id}.${e.extension}`));
      }
    }
  }
  return partes.join("");
}

/** "123.ext" split into a number and an extension. */
function archivo(nombre: string): { id: number; ext: string } | undefined {
  const m = /^(\d+)\.([a-z0-9]+)$/i.exec(nombre);
  return m ? { id: Number(m[1]), ext: m[2]!.toLowerCase() } : undefined;
}

function credencialesDeRuta(ctx: Contexto, pet: Peticion): Cuenta | undefined {
  return cuenta(ctx.catalogo, pet.params.usuario ?? null, pet.params.contrasena ?? null);
}

export function registrarXtream(e: Enrutador, ctx: Contexto): void {
  const cat = ctx.catalogo;
  const cacheJson = {
    get_live_streams: memo(() => JSON.stringify(cat.canales.map((c) => canalJson(ctx, c)))),
    get_vod_streams: memo(() => JSON.stringify(peliculasJson(ctx))),
    get_series: memo(() => JSON.stringify(seriesJson(ctx))),
  };
  const cacheM3u = new Map<string, string>();

  const api = async (pet: Peticion): Promise<Respuesta> => {
    let q = pet.url.searchParams;
    if (pet.metodo === "POST") {
      const cuerpo = new URLSearchParams((await pet.leerCuerpo()).toString("utf8"));
      q = new URLSearchParams([...q, ...cuerpo]);
    }
    const grande = panelGrandeDe(q.get("username"), q.get("password"));
    if (grande) return apiGrande(ctx, grande, q);
    const c = cuenta(cat, q.get("username"), q.get("password"));
    if (!c) return SIN_ACCESO_API;
    const accion = q.get("action");
    const crudo = (s: string): Respuesta => ({ estado: 200, cabeceras: { "Content-Type": "application/json; charset=utf-8" }, cuerpo: s });
    switch (accion) {
      case null:
      case "":
        return json(infoCuenta(ctx, c));
      case "get_live_categories":
        return json(categorias(cat.categoriasVivo));
      case "get_vod_categories":
        return json(categorias(cat.categoriasPeliculas));
      case "get_series_categories":
        return json(categorias(cat.categoriasSeries));
      case "get_live_streams": {
        const filtro = q.get("category_id");
        if (filtro) return json(cat.canales.filter((x) => x.categoriaId === filtro).map((x) => canalJson(ctx, x)));
        return crudo(cacheJson.get_live_streams());
      }
      case "get_vod_streams":
        return crudo(cacheJson.get_vod_streams());
      case "get_series":
        return crudo(cacheJson.get_series());
      case "get_series_info":
        return json(infoSerie(ctx, Number(q.get("series_id"))));
      case "get_short_epg": {
        const canal = cat.canalPorId.get(Number(q.get("stream_id")));
        const limite = Math.min(Math.max(Number(q.get("limit")) || 4, 1), 50);
        return json({ epg_listings: canal ? entradasGuia(canal, Math.floor(Date.now() / 1000), limite, c.zona) : [] });
      }
      default:
        return json([]);
    }
  };
  e.agregar(["GET", "POST"], "/player_api.php", api);

  e.agregar("GET", "/get.php", (pet) => {
    const q = pet.url.searchParams;
    const salida = q.get("output") === "ts" ? "ts" : "m3u8";
    const grande = panelGrandeDe(q.get("username"), q.get("password"));
    if (grande)
      return { estado: 200, cabeceras: { "Content-Type": "audio/x-mpegurl; charset=utf-8" }, cuerpo: listaM3uGrande(ctx.origen(), grande, salida) };
    const c = cuenta(cat, q.get("username"), q.get("password"));
    if (!c) return sinAccesoFlujo();
    const clave = `${c.usuario}|${salida}`;
    let lista = cacheM3u.get(clave);
    if (lista === undefined) cacheM3u.set(clave, (lista = listaM3u(ctx, c, salida)));
    return {
      estado: 200,
      cabeceras: { "Content-Type": "audio/x-mpegurl; charset=utf-8", "Content-Disposition": 'attachment; filename="playlist.m3u"' },
      cuerpo: lista,
    };
  });

  const listaHls = (canal: CanalMundo, uri: (s: number) => string, cabeceras: Record<string, string> = {}): Respuesta => ({
    estado: 200,
    cabeceras: { "Content-Type": TIPOS.m3u8!, "Cache-Control": "no-cache", ...cabeceras },
    cuerpo: listaEnDirecto(ctx.medios.fuentes[canal.fuente], Date.now(), uri),
  });
  const segmento = (pet: Peticion, canal: CanalMundo, nombre: string): Respuesta => {
    const a = archivo(nombre);
    const f = a && a.ext === "ts" ? archivoSegmento(ctx.medios.fuentes[canal.fuente], a.id, Date.now()) : undefined;
    return f ? servirArchivo(pet, f, TIPOS.ts!) : noEncontrado();
  };

  // The renditions slide with the clock as every live playlist does, each in its own files:
  // `video.m3u8` → `v-SEQ.ts`, `audio-spa.m3u8` → `spa-SEQ.ts`, `subtitulos-spa.m3u8` → `sub-SEQ.vtt`.
  const r = ctx.medios.renditions;
  const listasRendition: Record<string, [Fuente, string, string]> = {
    "video.m3u8": [r.video, "v", "ts"],
    "audio-spa.m3u8": [r.audio.spa, "spa", "ts"],
    "audio-eng.m3u8": [r.audio.eng, "eng", "ts"],
    "subtitulos-spa.m3u8": [r.subtitulos, "sub", "vtt"],
  };
  const rendition = (pet: Peticion, nombre: string): Respuesta => {
    const lista = listasRendition[nombre];
    if (lista) {
      const [fuente, prefijo, ext] = lista;
      return {
        estado: 200,
        cabeceras: { "Content-Type": TIPOS.m3u8!, "Cache-Control": "no-cache" },
        cuerpo: listaEnDirecto(fuente, Date.now(), (s) => `${prefijo}-${s}.${ext}`),
      };
    }
    const m = /^(v|spa|eng|sub)-(\d+)\.(ts|vtt)$/.exec(nombre);
    const entrada = m && Object.values(listasRendition).find(([, p, ext]) => p === m[1] && ext === m[3]);
    const f = entrada ? archivoSegmento(entrada[0], Number(m![2]), Date.now()) : undefined;
    return f ? servirArchivo(pet, f, TIPOS[entrada![2]]!) : noEncontrado();
  };

  e.agregar("GET", "/live/:usuario/:contrasena/:archivo", (pet) => {
    const grande = panelGrandeDe(pet.params.usuario ?? null, pet.params.contrasena ?? null);
    if (!grande && !credencialesDeRuta(ctx, pet)) return sinAccesoFlujo();
    const a = archivo(pet.params.archivo!);
    const canal = a && (grande ? canalDeGrande(grande, a.id) : cat.canalPorId.get(a.id));
    if (!a || !canal) return noEncontrado();
    if (a.ext === "ts") {
      return { estado: 200, cabeceras: { "Content-Type": TIPOS.ts!, "Cache-Control": "no-cache" }, cuerpo: flujoTs(ctx.medios.fuentes[canal.fuente]) };
    }
    if (a.ext !== "m3u8") return noEncontrado();
    if (canal.redirigido) {
      return { estado: 302, cabeceras: { Location: `${ctx.origenSecundario()}/hls/${canal.id}/ficha-${Date.now().toString(36)}/index.m3u8`, "Content-Length": 0 } };
    }
    if (canal.fuente === "idiomas") {
      return { estado: 200, cabeceras: { "Content-Type": TIPOS.m3u8!, "Cache-Control": "no-cache" }, cuerpo: maestraIdiomas(String(canal.id)) };
    }
    // Segments are addressed relatively, under a folder named after the channel.
    return listaHls(canal, (s) => `${canal.id}/${s}.ts`);
  });
  e.agregar("GET", "/live/:usuario/:contrasena/:canal/:segmento", (pet) => {
    const grande = panelGrandeDe(pet.params.usuario ?? null, pet.params.contrasena ?? null);
    if (!grande && !credencialesDeRuta(ctx, pet)) return sinAccesoFlujo();
    const id = Number(pet.params.canal);
    const canal = grande ? canalDeGrande(grande, id) : cat.canalPorId.get(id);
    if (canal?.fuente === "idiomas") return rendition(pet, pet.params.segmento!);
    return canal ? segmento(pet, canal, pet.params.segmento!) : noEncontrado();
  });
  // Where a redirected channel really lives: a token folder on the second port, no credentials,
  // and the open CORS header such stream hosts send.
  e.agregar("GET", "/hls/:canal/:ficha/:archivo", (pet) => {
    const canal = cat.canalPorId.get(Number(pet.params.canal));
    if (!canal) return noEncontrado();
    const cors = { "Access-Control-Allow-Origin": "*" };
    if (pet.params.archivo === "index.m3u8") return listaHls(canal, (s) => `${s}.ts`, cors);
    // The same channel as one endless MPEG-TS body, for pages that read it directly.
    if (pet.params.archivo === "directo.ts")
      return { estado: 200, cabeceras: { "Content-Type": TIPOS.ts!, "Cache-Control": "no-cache", ...cors }, cuerpo: flujoTs(ctx.medios.fuentes[canal.fuente]) };
    const r = segmento(pet, canal, pet.params.archivo!);
    return { ...r, cabeceras: { ...r.cabeceras, ...cors } };
  });

  // A channel in a format the page's engines cannot play (MPEG-2 video, MP2 sound), outside
  // every playlist so that no list or count changes: a live HLS playlist with its segments
  // and the same channel as one endless MPEG-TS body, on both ports, no credentials.
  e.agregar("GET", "/formatos/mpeg2/:archivo", (pet) => {
    const fuente = ctx.medios.fuentes.mpeg2;
    const cors = { "Access-Control-Allow-Origin": "*" };
    const nombre = pet.params.archivo!;
    if (nombre === "index.m3u8")
      return { estado: 200, cabeceras: { "Content-Type": TIPOS.m3u8!, "Cache-Control": "no-cache", ...cors }, cuerpo: listaEnDirecto(fuente, Date.now(), (s) => `${s}.ts`) };
    if (nombre === "directo.ts")
      return { estado: 200, cabeceras: { "Content-Type": TIPOS.ts!, "Cache-Control": "no-cache", ...cors }, cuerpo: flujoTs(fuente) };
    const a = archivo(nombre);
    const f = a && a.ext === "ts" ? archivoSegmento(fuente, a.id, Date.now()) : undefined;
    if (!f) return noEncontrado();
    const r = servirArchivo(pet, f, TIPOS.ts!);
    return { ...r, cabeceras: { ...r.cabeceras, ...cors } };
  });

  const bajoDemanda = (tipo: "movie" | "series") => (pet: Peticion) => {
    const grande = panelGrandeDe(pet.params.usuario ?? null, pet.params.contrasena ?? null);
    if (!grande && !credencialesDeRuta(ctx, pet)) return sinAccesoFlujo();
    const a = archivo(pet.params.archivo!);
    const existe =
      a &&
      (grande
        ? tipo === "movie"
          ? a.id > 1_000_000 && a.id <= 1_000_000 + grande.tamano.peliculas
          : existeEpisodioGrande(grande.tamano, a.id)
        : tipo === "movie"
          ? cat.peliculaPorId.has(a.id)
          : cat.episodioPorId.has(a.id));
    if (!a || !existe) return noEncontrado();
    const m = ctx.medios;
    // The big panel's items are all plain films and episodes.
    const idiomas = !grande && tipo === "movie" && cat.peliculaPorId.get(a.id)!.idiomas;
    const corto = !grande && tipo === "series" && cat.episodioPorId.get(a.id)!.segundos === SEGUNDOS_EPISODIO;
    if (a.ext === "mp4") return servirArchivo(pet, idiomas ? m.idiomasMp4 : corto ? m.episodioMp4 : m.peliculaMp4, TIPOS.mp4!);
    if (a.ext === "mkv") return servirArchivo(pet, idiomas ? m.idiomasMkv : corto ? m.episodioMkv : m.peliculaMkv, TIPOS.mkv!);
    return noEncontrado();
  };
  e.agregar("GET", "/movie/:usuario/:contrasena/:archivo", bajoDemanda("movie"));
  e.agregar("GET", "/series/:usuario/:contrasena/:archivo", bajoDemanda("series"));

  const diferido = (pet: Peticion, usuario: string | null, contrasena: string | null, duracion: string, inicio: string, streamId: number): Respuesta => {
    const c = cuenta(cat, usuario, contrasena);
    if (!c) return sinAccesoFlujo();
    const canal = cat.canalPorId.get(streamId);
    const m = /^(\d{4})-(\d{2})-(\d{2}):(\d{2})-(\d{2})$/.exec(inicio);
    if (!canal || !m || !/^\d+$/.test(duracion) || Number(duracion) < 1) return noEncontrado();
    // The panel reads the start in its own clock, the zone it announces in server_info.
    const comienzo = instanteEnZona(+m[1]!, +m[2]!, +m[3]!, +m[4]!, +m[5]!, c.zona);
    const programa = programaEnEmision(canal, Math.floor(comienzo / 1000));
    // A day of slack either side, as before the panels had a zone: clients that still write
    // their own clock get an answer, and the log below tells which programme they landed on.
    const desde = Date.now() - (canal.archivoDias + 1) * 86400_000;
    const dentro = canal.archivoDias > 0 && comienzo >= desde && comienzo <= Date.now() + 86400_000;
    const respuesta = dentro ? servirArchivo(pet, ctx.medios.diferidoTs, TIPOS.ts!) : noEncontrado();
    const iso = (s: number) => new Date(s * 1000).toISOString();
    ctx.diferidos.push({
      usuario: c.usuario,
      canal: canal.id,
      escrito: inicio,
      zona: c.zona,
      inicio: new Date(comienzo).toISOString(),
      minutos: Number(duracion),
      programa: { titulo: programa.titulo, inicio: iso(programa.inicio), fin: iso(programa.fin) },
      alComienzo: programa.inicio * 1000 === comienzo,
      estado: respuesta.estado,
    });
    if (ctx.diferidos.length > 500) ctx.diferidos.splice(0, ctx.diferidos.length - 500);
    return respuesta;
  };
  e.agregar("GET", "/timeshift/:usuario/:contrasena/:duracion/:inicio/:archivo", (pet) => {
    const a = archivo(pet.params.archivo!);
    if (!a || a.ext !== "ts") return noEncontrado();
    return diferido(pet, pet.params.usuario!, pet.params.contrasena!, pet.params.duracion!, pet.params.inicio!, a.id);
  });
  e.agregar("GET", "/streaming/timeshift.php", (pet) => {
    const q = pet.url.searchParams;
    return diferido(pet, q.get("username"), q.get("password"), q.get("duration") ?? "", q.get("start") ?? "", Number(q.get("stream")));
  });

  const imagen = (clave: string, ancho: number, alto: number): Respuesta => ({
    estado: 200,
    cabeceras: { "Content-Type": "image/png", "Cache-Control": "max-age=86400", "Access-Control-Allow-Origin": "*" },
    cuerpo: imagenCacheada(clave, ancho, alto),
  });
  e.agregar("GET", "/imagenes/poster/:tipo/:archivo", (pet) => imagen(`${pet.params.tipo}-${pet.params.archivo}`, 120, 180));
  e.agregar("GET", "/imagenes/logo/:archivo", (pet) => imagen(`logo-${pet.params.archivo}`, 64, 64));
}
