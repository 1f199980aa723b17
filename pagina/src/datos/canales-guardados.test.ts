import {
  FORMATO_COLUMNAS,
  MINIMO_COLUMNAS,
  formaGuardadaCanales,
  leerCanalesGuardados,
  prefijoComun,
  type CanalesEnColumnas,
} from "./canales-guardados";
import { idDeCanal } from "./m3u";

const canal = (i: number) => {
  const url = `http://proveedor:8080/live/usuario/clave/${1000 + i}.ts`;
  return {
    id: idDeCanal(url),
    nombre: `ES| Canal ${i}`,
    logo: `http://logos/${i % 7}.png`,
    grupo: `Grupo ${i % 3}`,
    url,
  };
};
const lista = (n = MINIMO_COLUMNAS) => Array.from({ length: n }, (_, i) => canal(i));

/** Stored and read back, through JSON as the host keeps it. */
const idaYVuelta = (entradas: unknown[]) =>
  leerCanalesGuardados(JSON.parse(JSON.stringify(formaGuardadaCanales(entradas))));

/** `entradas` with the given values put at the given places. */
function con(entradas: unknown[], cambios: Record<number, unknown>) {
  const r = [...entradas];
  for (const [i, v] of Object.entries(cambios)) r[Number(i)] = v;
  return r;
}

describe("prefijoComun", () => {
  it.each([
    ["", "abc", 0],
    ["abc", "abc", 3],
    ["abcd", "ab", 2],
    ["ab", "abcd", 2],
    ["abc", "abd", 2],
    ["xyz", "abc", 0],
    // Two emoji with the same first half: the pair is not split.
    ["📺 uno", "📻 dos", 0],
    ["TV 📺", "TV 📻", 3],
    ["a📺b", "a📺c", 3],
  ])("«%s» → «%s»: %i", (previo, texto, k) => {
    expect(prefijoComun(previo, texto)).toBe(k);
  });
});

describe("forma guardada de los canales", () => {
  it("una lista pequeña se guarda como el array mismo", () => {
    const pocas = lista(MINIMO_COLUMNAS - 1);
    expect(formaGuardadaCanales(pocas)).toBe(pocas);
    expect(leerCanalesGuardados(pocas)).toBe(pocas);
  });

  it("una lista grande se guarda en columnas y ocupa mucho menos", () => {
    const canales = lista();
    const forma = formaGuardadaCanales(canales) as CanalesEnColumnas;
    expect(forma.formato).toBe(FORMATO_COLUMNAS);
    expect(forma.grupos).toEqual(["Grupo 0", "Grupo 1", "Grupo 2"]);
    expect(forma.ids).toEqual({});
    expect(JSON.stringify(forma).length).toBeLessThan(JSON.stringify(canales).length / 3);
  });

  it("los canales con tvg-id van en columnas, no guardados enteros", () => {
    const canales = lista().map((c, i) => (i % 2 ? { ...c, tvgId: `t${i}.es` } : c));
    const forma = formaGuardadaCanales(canales) as CanalesEnColumnas;
    expect(forma.aparte).toEqual([]);
    expect(forma.tvg).toHaveLength(2 * canales.length);
    expect(formaGuardadaCanales(lista())).not.toHaveProperty("tvg");
  });

  it("los canales con diferido van en columnas, cada registro de diferido una vez", () => {
    // As the parser hands them over: entries under the playlist's defaults share one record.
    const comun = { modo: "shift" as const, dias: 3 };
    const propio = { modo: "append" as const, fuente: "?utc={utc}" };
    const canales = lista().map((c, i) => ({ ...c, diferido: i % 10 ? comun : propio }));
    const forma = formaGuardadaCanales(canales) as CanalesEnColumnas;
    expect(forma.aparte).toEqual([]);
    expect(forma.diferidos).toEqual([propio, comun]);
    expect(JSON.stringify(forma).length).toBeLessThan(JSON.stringify(canales).length / 3);
    expect(idaYVuelta(canales)).toEqual(canales);
  });

  it("una lista sin diferido se guarda como antes, sin sus columnas", () => {
    const forma = formaGuardadaCanales(lista());
    expect(forma).not.toHaveProperty("diferidos");
    expect(forma).not.toHaveProperty("diferido");
  });

  it("sin las columnas de diferido (como lee una versión anterior) quedan los mismos canales", () => {
    const canales = lista().map((c, i) => (i % 3 ? c : { ...c, diferido: { modo: "xc" } }));
    const forma = formaGuardadaCanales(canales) as CanalesEnColumnas;
    delete forma.diferidos;
    delete forma.diferido;
    expect(leerCanalesGuardados(forma)).toEqual(lista());
  });

  const rara = { ...canal(5), extra: { epg: 1 } };
  it.each<[string, Record<number, unknown>]>([
    ["sin cambios", {}],
    ["sin logo aquí y allá", { 0: { ...canal(0), logo: null }, 9: { ...canal(9), logo: null } }],
    ["ids que no salen de la dirección", { 1: { ...canal(1), id: "propio" }, 2: canal(1) }],
    ["textos vacíos", { 3: { ...canal(3), nombre: "", grupo: "", logo: "" } }],
    [
      "tvg-id aquí y allá",
      { 2: { ...canal(2), tvgId: "t.es" }, 3: { ...canal(3), tvgId: "t.es" }, 5: canal(5) },
    ],
    [
      "tvg-id vacío o que no es texto",
      { 2: { ...canal(2), tvgId: "" }, 3: { ...canal(3), tvgId: 7 } },
    ],
    [
      "diferido aquí y allá",
      {
        2: { ...canal(2), diferido: { modo: "flussonic", correccion: -1.5 } },
        3: { ...canal(3), tvgId: "t.es", diferido: { modo: "default", fuente: "http://a/{utc}" } },
      },
    ],
    [
      "diferido dañado, con miembros de más o en otro orden",
      {
        2: { ...canal(2), diferido: { modo: "fs" } },
        3: { ...canal(3), diferido: { modo: "xc", epg: 1 } },
        4: { ...canal(4), diferido: { dias: 2, modo: "shift" } },
        5: { ...canal(5), diferido: null },
      },
    ],
    ["el mismo canal dos veces seguidas", { 4: canal(3) }],
    ["una dirección que es el principio de la anterior", { 6: { ...canal(6), url: "http://p" } }],
    [
      "emoji que empiezan igual",
      { 7: { ...canal(7), nombre: "📺 Uno" }, 8: { ...canal(8), nombre: "📻 Dos" } },
    ],
    ["caracteres fuera del ASCII y de control", { 10: { ...canal(10), nombre: 'Ñ\u0000\t"\\' } }],
    [
      "entradas que no son un canal llano, al principio, en medio y al final",
      {
        0: null,
        5: rara,
        6: { ...canal(6), id: "" },
        7: { ...canal(7), logo: 3 },
        8: "texto",
        9: [canal(9)],
        10: { url: "http://s/live/1.ts" },
        [MINIMO_COLUMNAS - 1]: 7,
      },
    ],
  ])("%s: se lee lo mismo que se guardó, en su sitio", (_, cambios) => {
    const entradas = con(lista(), cambios);
    expect(idaYVuelta(entradas)).toEqual(entradas);
  });

  it("el texto guardado no lleva medias parejas sueltas (el anfitrión no lo aceptaría)", () => {
    const nombres = ["📺 a", "📻 b", "📺", "📺📻", "📺📺", "x"];
    const entradas = lista().map((c, i) => ({ ...c, nombre: nombres[i % nombres.length] }));
    const texto = JSON.stringify(formaGuardadaCanales(entradas));
    // JSON text escapes only a lone half; whole pairs are written as they are.
    expect(texto).not.toMatch(/\\ud[89a-f]/i);
    expect(leerCanalesGuardados(JSON.parse(texto))).toEqual(entradas);
  });
});

describe("lectura de un valor guardado", () => {
  // A small column value, written by hand, and what it reads as.
  const valida = (): CanalesEnColumnas => ({
    formato: FORMATO_COLUMNAS,
    n: 3,
    grupos: ["G"],
    grupo: [0, 0],
    nombre: [0, "Uno", 0, "Dos"],
    logo: [-1, "", 0, "http://l/2.png"],
    url: [0, "http://s/live/1.ts", 14, "2.ts"],
    ids: { 1: "dos" },
    aparte: [[1, { url: "x" }]],
  });

  it("la forma en columnas da sus entradas en su sitio", () => {
    expect(leerCanalesGuardados(valida())).toEqual([
      {
        id: idDeCanal("http://s/live/1.ts"),
        nombre: "Uno",
        logo: null,
        grupo: "G",
        url: "http://s/live/1.ts",
      },
      { url: "x" },
      { id: "dos", nombre: "Dos", logo: "http://l/2.png", grupo: "G", url: "http://s/live/2.ts" },
    ]);
  });

  it("un valor de la versión anterior, con tvg-id, se lee como entonces y sin diferido", () => {
    const leidas = leerCanalesGuardados({ ...valida(), tvg: [0, "uno.es", -1, ""] });
    expect(leidas).toEqual([
      {
        id: idDeCanal("http://s/live/1.ts"),
        nombre: "Uno",
        logo: null,
        grupo: "G",
        url: "http://s/live/1.ts",
        tvgId: "uno.es",
      },
      { url: "x" },
      { id: "dos", nombre: "Dos", logo: "http://l/2.png", grupo: "G", url: "http://s/live/2.ts" },
    ]);
    for (const c of leidas!) expect(c).not.toHaveProperty("diferido");
  });

  it.each<[string, unknown]>([
    ["un texto", "[]"],
    ["null", null],
    ["un objeto sin formato", { a: 1 }],
    ["una forma posterior", { ...valida(), formato: "lumo-canales-columnas-2" }],
    ["n que no cuadra", { ...valida(), n: 4 }],
    ["categorías que no son texto", { ...valida(), grupos: [1] }],
    ["categoría fuera de la lista", { ...valida(), grupo: [0, 1] }],
    ["categoría negativa", { ...valida(), grupo: [0, -1] }],
    ["categoría con decimales", { ...valida(), grupo: [0, 0.5] }],
    ["una columna corta", { ...valida(), nombre: [0, "Uno"] }],
    ["una columna que no es un array", { ...valida(), url: "http://s" }],
    ["más compartido que el anterior", { ...valida(), url: [0, "http://s", 9, "x"] }],
    ["compartido negativo", { ...valida(), nombre: [0, "Uno", -2, "Dos"] }],
    ["sin logo en una columna que no lo admite", { ...valida(), nombre: [0, "Uno", -1, ""] }],
    ["sin logo con resto", { ...valida(), logo: [-1, "x", 0, "y"] }],
    ["compartido con decimales", { ...valida(), url: [0, "http://s/live/1.ts", 1.5, "2.ts"] }],
    ["resto que no es texto", { ...valida(), nombre: [0, "Uno", 0, 2] }],
    ["columna de tvg-id corta", { ...valida(), tvg: [0, "t"] }],
    ["tvg-id vacío en su columna", { ...valida(), tvg: [0, "", -1, ""] }],
    ["diferido sin su tabla", { ...valida(), diferido: [-1, -1] }],
    ["tabla de diferido sin lugares", { ...valida(), diferidos: [{ modo: "xc" }] }],
    ["columna de diferido corta", { ...valida(), diferidos: [{ modo: "xc" }], diferido: [0] }],
    ["diferido fuera de la tabla", { ...valida(), diferidos: [{ modo: "xc" }], diferido: [0, 1] }],
    ["diferido dañado en la tabla", { ...valida(), diferidos: [{ modo: 1 }], diferido: [0, -1] }],
    ["id en un sitio que no existe", { ...valida(), ids: { 2: "x" } }],
    ["id con una clave que no es un sitio", { ...valida(), ids: { "01": "x" } }],
    ["id vacío", { ...valida(), ids: { 0: "" } }],
    ["id que no es texto", { ...valida(), ids: { 0: 5 } }],
    ["aparte fuera de sitio", { ...valida(), aparte: [[3, {}]] }],
    ["aparte sin pareja", { ...valida(), aparte: [[1]] }],
    [
      "aparte en sitios que no suben",
      {
        ...valida(),
        n: 4,
        grupo: [0],
        nombre: [0, "a"],
        logo: [-1, ""],
        url: [0, "u"],
        ids: {},
        aparte: [
          [2, 1],
          [1, 2],
          [0, 3],
        ],
      },
    ],
  ])("%s: no se lee (null)", (_, valor) => {
    expect(leerCanalesGuardados(valor)).toBeNull();
  });
});
