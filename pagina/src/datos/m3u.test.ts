import {
  analizarLista,
  desempaquetarLista,
  empaquetarLista,
  esDirecto,
  hacerIdsUnicos,
  idDeCanal,
  idsPorDireccion,
  parsearM3U,
} from "./m3u";
import type { Canal } from "./tipos";

const cab = (attrs: string, titulo = "") => `#EXTINF:-1 ${attrs},${titulo}`;

describe("parsearM3U", () => {
  it.each([
    [
      "coma dentro de un atributo entre comillas",
      `${cab('group-title="A, B" tvg-logo="http://l/x.png"', "Uno, dos")}\nhttp://s/1.ts`,
      { nombre: "Uno, dos", grupo: "A, B", logo: "http://l/x.png" },
    ],
    [
      "título vacío con tvg-name",
      `${cab('tvg-name="Por atributo"')}\nhttp://s/1.ts`,
      { nombre: "Por atributo", grupo: "Sin categoría", logo: null },
    ],
    ["tvg-id se guarda", `${cab('tvg-id="uno.es"', "C")}\nhttp://s/1.ts`, { tvgId: "uno.es" }],
    [
      "sin título ni tvg-name",
      `${cab('tvg-id="x"')}\nhttp://s/1.ts`,
      { nombre: "Canal sin nombre" },
    ],
    [
      "group-title vacío",
      `${cab('group-title=""', "C")}\nhttp://s/1.ts`,
      { grupo: "Sin categoría" },
    ],
    ["tvg-logo vacío", `${cab('tvg-logo=""', "C")}\nhttp://s/1.ts`, { logo: null }],
    [
      "comilla sin cerrar antes de la coma: sin título",
      `#EXTINF:-1 tvg-name="Nombre" x="roto,Título\nhttp://s/1.ts`,
      { nombre: "Nombre" },
    ],
    [
      "comilla sin cerrar y sin tvg-name",
      `#EXTINF:-1 x="roto,Título\nhttp://s/1.ts`,
      { nombre: "Canal sin nombre" },
    ],
    [
      "nombres de atributo en mayúsculas y el último gana",
      `#EXTINF:-1 GROUP-TITLE="Uno" group-title="Dos",T\nhttp://s/1.ts`,
      { grupo: "Dos" },
    ],
    [
      "espacio alrededor del igual no es un atributo",
      `#EXTINF:-1 group-title = "No",T\nhttp://s/1.ts`,
      { grupo: "Sin categoría" },
    ],
    [
      "valores tal cual, sin recortar",
      `#EXTINF:-1 group-title=" Con espacios ",  Título  \nhttp://s/1.ts`,
      { grupo: " Con espacios ", nombre: "Título" },
    ],
    [
      "BOM, CRLF y líneas en blanco",
      `\uFEFF#EXTM3U\r\n\r\n${cab('group-title="G"', "Á é")}\r\n  http://s/1.ts  \r\n`,
      { nombre: "Á é", grupo: "G", url: "http://s/1.ts" },
    ],
    [
      "directivas entre cabecera y dirección",
      `${cab("", "Canal")}\n#EXTVLCOPT:http-user-agent=X\n#EXTGRP:otra\nhttp://s/1.ts`,
      { nombre: "Canal" },
    ],
    [
      "segunda cabecera seguida gana",
      `${cab("", "Primera")}\n${cab("", "Segunda")}\nhttp://s/1.ts`,
      { nombre: "Segunda" },
    ],
  ])("%s", (_, texto, esperado) => {
    const canales = parsearM3U(texto);
    expect(canales).toHaveLength(1);
    expect(canales[0]).toMatchObject(esperado);
  });

  it.each([
    ["cabecera en minúsculas es un comentario", "#extinf:-1,Canal\nhttp://s/1.ts"],
    ["dirección sin cabecera", "#EXTM3U\nhttp://s/1.ts"],
    ["texto que no es una lista", "<html><body>Error</body></html>"],
    ["cabecera sin dirección", "#EXTINF:-1,Canal\n#EXTINF:-1,Otro"],
    ["vacía", ""],
    ["dirección con un retorno de carro dentro", "#EXTINF:-1,C\nhttp://s/1\r.ts"],
    ["dirección con un NUL", "#EXTINF:-1,C\nhttp://s/\u00001.ts"],
  ])("%s: ningún canal", (_, texto) => {
    expect(parsearM3U(texto)).toEqual([]);
  });

  it("empareja cada dirección con su cabecera y mantiene el orden", () => {
    const texto = `${cab("", "A")}\nhttp://s/a.ts\nhttp://s/sin-cabecera.ts\n${cab("", "B")}\nhttp://s/b.ts`;
    expect(parsearM3U(texto).map((c) => [c.nombre, c.url])).toEqual([
      ["A", "http://s/a.ts"],
      ["B", "http://s/b.ts"],
    ]);
  });

  it("CRLF y LF dan el mismo resultado", () => {
    const lf = `#EXTM3U\n${cab('group-title="X"', "A")}\nhttp://s/a.ts\n${cab("", "B")}\nhttp://s/b.ts\n`;
    expect(parsearM3U(lf.replaceAll("\n", "\r\n"))).toEqual(parsearM3U(lf));
  });

  it("la misma dirección da el mismo id en otra descarga, aunque se repita", () => {
    const texto = `${cab("", "A")}\nhttp://s/1.ts\n${cab("", "A bis")}\nhttp://s/1.ts`;
    const [a, b] = parsearM3U(texto);
    expect(a.id).toBe(b.id);
    expect(parsearM3U(`${cab("", "Z")}\nhttp://s/1.ts`)[0].id).toBe(a.id);
  });

  it("las líneas sin comillas ni atributos no cuestan tiempo cuadrático", () => {
    // 200k headers without a single quote: a search that ran to the end of the text for
    // each one would take minutes.
    const texto = Array.from(
      { length: 200_000 },
      (_, i) => `#EXTINF:-1,C${i}\nhttp://s/${i}.ts`,
    ).join("\n");
    expect(parsearM3U(texto)).toHaveLength(200_000);
  });
});

describe("diferido de la lista", () => {
  const diferidos = (texto: string) => parsearM3U(texto).map((c) => c.diferido ?? null);

  it.each([
    [
      "atributos de la entrada",
      `${cab('catchup="append" catchup-source="?utc={utc}" catchup-days="5" catchup-correction="-1"', "C")}\nhttp://s/1.m3u8`,
      [{ modo: "append", fuente: "?utc={utc}", dias: 5, correccion: -1 }],
    ],
    [
      "catchup-type y nombres en mayúsculas",
      `${cab('CATCHUP-TYPE="fs" Catchup-Days="2"', "C")}\nhttp://s/c/mpegts`,
      [{ modo: "flussonic", dias: 2 }],
    ],
    [
      "los valores de la cabecera para quien no escribe los suyos",
      `#EXTM3U url-tvg="http://g/x.xml" catchup="shift" catchup-days="3"\n${cab("", "A")}\nhttp://s/a.ts\n${cab('catchup-days="1"', "B")}\nhttp://s/b.ts\n${cab('catchup="xc"', "C")}\nhttp://s/u/p/3.ts`,
      [
        { modo: "shift", dias: 3 },
        { modo: "shift", dias: 1 },
        { modo: "xc", dias: 3 },
      ],
    ],
    [
      "cada #EXTM3U empieza sus valores (listas unidas)",
      `#EXTM3U catchup="shift"\n${cab("", "A")}\nhttp://s/a.ts\n#EXTM3U\n${cab("", "B")}\nhttp://s/b.ts`,
      [{ modo: "shift" }, null],
    ],
    [
      "los mismos atributos propios bajo otra cabecera dan otro diferido",
      `#EXTM3U catchup="shift"\n${cab('catchup-days="1"', "A")}\nhttp://s/a.ts\n#EXTM3U catchup="xc"\n${cab('catchup-days="1"', "B")}\nhttp://s/u/p/2.ts`,
      [
        { modo: "shift", dias: 1 },
        { modo: "xc", dias: 1 },
      ],
    ],
    [
      "una cabecera que solo empieza igual no lo es",
      `#EXTM3UX catchup="shift"\n${cab("", "A")}\nhttp://s/a.ts`,
      [null],
    ],
    [
      "un modo desconocido deja la entrada sin diferido",
      `#EXTM3U catchup="shift"\n${cab('catchup="disabled"', "A")}\nhttp://s/a.ts`,
      [null],
    ],
    [
      "un atributo catchup tras la coma es parte del título",
      `${cab("", 'Título catchup="shift"')}\nhttp://s/a.ts`,
      [null],
    ],
  ])("%s", (_, texto, esperado) => {
    expect(diferidos(texto)).toEqual(esperado);
  });

  it("una entrada sin diferido no lleva el miembro", () => {
    expect(parsearM3U(`#EXTM3U\n${cab("", "A")}\nhttp://s/a.ts`)[0]).not.toHaveProperty("diferido");
  });

  it("las entradas con el mismo diferido comparten el registro, también tras el worker", () => {
    const texto = `#EXTM3U catchup="shift"\n${cab("", "A")}\nhttp://s/a.ts\n${cab('catchup="xc"', "B")}\nhttp://s/u/p/1.ts\n${cab('catchup="xc"', "C")}\nhttp://s/u/p/2.ts\n${cab("", "D")}\nhttp://s/d.ts`;
    const analizada = analizarLista(texto);
    const vuelta = desempaquetarLista(empaquetarLista(analizada));
    expect(vuelta).toEqual(analizada);
    for (const { canales } of [analizada, vuelta]) {
      expect(canales[0].diferido).toBe(canales[3].diferido);
      expect(canales[1].diferido).toBe(canales[2].diferido);
    }
  });
});

describe("idDeCanal", () => {
  it.each([
    ["abc", "22ci"],
    ["", "0"],
    // Wraps modulo 2^32 and reads the result unsigned.
    [
      "http://servidor.ejemplo:8080/live/usuario/clave/12345.ts",
      (() => {
        let h = 0n;
        for (const c of "http://servidor.ejemplo:8080/live/usuario/clave/12345.ts")
          h = (h * 31n + BigInt(c.charCodeAt(0))) % 2n ** 32n;
        return h.toString(36);
      })(),
    ],
  ])("%s → %s", (url, id) => {
    expect(idDeCanal(url)).toBe(id);
  });
});

describe("hacerIdsUnicos", () => {
  // Two real addresses of one playlist with the same 32-bit id (found by a search).
  const A = "http://proveedor.tv:8080/live/ed1acd42/4066.m3u8";
  const B = "http://proveedor.tv:8080/live/2f4641bf/122479.m3u8";
  const X = idDeCanal(A);
  const C = "http://proveedor.tv:8080/live/otro/1.m3u8";
  const canal = (url: string, id = idDeCanal(url)): Canal => ({
    id,
    nombre: url.slice(-12),
    logo: null,
    grupo: "G",
    url,
  });

  it("las dos direcciones dan de verdad el mismo id", () => {
    expect(idDeCanal(B)).toBe(X);
  });

  it.each<[string, Canal[], Canal[] | undefined, string[]]>([
    [
      "la primera conserva el id",
      [canal(A), canal(C), canal(B)],
      undefined,
      [X, idDeCanal(C), `${X}~2`],
    ],
    [
      "la misma dirección repetida comparte id",
      [canal(A), canal(B), canal(A)],
      undefined,
      [X, `${X}~2`, X],
    ],
    [
      "la lista anterior manda aunque cambie el orden",
      [canal(B), canal(A)],
      [canal(A), canal(B, `${X}~2`)],
      [`${X}~2`, X],
    ],
    [
      "la que ya estaba conserva el id ante una nueva que llega antes",
      [canal(B), canal(A)],
      [canal(A)],
      [`${X}~2`, X],
    ],
    [
      "ids guardados que no salen de la dirección, repetidos",
      [canal(A, "propio"), canal(C, "propio"), canal(B, "propio")],
      undefined,
      ["propio", "propio~2", "propio~3"],
    ],
    [
      "un ~2 que ya usa otra dirección",
      [canal(A), canal(C, `${X}~2`), canal(B)],
      undefined,
      [X, `${X}~2`, `${X}~3`],
    ],
  ])("%s", (_, canales, anterior, ids) => {
    const previos = anterior && idsPorDireccion(anterior);
    const copia = [...canales];
    expect(hacerIdsUnicos(copia, previos)).toBe(true);
    expect(copia.map((c) => c.id)).toEqual(ids);
    expect(copia.map((c) => c.url)).toEqual(canales.map((c) => c.url));
  });

  it("sin colisiones no cambia nada, ni los objetos", () => {
    // A stored "~2" whose first owner is gone stays: settings are stored under it.
    const canales = [canal(A), canal(C), canal(A), canal(B, `${X}~2`)];
    const copia = [...canales];
    expect(hacerIdsUnicos(copia, idsPorDireccion([canal(C)]))).toBe(false);
    copia.forEach((c, i) => expect(c).toBe(canales[i]));
  });
});

describe("esDirecto", () => {
  it.each([
    ["http://s/live/u/p/1.ts", true],
    ["http://s/live/u/p/1.m3u8", true],
    ["http://s/u/p/1", true],
    ["http://s/movie/u/p/1.mp4", false],
    ["http://s/peli.MKV", false],
    ["http://s/Series/u/p/1", false],
    ["http://s/x.mpeg", false],
    ["http://s/live/1.ts?f=.mp4", true],
    ["no es url ?f=.mp4", false],
    ["rtmp://s/app/stream", true],
    // The parser drops tabs and line breaks inside the path.
    ["http://s/mo\tvie/1", false],
    ["http://s/peli.m\nkv", false],
    ["http://s/peli.m\r\nkv", false],
    // A mark outside the path, or spelt with %XX, is not one.
    ["http://movie.s/live/1.ts", true],
    ["http://s/live/1.ts#series/", true],
    ["http://s/mo%76ie/1", true],
    ["http://s/series", true],
    // Dot segments join whole segments.
    ["http://s/movie/x/../1", false],
    ["http://s/x/../movie/1", false],
    ["http://s/movie/../1", true],
    ["http://s\\movie\\1", false],
    ["HTTP://S/MOVIE/1", false],
    // Characters outside ASCII that change case into a mark's letters are written as %XX.
    ["http://s/peli.m\u212av", true],
    ["http://s/\u017feries/1", true],
    ["http://s/mov\u0130e/1", true],
  ])("%s → %s", (url, directo) => {
    expect(esDirecto(url)).toBe(directo);
  });
});
