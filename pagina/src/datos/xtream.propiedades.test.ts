import fc from "fast-check";
import { ajustes, textoCualquiera } from "../propiedades";
import type { CredencialesXtream } from "./tipos";
import {
  ERROR_ACCESO_PANEL,
  ERROR_FORMATO_PANEL,
  ERROR_SERIE,
  expiracionDeRespuesta,
  nombresDeCategorias,
  normalizarServidor,
  peliculasDeRespuesta,
  seriesDeRespuesta,
  temporadasDeRespuesta,
  urlEpisodio,
  urlPelicula,
} from "./xtream";

// The messages a reader may fail with: each one is shown to the user as it stands.
const MENSAJES = [ERROR_ACCESO_PANEL, ERROR_FORMATO_PANEL, ERROR_SERIE];

/** Runs a reader; it returns, or fails with one of the panel messages, nothing else. */
function leer<T>(lector: (r: unknown) => T, respuesta: unknown): T | undefined {
  try {
    return lector(respuesta);
  } catch (e) {
    expect(e).toBeInstanceOf(Error);
    expect(MENSAJES).toContain((e as Error).message);
    return undefined;
  }
}

// A panel value: any JSON, or the shapes real panels use with hostile members.
const escalar = fc.oneof(
  textoCualquiera,
  fc.constantFrom("", "0", "1", " 2 ", "../..", "a/b", "x?y#z", "mp4\r\nX: y", "__proto__"),
  fc.integer(),
  fc.double(),
  fc.boolean(),
  fc.constant(null),
);
const entrada = fc.dictionary(
  fc.constantFrom(
    "stream_id",
    "series_id",
    "id",
    "name",
    "title",
    "category_id",
    "category_name",
    "container_extension",
    "episode_num",
    "season",
    "stream_icon",
    "cover",
    "tmdb_id",
    "tmdb",
    "plot",
    "__proto__",
  ),
  escalar,
);
const respuestaPanel = fc.oneof(
  fc.jsonValue(),
  fc.array(fc.oneof(entrada, escalar)),
  fc.record(
    {
      episodes: fc.oneof(
        fc.dictionary(
          fc.oneof(textoCualquiera, fc.constantFrom("1", "02", "x", "__proto__")),
          fc.array(entrada),
        ),
        fc.array(fc.oneof(fc.array(entrada), entrada, escalar)),
        escalar,
      ),
      info: fc.oneof(fc.jsonValue(), entrada),
    },
    { requiredKeys: [] },
  ),
  fc.record({ user_info: fc.record({ auth: escalar, exp_date: escalar }, { requiredKeys: [] }) }),
);

const credenciales: fc.Arbitrary<CredencialesXtream> = fc.record({
  servidor: fc.oneof(
    fc.constantFrom("panel.tv:8080", "http://panel.tv/", "HTTPS://panel.tv//", " panel.tv "),
    fc.domain(),
  ),
  usuario: textoCualquiera,
  contrasena: textoCualquiera,
});

/** Whether an address stays in the panel's folder of that kind, with nothing unusable. */
function direccionUtil(url: string, c: CredencialesXtream, carpeta: string) {
  // eslint-disable-next-line no-control-regex -- control characters are what it looks for
  expect(url).not.toMatch(/[\u0000-\u001f\u007f\s]/);
  const u = new URL(url);
  expect(u.origin).toBe(new URL(normalizarServidor(c.servidor)).origin);
  const partes = u.pathname.split("/");
  expect(partes).toHaveLength(5);
  expect(partes[1]).toBe(carpeta);
  expect(u.search).toBe("");
  expect(u.hash).toBe("");
}

describe("Xtream reply readers, properties", () => {
  it("never fail but with a panel message, whatever the answer", () => {
    fc.assert(
      fc.property(respuestaPanel, (r) => {
        leer(nombresDeCategorias, r);
        leer(peliculasDeRespuesta, r);
        leer(seriesDeRespuesta, r);
        leer(temporadasDeRespuesta, r);
        const fecha = leer(expiracionDeRespuesta, r);
        if (fecha) expect(Number.isNaN(fecha.getTime())).toBe(false);
      }),
      ajustes(500),
    );
  });

  it("give every film and episode an address inside the panel", () => {
    fc.assert(
      fc.property(credenciales, respuestaPanel, (c, r) => {
        for (const p of leer(peliculasDeRespuesta, r) ?? [])
          direccionUtil(urlPelicula(c, p), c, "movie");
        for (const t of leer(temporadasDeRespuesta, r) ?? [])
          for (const e of t.episodios) direccionUtil(urlEpisodio(c, e), c, "series");
      }),
      ajustes(400),
    );
  });

  it("keep category names as own members only", () => {
    fc.assert(
      fc.property(fc.array(entrada), (r) => {
        const nombres = leer(nombresDeCategorias, r);
        if (nombres) expect(Object.getPrototypeOf(nombres)).toBe(Object.prototype);
      }),
      ajustes(200),
    );
  });
});
