import fc from "fast-check";
import { ajustes, textoCualquiera } from "../propiedades";
import { leerDiferido } from "./diferido-m3u";
import {
  analizarLista,
  desempaquetarLista,
  directoSegunLaRuta,
  empaquetarLista,
  esDirecto,
  idDeCanal,
  parsearM3U,
} from "./m3u";

// Playlists built from the pieces that steer the parser, so that headers, quotes, commas
// and addresses meet in every order, with stray control characters among them.
const pieza = fc.oneof(
  fc.constantFrom(
    "#EXTINF:",
    "#EXTINF:-1 ",
    "#extinf:",
    "#EXTM3U",
    "#EXTGRP:x",
    ",",
    '"',
    "=",
    '="',
    "tvg-name",
    "tvg-id",
    "tvg-logo",
    "group-title",
    "Group-Title",
    'catchup="shift"',
    'catchup-source="?u={utc}"',
    "catchup-days",
    'catchup-correction="-2"',
    "\n",
    "\r\n",
    "\r",
    " ",
    "\t",
    "\u0000",
    "\u001b",
    "\u007f",
    "\uFEFF",
    "\u00a0",
    "http://s.tv/live/1.ts",
    "https://s.tv/a.m3u8?x=1",
    ".mp4",
    "/movie/",
    "/Series/",
    "#",
  ),
  textoCualquiera,
);
const trozo = fc.array(pieza, { maxLength: 8 }).map((p) => p.join(""));
const linea = fc.oneof(
  trozo.map((t) => `#EXTINF:${t}`),
  trozo.map((t) => `#EXTINF:-1 tvg-name="${t}" group-title="${t}",${t}`),
  trozo.map((t) => `#EXTINF:-1 tvg-id="${t}" group-title="${t}",${t}`),
  trozo.map((t) => `#EXTINF:-1 catchup="${t}" catchup-source="${t}" catchup-days="${t}",${t}`),
  trozo.map((t) => `#EXTM3U catchup="${t}" catchup-source="${t}"`),
  trozo,
);
const lista = fc
  .array(fc.tuple(linea, fc.constantFrom("\n", "\r\n", "\r", "")), { maxLength: 30 })
  .map((l) => l.flat().join(""));

// A usable address: what a player can request and the host can put on a request line.
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const CONTROL = /[\u0000-\u001f\u007f]/;

describe("parsearM3U, properties", () => {
  it("never throws, and every channel has a usable address, its id and its names", () => {
    fc.assert(
      fc.property(fc.oneof(lista, textoCualquiera), (texto) => {
        for (const c of parsearM3U(texto)) {
          expect(c.url).not.toBe("");
          expect(c.url).toBe(c.url.trim());
          expect(c.url).not.toMatch(CONTROL);
          expect(c.url.startsWith("#")).toBe(false);
          expect(c.id).toBe(idDeCanal(c.url));
          expect(c.nombre).not.toBe("");
          expect(c.grupo).not.toBe("");
          expect(c.logo === null || c.logo.length > 0).toBe(true);
          // A catch-up record is one the stored-value reader takes back as it is.
          if (c.diferido) expect(leerDiferido(c.diferido)).toEqual(c.diferido);
        }
      }),
      ajustes(1500),
    );
  });

  it("parses Windows line ends as Unix ones", () => {
    fc.assert(
      fc.property(lista, (texto) => {
        expect(parsearM3U(texto.replaceAll("\n", "\r\n"))).toEqual(parsearM3U(texto));
      }),
      ajustes(300),
    );
  });

  it("hands the worker's result over unchanged", () => {
    fc.assert(
      fc.property(lista, (texto) => {
        const analizada = analizarLista(texto);
        expect(desempaquetarLista(empaquetarLista(analizada))).toEqual(analizada);
      }),
      ajustes(300),
    );
  });

  it("pairs each header with the next address line, whatever the header holds", () => {
    const linea = textoCualquiera.map((s) => s.replace(/[\r\n]/g, ""));
    fc.assert(
      fc.property(fc.array(linea, { maxLength: 20 }), (cabeceras) => {
        const texto = cabeceras.map((c, i) => `#EXTINF:${c}\nhttp://s.tv/live/${i}.ts`).join("\n");
        expect(parsearM3U(texto).map((c) => c.url)).toEqual(
          cabeceras.map((_, i) => `http://s.tv/live/${i}.ts`),
        );
      }),
      ajustes(200),
    );
  });
});

// The live check parses only addresses that may hold a film or series mark; whether it
// skips the parse or not, its answer is the one the parsed path gives.
describe("esDirecto, properties", () => {
  it("answers as if every address were parsed", () => {
    const letra = fc.constantFrom(
      ..."moviesrMOVIESRkKpP4.\\/?#%\t\n\r",
      "\u212a", // Kelvin sign: lower-cases to k
      "\u0130", // dotted capital I: lower-cases to i and a combining dot
      "\u017f", // long s: upper-cases to S
      "mkv",
      "movie/",
      "series/",
      "MoViE/",
      ".MkV",
      "SERIES/",
      "../",
      "mo\tvie/",
      ".m\nkv",
      "ser\r\nies/",
      "http://s/",
      "HTTP://S/",
    );
    const direccion = fc
      .array(fc.oneof(letra, textoCualquiera), { maxLength: 12 })
      .map((p) => p.join(""));
    fc.assert(
      fc.property(
        fc.oneof(
          direccion,
          direccion.map((d) => `http://s/${d}`),
        ),
        (url) => {
          expect(esDirecto(url)).toBe(directoSegunLaRuta(url));
        },
      ),
      ajustes(3000),
    );
  });
});
