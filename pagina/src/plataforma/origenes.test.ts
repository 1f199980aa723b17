import { origenesServicios } from "./origenes";

const COMPILADOS = {
  web: "https://web.ejemplo",
  backend: "https://backend.ejemplo",
  tmdbApi: "https://api.tmdb.ejemplo",
  tmdbImagenes: "https://img.tmdb.ejemplo",
};
const MUNDO = "http://127.0.0.1:40123";
const DEL_MUNDO = { web: MUNDO, backend: MUNDO, tmdbApi: MUNDO, tmdbImagenes: MUNDO };

beforeEach(() => {
  vi.stubEnv("VITE_LUMO_WEB_ORIGEN", COMPILADOS.web);
  vi.stubEnv("VITE_LUMO_BACKEND_ORIGEN", COMPILADOS.backend);
  vi.stubEnv("VITE_LUMO_TMDB_API_ORIGEN", COMPILADOS.tmdbApi);
  vi.stubEnv("VITE_LUMO_TMDB_IMAGENES_ORIGEN", COMPILADOS.tmdbImagenes);
});

afterEach(() => {
  vi.unstubAllEnvs();
  delete (globalThis as { __lumoOrigenes?: unknown }).__lumoOrigenes;
});

describe("origenesServicios", () => {
  it.each([
    ["la compilación de producto no mira lo que dé la página", "0", DEL_MUNDO, COMPILADOS],
    ["la compilación de pruebas sin origenes dados", "1", undefined, COMPILADOS],
    ["la compilación de pruebas toma los dados por el anfitrión", "1", DEL_MUNDO, DEL_MUNDO],
    ["un valor que no es objeto no cuenta", "1", "http://127.0.0.1:1", COMPILADOS],
    ["null no cuenta", "1", null, COMPILADOS],
    [
      "solo los miembros de texto sustituyen",
      "1",
      { web: MUNDO, backend: 7, tmdbApi: null },
      { ...COMPILADOS, web: MUNDO },
    ],
  ])("%s", (_, prueba, dados, esperado) => {
    vi.stubEnv("VITE_LUMO_PRUEBA", prueba);
    (globalThis as { __lumoOrigenes?: unknown }).__lumoOrigenes = dados;
    expect(origenesServicios()).toEqual(esperado);
  });
});
