import { instalarPuenteFalso } from "../plataforma/puente-falso";
import {
  agruparCatalogo,
  credencialesDeOrigen,
  expiracionDeRespuesta,
  normalizarServidor,
  pedirPanel,
  pedirPeliculas,
  pedirSeries,
  peliculasDeRespuesta,
  seriesDeRespuesta,
  temporadasDeRespuesta,
  urlEpisodio,
  urlListaXtream,
  urlPelicula,
  urlPlayerApi,
} from "./xtream";
import type { Pelicula, Temporada } from "./tipos";

const cred = {
  servidor: "panel.ejemplo:8080/",
  usuario: "  ana maría ",
  contrasena: " a/b#c d+e ",
};

describe("direcciones", () => {
  it.each([
    ["panel.ejemplo:8080/", "http://panel.ejemplo:8080"],
    ["  HTTPS://panel.ejemplo//  ", "HTTPS://panel.ejemplo"],
    ["http://p", "http://p"],
    ["Http://p/ruta/", "Http://p/ruta"],
  ])("normalizarServidor(%j) = %s", (s, esperado) => {
    expect(normalizarServidor(s)).toBe(esperado);
  });

  it("API: usuario recortado, contraseña tal cual, codificación de formulario, orden fijo", () => {
    expect(urlPlayerApi(cred, "get_series_info", [["series_id", "7"]])).toBe(
      "http://panel.ejemplo:8080/player_api.php?username=ana+mar%C3%ADa&password=+a%2Fb%23c+d%2Be+&action=get_series_info&series_id=7",
    );
    expect(urlPlayerApi(cred)).toBe(
      "http://panel.ejemplo:8080/player_api.php?username=ana+mar%C3%ADa&password=+a%2Fb%23c+d%2Be+",
    );
  });

  it("lista M3U de la cuenta", () => {
    expect(urlListaXtream(cred)).toBe(
      "http://panel.ejemplo:8080/get.php?username=ana+mar%C3%ADa&password=+a%2Fb%23c+d%2Be+&type=m3u_plus&output=m3u8",
    );
  });

  it("película y episodio con componentes codificados", () => {
    const peli: Pelicula = {
      id: "12",
      nombre: "P",
      poster: null,
      categoriaId: "1",
      extension: "mkv",
    };
    expect(urlPelicula(cred, peli)).toBe(
      "http://panel.ejemplo:8080/movie/ana%20mar%C3%ADa/%20a%2Fb%23c%20d%2Be%20/12.mkv",
    );
    expect(urlEpisodio(cred, { id: "99", numero: 1, titulo: "E", extension: "mp4" })).toBe(
      "http://panel.ejemplo:8080/series/ana%20mar%C3%ADa/%20a%2Fb%23c%20d%2Be%20/99.mp4",
    );
  });

  it.each([
    ["un id con barras y puntos", "../../x", "mp4", "/movie/u/p/..%2F..%2Fx.mp4"],
    ["una extensión con consulta", "7", "mp4?a=1#b", "/movie/u/p/7.mp4%3Fa%3D1%23b"],
    ["una extensión con salto de línea", "7", "ts\r\nX: y", "/movie/u/p/7.ts%0D%0AX%3A%20y"],
  ])("el panel no saca la película de su carpeta con %s", (_, id, extension, ruta) => {
    const c = { servidor: "p.tv", usuario: "u", contrasena: "p" };
    const url = urlPelicula(c, { id, nombre: "P", poster: null, categoriaId: "1", extension });
    expect(url).toBe(`http://p.tv${ruta}`);
    expect(new URL(url).pathname).toBe(ruta);
  });

  it.each([
    [
      "http://p.ejemplo:81/get.php?username=u%20x&password=p%23&type=m3u",
      { servidor: "http://p.ejemplo:81", usuario: "u x", contrasena: "p#" },
    ],
    ["https://p.ejemplo/lista.m3u?username=u", null],
    ["https://p.ejemplo/lista.m3u?username=u&password=", null],
    ["no es una url?username=u&password=p", null],
  ])("credencialesDeOrigen(%s)", (url, esperado) => {
    expect(credencialesDeOrigen({ tipo: "m3u_url", url })).toEqual(esperado);
  });
});

describe("respuestas del panel", () => {
  it("películas: números como texto, nulos y valores por defecto", () => {
    expect(
      peliculasDeRespuesta([
        { stream_id: 5, name: "", stream_icon: null, category_id: "3", container_extension: "" },
        {
          stream_id: "6",
          name: "Dos",
          stream_icon: "http://i/6.jpg",
          category_id: 4,
          container_extension: "mkv",
        },
        { name: "sin id" },
        "basura",
        null,
      ]),
    ).toEqual([
      { id: "5", nombre: "Película sin nombre", poster: null, categoriaId: "3", extension: "mp4" },
      { id: "6", nombre: "Dos", poster: "http://i/6.jpg", categoriaId: "4", extension: "mkv" },
    ]);
  });

  it.each<[string, Record<string, unknown>, number | null]>([
    ["solo tmdb como texto", { tmdb: "217583" }, 217583],
    ["solo tmdb como número", { tmdb: 1399 }, 1399],
    ["tmdb_id vacío y tmdb", { tmdb_id: "", tmdb: "42" }, 42],
    ["tmdb_id nulo y tmdb", { tmdb_id: null, tmdb: "42" }, 42],
    ["tmdb_id manda sobre tmdb", { tmdb_id: "7", tmdb: "42" }, 7],
    ["tmdb vacío", { tmdb: "" }, null],
    ["tmdb cero", { tmdb: "0" }, null],
  ])("id de TMDB de un panel real: %s", (_, campos, esperado) => {
    expect(seriesDeRespuesta([{ series_id: 1, ...campos }])[0].tmdbId).toBe(esperado);
  });

  it.each([
    ["123", 123],
    [77, 77],
    ["0", null],
    [0, null],
    ["", null],
    ["abc", null],
    [null, null],
  ])("tmdb_id %j → %j", (tmdb, esperado) => {
    expect(seriesDeRespuesta([{ series_id: 1, tmdb_id: tmdb }])[0]).toMatchObject({
      tmdbId: esperado,
      nombre: "Serie sin nombre",
      plot: "",
    });
  });

  it.each([
    [
      "un objeto donde se espera una lista",
      { a: 1 },
      "El panel ha devuelto datos con un formato inesperado.",
    ],
    ["null", null, "El panel ha devuelto datos con un formato inesperado."],
    [
      "acceso denegado",
      { user_info: { auth: 0 } },
      "El panel no ha aceptado el usuario o la contraseña.",
    ],
  ])("%s da un mensaje claro", (_, respuesta, mensaje) => {
    expect(() => peliculasDeRespuesta(respuesta)).toThrow(mensaje);
  });

  it("temporadas 10 y 2 ordenadas, episodios por número, valores por defecto", () => {
    const t = temporadasDeRespuesta({
      episodes: {
        "10": [{ id: 3, episode_num: "1", title: "" }],
        "2": [
          { id: 2, episode_num: 2, title: "Segundo", container_extension: "mkv" },
          { id: 1, episode_num: 1, title: "Primero" },
        ],
      },
    });
    expect(t.map((x) => x.nombre)).toEqual(["Temporada 2", "Temporada 10"]);
    expect(t[0].episodios.map((e) => [e.id, e.titulo, e.extension])).toEqual([
      ["1", "Primero", "mp4"],
      ["2", "Segundo", "mkv"],
    ]);
    expect(t[1].episodios[0].titulo).toBe("Episodio 1");
  });

  it.each([
    ["sin episodes", {}],
    ["episodes nulo", { episodes: null }],
    ["temporada que no es lista", { episodes: { "1": { x: 1 } } }],
  ])("detalle %s: sin temporadas", (_, r) => {
    expect(temporadasDeRespuesta(r)).toEqual([]);
  });

  const ep = (id: number, episode_num: number, season?: unknown) => ({
    id: String(id),
    episode_num,
    title: `E${id}`,
    ...(season === undefined ? {} : { season }),
  });
  const resumen = (ts: Temporada[]) =>
    ts.map((t) => [t.numero, t.nombre, t.episodios.map((e) => e.id).join(",")]);

  it.each<[string, unknown, [number, string, string][]]>([
    [
      "objeto por temporada: manda la clave",
      { "2": [ep(21, 1, 1)], "1": [ep(12, 2), ep(11, 1)] },
      [
        [1, "Temporada 1", "11,12"],
        [2, "Temporada 2", "21"],
      ],
    ],
    [
      "lista de temporadas con su season: manda el season, no la posición",
      [[ep(11, 1, "1"), ep(12, 2, "1")], [ep(31, 1, 3)]],
      [
        [1, "Temporada 1", "11,12"],
        [3, "Temporada 3", "31"],
      ],
    ],
    [
      "lista de temporadas sin season: la posición (claves 0, 1…)",
      [[], [ep(1, 1)], [ep(2, 1)]],
      [
        [1, "Temporada 1", "1"],
        [2, "Temporada 2", "2"],
      ],
    ],
    [
      "lista plana de episodios: temporadas por su season",
      [ep(22, 2, "2"), ep(11, 1, "1"), ep(21, 1, "2"), ep(12, 2, 1)],
      [
        [1, "Temporada 1", "11,12"],
        [2, "Temporada 2", "21,22"],
      ],
    ],
    ["lista plana sin season: temporada 1", [ep(2, 2), ep(1, 1)], [[1, "Temporada 1", "1,2"]]],
    [
      "objeto con claves que no son números: una temporada por clave, tras las numeradas",
      { Especiales: [ep(2, 2), ep(1, 1)], S1: [ep(3, 1)], "1": [ep(4, 1)], Extras: [] },
      [
        [1, "Temporada 1", "4"],
        [NaN, "Temporada Especiales", "1,2"],
        [NaN, "Temporada S1", "3"],
        [NaN, "Temporada Extras", ""],
      ],
    ],
    [
      "season que no es un número: la posición",
      [[ep(1, 1, "especial")]],
      [[0, "Temporada 0", "1"]],
    ],
  ])("episodes en forma de %s", (_, episodes, esperado) => {
    expect(resumen(temporadasDeRespuesta({ info: { name: "S" }, episodes }))).toEqual(esperado);
  });

  it.each([
    ["info con todo nulo y sin episodes", { info: { name: null, cover: null, plot: null } }],
    ["info vacía y episodes vacío", { seasons: [], info: [], episodes: [] }],
    ["info nula", { info: null, episodes: {} }],
  ])("serie que el panel no encuentra (%s): falla con el mensaje de la serie", (_, r) => {
    expect(() => temporadasDeRespuesta(r)).toThrow("No se ha podido cargar la serie.");
  });

  it("una serie con info y sin episodios no es una serie perdida", () => {
    expect(temporadasDeRespuesta({ info: { name: "S", cover: null }, episodes: [] })).toEqual([]);
  });

  it.each([
    [{ user_info: { exp_date: "1769882645" } }, new Date(1769882645000)],
    [{ user_info: { exp_date: 1769882645 } }, new Date(1769882645000)],
    [{ user_info: { exp_date: null } }, null],
    [{ user_info: { exp_date: "0" } }, null],
    [{ user_info: null }, null],
    [[], null],
  ])("expiración de %j", (r, esperado) => {
    expect(expiracionDeRespuesta(r)).toEqual(esperado);
  });

  it("agrupa por categoría, orden del panel dentro, categorías por nombre, sin nombre → id", () => {
    const p = (id: string, categoriaId: string) => ({ id, categoriaId });
    const g = agruparCatalogo([p("1", "b"), p("2", "x9"), p("3", "b"), p("4", "a")], {
      a: "Zeta",
      b: "Ácción",
    });
    expect(g.map((c) => [c.clave, c.nombre, c.items.map((i) => i.id)])).toEqual([
      ["b", "Ácción", ["1", "3"]],
      ["x9", "x9", ["2"]],
      ["a", "Zeta", ["4"]],
    ]);
  });
});

describe("pedirPanel", () => {
  it.each([
    [
      "el mensaje del programa",
      () => Promise.reject("El panel respondió con un error (401 Unauthorized)."),
      "El panel respondió con un error (401 Unauthorized).",
    ],
    [
      "un fallo sin mensaje",
      () => Promise.reject(new Error("")),
      "No se ha podido conectar con el panel.",
    ],
    [
      "un cuerpo que no es JSON",
      () => "<html>",
      "El panel ha devuelto una respuesta que no se ha podido interpretar.",
    ],
  ])("%s", async (_, respuesta, mensaje) => {
    instalarPuenteFalso({ peticion_api_xtream: respuesta });
    await expect(pedirPanel(cred, "get_vod_streams")).rejects.toThrow(mensaje);
  });

  it("pide la dirección de la API y decodifica la respuesta", async () => {
    const puente = instalarPuenteFalso({
      peticion_api_xtream: ({ url }) =>
        String(url).includes("get_series")
          ? JSON.stringify([
              { series_id: 1, name: "S", cover: "c", category_id: 2, plot: "p", tmdb_id: "9" },
            ])
          : "{}",
    });
    expect(await pedirSeries(cred)).toEqual([
      { id: "1", nombre: "S", poster: "c", categoriaId: "2", plot: "p", tmdbId: 9 },
    ]);
    expect(puente.llamadas[0].args.url).toBe(urlPlayerApi(cred, "get_series"));
    await expect(pedirPeliculas(cred)).rejects.toThrow("formato inesperado");
  });
});
