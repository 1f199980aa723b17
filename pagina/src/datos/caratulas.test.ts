import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { instalarPuenteFalso, type PuenteFalso } from "../plataforma/puente-falso";
import {
  buscarTmdb,
  cargarCacheCaratulas,
  claveTmdbEfectiva,
  guardarClaveTmdb,
  limpiarNombreArchivo,
  olvidarCaratulas,
  posterDeSerie,
  posterEnCache,
} from "./caratulas";

// A stand-in TMDB on loopback: /3/tv/:id answers by id, /3/search/multi from `busqueda`.
let servidor: Server;
let origen = "";
let peticiones: URL[] = [];
let busqueda: unknown = { results: [] };

beforeAll(async () => {
  servidor = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://x");
    peticiones.push(url);
    const tv = /^\/3\/tv\/(\d+)$/.exec(url.pathname);
    const responder = (estado: number, cuerpo: unknown) => {
      res.writeHead(estado, { "Content-Type": "application/json" });
      res.end(JSON.stringify(cuerpo));
    };
    if (tv) {
      const id = tv[1];
      if (id.endsWith("500")) return responder(500, { status_message: "error" });
      // Slow enough for two cards to ask at the same time.
      setTimeout(
        () => responder(200, { id, poster_path: id.endsWith("3") ? null : `/p${id}.jpg` }),
        50,
      );
      return;
    }
    if (url.pathname === "/3/search/multi") return responder(200, busqueda);
    responder(404, {});
  });
  await new Promise<void>((r) => servidor.listen(0, "127.0.0.1", r));
  origen = `http://127.0.0.1:${(servidor.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((r) => servidor.close(() => r())));

let puente: PuenteFalso;

beforeEach(() => {
  vi.stubEnv("VITE_LUMO_TMDB_API_ORIGEN", origen);
  vi.stubEnv("VITE_LUMO_TMDB_IMAGENES_ORIGEN", "https://img.ejemplo");
  vi.stubEnv("VITE_LUMO_TMDB_CLAVE", "clave-incorporada");
  olvidarCaratulas();
  puente = instalarPuenteFalso();
  peticiones = [];
});

afterEach(() => {
  vi.unstubAllEnvs();
});

const pedidasTv = () => peticiones.filter((u) => u.pathname.startsWith("/3/tv/"));

describe("póster de una serie", () => {
  it("pide /tv/id con la clave y el idioma, y lo guarda en caché", async () => {
    expect(posterEnCache(10)).toBeUndefined();
    expect(await posterDeSerie(10)).toBe("https://img.ejemplo/t/p/w342/p10.jpg");
    expect(pedidasTv()[0].search).toBe("?api_key=clave-incorporada&language=es-ES");
    expect(posterEnCache(10)).toBe("https://img.ejemplo/t/p/w342/p10.jpg");
    await posterDeSerie(10);
    expect(pedidasTv()).toHaveLength(1);
  });

  it("sin poster_path se guarda como vacío y no se vuelve a preguntar", async () => {
    expect(await posterDeSerie(13)).toBeNull();
    expect(posterEnCache(13)).toBeNull();
    expect(await posterDeSerie(13)).toBeNull();
    expect(pedidasTv()).toHaveLength(1);
  });

  it("dos tarjetas de la misma serie a la vez hacen una sola petición", async () => {
    const [a, b] = await Promise.all([posterDeSerie(20), posterDeSerie(20)]);
    expect(a).toBe(b);
    expect(pedidasTv()).toHaveLength(1);
  });

  it("un error de TMDB no se guarda y se vuelve a preguntar", async () => {
    expect(await posterDeSerie(1500)).toBeNull();
    expect(posterEnCache(1500)).toBeUndefined();
    await posterDeSerie(1500);
    expect(pedidasTv()).toHaveLength(2);
  });

  it.each([null, 0])("id %s: nada y sin petición", async (id) => {
    expect(await posterDeSerie(id)).toBeNull();
    expect(peticiones).toEqual([]);
  });

  it("sin clave guardada ni incorporada no se pide nada", async () => {
    vi.stubEnv("VITE_LUMO_TMDB_CLAVE", "");
    expect(await claveTmdbEfectiva()).toBeNull();
    expect(await posterDeSerie(10)).toBeNull();
    expect(await buscarTmdb("Algo", await claveTmdbEfectiva())).toEqual({
      poster: null,
      sinopsis: "",
    });
    expect(peticiones).toEqual([]);
  });

  it("la caché se guarda 2 s después de la última respuesta y se lee al arrancar", async () => {
    await posterDeSerie(30);
    await new Promise((r) => setTimeout(r, 1000));
    expect(puente.archivos.get("lumo-player-caratulas.json")).toBeUndefined();
    await new Promise((r) => setTimeout(r, 1500));
    expect(puente.archivos.get("lumo-player-caratulas.json")).toEqual({
      porTmdbId: { "30": "https://img.ejemplo/t/p/w342/p30.jpg" },
    });

    olvidarCaratulas();
    puente.archivos.set("lumo-player-caratulas.json", {
      porTmdbId: { "7": "", "8": "https://x/8.jpg" },
    });
    puente = instalarPuenteFalsoCon(puente);
    await cargarCacheCaratulas();
    expect([posterEnCache(7), posterEnCache(8)]).toEqual([null, "https://x/8.jpg"]);
    expect(await posterDeSerie(8)).toBe("https://x/8.jpg");
    expect(peticiones).toHaveLength(1);
  });
});

/** A fresh bridge holding the same files, as at the next start. */
function instalarPuenteFalsoCon(anterior: PuenteFalso): PuenteFalso {
  const nuevo = instalarPuenteFalso();
  for (const [k, v] of anterior.archivos) nuevo.archivos.set(k, v);
  return nuevo;
}

describe("clave de TMDB", () => {
  it("la clave del usuario manda; guardarla vacía la borra y vuelve la incorporada", async () => {
    await guardarClaveTmdb("  0123456789abcdef0123456789abcdef ");
    expect(puente.archivos.get("lumo-player-store.json")).toEqual({
      tmdbApikey: "0123456789abcdef0123456789abcdef",
    });
    expect(await claveTmdbEfectiva()).toBe("0123456789abcdef0123456789abcdef");
    await guardarClaveTmdb("   ");
    expect(puente.archivos.get("lumo-player-store.json")).toEqual({});
    expect(await claveTmdbEfectiva()).toBe("clave-incorporada");
  });
});

describe("búsqueda por nombre de archivo", () => {
  it.each([
    ["La.Casa.de.Papel.2017.S01E01.1080p.WEB-DL.x264-GRUPO.mkv", "La Casa de Papel"],
    ["Mi_pelicula_favorita.MP4", "Mi pelicula favorita"],
    ["Sin.Anio.Pero.Con.Etiquetas.720p.avi", "Sin Anio Pero Con Etiquetas 720p"],
    ["1917.2019.1080p.BluRay.mkv", ""],
    ["Blade.Runner.2049.2017.mkv", "Blade Runner"],
    ["Archivo.sin.extension.larguisima", "Archivo sin extension larguisima"],
    ["Modelo12019.mp4", "Modelo12019"],
  ])("%s → %j", (archivo, consulta) => {
    expect(limpiarNombreArchivo(archivo)).toBe(consulta);
  });

  it("salta personas y usa la primera película o serie", async () => {
    busqueda = {
      results: [
        { media_type: "person", profile_path: "/cara.jpg" },
        { media_type: "movie", poster_path: "/peli.jpg", overview: "Sinopsis." },
        { media_type: "tv", poster_path: "/serie.jpg" },
      ],
    };
    expect(await buscarTmdb("La Casa de Papel", "k y")).toEqual({
      poster: "https://img.ejemplo/t/p/w342/peli.jpg",
      sinopsis: "Sinopsis.",
    });
    expect(peticiones[0].search).toBe("?api_key=k%20y&query=La%20Casa%20de%20Papel&language=es-ES");
  });

  it.each([
    ["sin resultados de cine o series", { results: [{ media_type: "person" }] }],
    ["respuesta de otra forma", { results: "no" }],
    ["sin póster ni sinopsis", { results: [{ media_type: "tv" }] }],
  ])("%s: vacío", async (_, r) => {
    busqueda = r;
    expect(await buscarTmdb("x", "k")).toEqual({ poster: null, sinopsis: "" });
  });
});
