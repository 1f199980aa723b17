import {
  MAXIMO_CANALES,
  ambitoIdioma,
  idiomaRecordado,
  leerPreferenciasIdioma,
  recordarIdioma,
  type PreferenciasIdioma,
} from "./idioma-preferido";

describe("ámbito de la elección", () => {
  it.each([
    ["vivo", "c7", "vivo:c7"],
    ["vivo", "c8", "vivo:c8"],
    ["vod", "vod-1007", "vod"],
    ["vod", "episodio-5", "vod"],
  ] as const)("%s %s → %s", (tipo, id, ambito) => {
    expect(ambitoIdioma(tipo, id)).toBe(ambito);
  });

  it("cada canal recuerda el suyo; películas y series comparten uno", () => {
    let p: PreferenciasIdioma = {};
    p = recordarIdioma(p, ambitoIdioma("vivo", "c7"), "audio", "en", 1);
    p = recordarIdioma(p, ambitoIdioma("vod", "vod-1"), "audio", "eng", 2);
    expect(idiomaRecordado(p, ambitoIdioma("vivo", "c7"), "audio")).toBe("en");
    expect(idiomaRecordado(p, ambitoIdioma("vivo", "c8"), "audio")).toBeUndefined();
    expect(idiomaRecordado(p, ambitoIdioma("vod", "episodio-9"), "audio")).toBe("eng");
  });
});

describe("recordarIdioma", () => {
  it.each([
    // [kind, choice, remembered audio, remembered subtitles]
    ["audio", "EN", "en", undefined],
    ["subtitulos", "es", "es-antes", "es"],
    ["subtitulos", null, "es-antes", null],
    // a track without a language cannot be preferred: the last choice stays
    ["audio", null, "es-antes", undefined],
    ["audio", "", "es-antes", undefined],
    ["audio", "und-xx-raro", "es-antes", undefined],
  ] as const)("%s %j", (tipo, idioma, audio, subtitulos) => {
    const antes: PreferenciasIdioma = { vod: { audio: "es-antes", actualizadoEn: 1 } };
    const despues = recordarIdioma(antes, "vod", tipo, idioma, 5);
    expect(despues.vod?.audio).toBe(audio);
    expect(despues.vod?.subtitulos).toBe(subtitulos);
    expect(antes.vod).toEqual({ audio: "es-antes", actualizadoEn: 1 });
  });

  it("olvida primero los canales elegidos hace más tiempo, no las películas", () => {
    let p: PreferenciasIdioma = recordarIdioma({}, "vod", "audio", "en", 0);
    for (let i = 0; i <= MAXIMO_CANALES; i++)
      p = recordarIdioma(p, `vivo:${i}`, "audio", "es", 10 + i);
    // channel 0 was chosen again late: channel 1 is the oldest now
    p = recordarIdioma(p, "vivo:0", "audio", "en", 10_000);
    p = recordarIdioma(p, "vivo:nuevo", "audio", "en", 10_001);
    expect(Object.keys(p).filter((k) => k.startsWith("vivo:"))).toHaveLength(MAXIMO_CANALES);
    expect(p["vivo:0"]?.audio).toBe("en");
    expect(p["vivo:1"]).toBeUndefined();
    expect(p["vivo:2"]).toBeUndefined();
    expect(p["vivo:3"]?.audio).toBe("es");
    expect(p.vod?.audio).toBe("en");
  });

  it("no escribe claves que no son suyas", () => {
    expect(recordarIdioma({}, "__proto__", "audio", "en", 1)).toEqual({});
  });
});

describe("leerPreferenciasIdioma", () => {
  it.each([
    [null, {}],
    ["texto", {}],
    [[{ audio: "en" }], {}],
    [
      { vod: { audio: "EN", subtitulos: null, actualizadoEn: 3 } },
      { vod: { audio: "en", subtitulos: null, actualizadoEn: 3 } },
    ],
    // damaged entries are dropped one by one; the good ones stay
    [
      { vod: { audio: 7 }, "vivo:1": { audio: "es", actualizadoEn: "ayer" }, "vivo:2": "es" },
      { "vivo:1": { audio: "es", actualizadoEn: 0 } },
    ],
    [
      { "vivo:1": { audio: "español", subtitulos: "fr" } },
      { "vivo:1": { subtitulos: "fr", actualizadoEn: 0 } },
    ],
    // keys this module never writes
    [{ otra: { audio: "es" }, ["__proto__"]: { audio: "es" } }, {}],
  ])("%j", (valor, esperado) => {
    expect(leerPreferenciasIdioma(valor)).toEqual(esperado);
  });

  it("un valor guardado enorme se queda en los canales más recientes", () => {
    const enorme = Object.fromEntries(
      Array.from({ length: MAXIMO_CANALES + 50 }, (_, i) => [
        `vivo:${i}`,
        { audio: "es", actualizadoEn: i },
      ]),
    );
    const p = leerPreferenciasIdioma(enorme);
    expect(Object.keys(p)).toHaveLength(MAXIMO_CANALES);
    expect(p["vivo:49"]).toBeUndefined();
    expect(p["vivo:50"]?.audio).toBe("es");
  });
});
