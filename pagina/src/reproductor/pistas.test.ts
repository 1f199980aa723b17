import {
  elegirAudio,
  elegirSubtitulos,
  nombrePista,
  nombresPistas,
  normalizarIdioma,
  repararEtiqueta,
} from "./pistas";

describe("nombrePista", () => {
  it.each([
    // language codes in their usual forms
    [{ idioma: "es" }, 0, "Español"],
    [{ idioma: "spa" }, 0, "Español"],
    [{ idioma: "esp" }, 0, "Español"],
    [{ idioma: "es-ES" }, 0, "Español"],
    [{ idioma: "ENG" }, 0, "English"],
    [{ idioma: "ger" }, 0, "Deutsch"],
    [{ idioma: "fre" }, 0, "Français"],
    [{ idioma: "sv" }, 0, "SV"],
    // nothing to go by: the position
    [{}, 1, "Pista 2"],
    [{ idioma: "und" }, 0, "Pista 1"],
    [{ idioma: "", etiqueta: "" }, 2, "Pista 3"],
    [{ idioma: "12" }, 1, "Pista 2"],
    // a telling label wins; a placeholder or a bare code does not
    [{ idioma: "en", etiqueta: "English (Commentary)" }, 0, "English (Commentary)"],
    [{ idioma: "es", etiqueta: "Castellano" }, 0, "Castellano"],
    [{ idioma: "es", etiqueta: "VO" }, 0, "VO"],
    [{ idioma: "en", etiqueta: "SoundHandler" }, 0, "English"],
    [{ idioma: "en", etiqueta: "Track 2" }, 0, "English"],
    [{ idioma: "en", etiqueta: "eng" }, 0, "English"],
    [{ etiqueta: "audio" }, 3, "Pista 4"],
    // WebKit hands Matroska titles over as UTF-8 read as Latin-1
    [{ idioma: "es", etiqueta: "EspaÃ±ol" }, 0, "Español"],
    // codec and layout when they are not the usual stereo
    [{ idioma: "en", codec: "ac-3", canales: "6" }, 1, "English (AC-3 5.1)"],
    [{ idioma: "eng", codec: "AC3", canales: 6 }, 1, "English (AC-3 5.1)"],
    [{ idioma: "en", codec: "ec-3", canales: "16/JOC" }, 0, "English (E-AC-3 16 canales)"],
    [{ idioma: "es", codec: "mp4a.40.2", canales: "2" }, 0, "Español"],
    [{ idioma: "es", codec: "mp4a.40.2", canales: 1 }, 0, "Español (mono)"],
    [{ idioma: "es", codec: "mp4a.40.2", canales: 8 }, 0, "Español (7.1)"],
    [{ idioma: "fr", codec: "dts" }, 0, "Français (DTS)"],
    [{ codec: "ac-3", canales: 6 }, 1, "Pista 2 (AC-3 5.1)"],
    [{ idioma: "en", etiqueta: "English 5.1", codec: "ac-3", canales: 6 }, 0, "English 5.1 (AC-3)"],
    [{ idioma: "en", canales: "0" }, 0, "English"],
    [{ idioma: "en", canales: "muchos" }, 0, "English"],
    [{ idioma: null, etiqueta: null, canales: null, codec: null }, 0, "Pista 1"],
  ])("%j, %i → %s", (p, i, nombre) => {
    expect(nombrePista(p, i)).toBe(nombre);
  });
});

describe("nombresPistas", () => {
  it.each([
    [
      [{ idioma: "es" }, { idioma: "en" }],
      ["Español", "English"],
    ],
    [
      [{ idioma: "en" }, { idioma: "en" }],
      ["English · 1", "English · 2"],
    ],
    [
      [{}, {}],
      ["Pista 1", "Pista 2"],
    ],
    [
      [{ idioma: "en" }, { idioma: "en", codec: "ac-3", canales: 6 }],
      ["English", "English (AC-3 5.1)"],
    ],
  ])("%j → %j", (pistas, nombres) => {
    expect(nombresPistas(pistas)).toEqual(nombres);
  });
});

describe("repararEtiqueta", () => {
  it.each([
    ["EspaÃ±ol", "Español"],
    ["FranÃ§ais", "Français"],
    ["PortuguÃªs", "Português"],
    ["\u00c3\u0084\u00c5\u0082", "Äł"],
    ["Español", "Español"],
    // Latin-1 text that only looks like it: not valid UTF-8 once turned back to bytes
    ["Ã", "Ã"],
    ["ÃX", "ÃX"],
    // characters beyond Latin-1 mean the text was decoded right
    ["EspaÃ±ol 日本", "EspaÃ±ol 日本"],
  ])("%s → %s", (entrada, salida) => {
    expect(repararEtiqueta(entrada)).toBe(salida);
  });
});

it.each([
  ["spa", "es"],
  [" ES-mx ", "es"],
  ["zxx", null],
  ["", null],
  [null, null],
  ["español", null],
  ["sv", "sv"],
])("normalizarIdioma(%j) → %j", (entrada, salida) => {
  expect(normalizarIdioma(entrada)).toBe(salida);
});

describe("elegirAudio", () => {
  const pistas = [{ idioma: "es" }, { idioma: "eng" }, { idioma: "en", codec: "ac-3" }];
  it.each([
    ["en", 0, 1],
    ["eng", 0, 1],
    ["es", 1, 0],
    ["fr", 1, 1],
    ["fr", 7, 0],
    ["fr", -1, 0],
    [null, 2, 2],
    ["und", 1, 1],
  ] as const)("preferido %j, por defecto %i → %i", (preferido, porDefecto, indice) => {
    expect(elegirAudio(pistas, preferido, porDefecto)).toBe(indice);
  });

  it("sin pistas, la primera", () => {
    expect(elegirAudio([], "es")).toBe(0);
  });
});

describe("elegirSubtitulos", () => {
  const pistas = [{ idioma: "en" }, { idioma: "spa" }];
  it.each([
    [null, -1],
    ["es", 1],
    ["fr", -1],
    ["en", 0],
  ] as const)("preferido %j → %i", (preferido, indice) => {
    expect(elegirSubtitulos(pistas, preferido)).toBe(indice);
  });
});
