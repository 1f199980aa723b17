import {
  atributosVacios,
  diferidoDeAtributos,
  diferidoM3UDisponible,
  leerDiferido,
  urlDiferidoM3U,
  type AtributosDiferido,
  type DiferidoM3U,
} from "./diferido-m3u";

// A programme from 20:00 to 21:30 UTC on 14 March 2026, asked for at 09:15:30 the next day:
// start 1773518400, end 1773523800, now 1773566130 (seconds since the epoch).
const PROGRAMA = {
  inicio: new Date("2026-03-14T20:00:00Z"),
  fin: new Date("2026-03-14T21:30:00Z"),
};
const AHORA = Date.parse("2026-03-15T09:15:30Z");
const H = 3_600_000;

const url = (d: DiferidoM3U, vivo: string, zona: string | null = "UTC") =>
  urlDiferidoM3U(d, vivo, PROGRAMA, { ahora: AHORA, zona });

describe("marcadores de la plantilla", () => {
  const conMarcador = (m: string) => `http://archivo.proveedor.tv/canal7/ver?x=${m}`;
  it.each([
    ["{utc}", "1773518400"],
    ["${start}", "1773518400"],
    ["{utcend}", "1773523800"],
    ["${end}", "1773523800"],
    ["{lutc}", "1773566130"],
    ["${now}", "1773566130"],
    ["{timestamp}", "1773566130"],
    ["${timestamp}", "1773566130"],
    ["{duration}", "5400"],
    ["{duration:60}", "90"],
    // An hour and a half in hours: rounded up, so the archive asked for covers it all.
    ["{duration:3600}", "2"],
    ["{offset:1}", "47730"],
    // 795.5 minutes since the start: rounded up, so playback starts no later than it.
    ["{offset:60}", "796"],
    ["{Y}{m}{d}{H}{M}{S}", "20260314200000"],
    ["{Y}-{m}-{d}T{H}:{M}:{S}", "2026-03-14T20:00:00"],
    ["{utc:Y-m-d:H-M}", "2026-03-14:20-00"],
    ["{utcend:YmdHMS}", "20260314213000"],
    ["{lutc:Y/m/d}", "2026/03/15"],
    ["${start}-{duration}", "1773518400-5400"],
  ])("%s → %s", (marcador, valor) => {
    expect(url({ modo: "default", fuente: conMarcador(marcador) }, "http://vivo.tv/7.ts")).toBe(
      conMarcador(valor),
    );
  });

  it.each([
    "{catchup-id}",
    "{offset}",
    "{duration:0}",
    "{duration:x}",
    "{utc:}",
    "{hoy}",
    "${channel}",
    "{}",
    "{Y}{y}",
  ])("un marcador desconocido (%s): sin dirección", (marcador) => {
    expect(url({ modo: "default", fuente: conMarcador(marcador) }, "http://vivo.tv/7.ts")).toBe(
      null,
    );
  });

  it("una llave suelta no es un marcador y se queda como está", () => {
    expect(url({ modo: "default", fuente: "http://a.tv/x?q={&t={utc}" }, "http://v.tv/1")).toBe(
      "http://a.tv/x?q={&t=1773518400",
    );
  });

  it.each([
    [2, "{utc}|{utcend}|{lutc}|{duration}", "1773525600|1773531000|1773573330|5400"],
    [-1.5, "{utc}|{H}{M}|{offset:1}", "1773513000|1830|47730"],
  ])("la corrección de %s h mueve cada instante escrito", (correccion, plantilla, esperado) => {
    const d: DiferidoM3U = { modo: "default", fuente: `http://a.tv/x?v=${plantilla}`, correccion };
    expect(url(d, "http://v.tv/1")).toBe(`http://a.tv/x?v=${esperado}`);
  });
});

describe("modos", () => {
  it.each<[string, DiferidoM3U, string, string | null]>([
    [
      "default: la plantilla es la dirección entera",
      {
        modo: "default",
        fuente: "https://archivo.proveedor.tv/canal7/{utc}-{duration}.ts?token=abc",
      },
      "https://live.proveedor.tv/canal7/index.m3u8?token=abc",
      "https://archivo.proveedor.tv/canal7/1773518400-5400.ts?token=abc",
    ],
    [
      "default sin plantilla: la dirección en directo con marcadores es la plantilla",
      { modo: "default" },
      "http://tv.ejemplo/stream/7.m3u8?utc={utc}&lutc={lutc}",
      "http://tv.ejemplo/stream/7.m3u8?utc=1773518400&lutc=1773566130",
    ],
    ["default sin plantilla ni marcadores", { modo: "default" }, "http://tv.ejemplo/7.m3u8", null],
    [
      "append: tras la dirección en directo",
      { modo: "append", fuente: "?utc={utc}&lutc={lutc}" },
      "http://tv.ejemplo/live/7/index.m3u8",
      "http://tv.ejemplo/live/7/index.m3u8?utc=1773518400&lutc=1773566130",
    ],
    [
      "append a una dirección con consulta: el ? pasa a &",
      { modo: "append", fuente: "?utc={utc}&duration={duration:60}" },
      "http://tv.ejemplo/live/7/index.m3u8?token=abc",
      "http://tv.ejemplo/live/7/index.m3u8?token=abc&utc=1773518400&duration=90",
    ],
    [
      "append de un trozo de ruta",
      { modo: "append", fuente: "/archive-{utc}-{duration}.m3u8" },
      "http://tv.ejemplo/canal7",
      "http://tv.ejemplo/canal7/archive-1773518400-5400.m3u8",
    ],
    ["append sin plantilla", { modo: "append" }, "http://tv.ejemplo/7.m3u8", null],
    [
      "shift: utc y lutc en la consulta",
      { modo: "shift" },
      "http://tv.ejemplo/ch/7/mono.m3u8",
      "http://tv.ejemplo/ch/7/mono.m3u8?utc=1773518400&lutc=1773566130",
    ],
    [
      "shift con consulta",
      { modo: "shift" },
      "http://tv.ejemplo/ch/7.ts?token=abc",
      "http://tv.ejemplo/ch/7.ts?token=abc&utc=1773518400&lutc=1773566130",
    ],
    [
      "shift con fragmento: la consulta va antes",
      { modo: "shift" },
      "http://tv.ejemplo/ch/7.ts#x",
      "http://tv.ejemplo/ch/7.ts?utc=1773518400&lutc=1773566130#x",
    ],
    [
      "flussonic HLS: index-INICIO-DURACIÓN con el token",
      { modo: "flussonic" },
      "http://fs.ejemplo:8080/canal7/index.m3u8?token=abc",
      "http://fs.ejemplo:8080/canal7/index-1773518400-5400.m3u8?token=abc",
    ],
    [
      "flussonic video.m3u8 guarda su nombre",
      { modo: "flussonic" },
      "https://fs.ejemplo/deportes/hd/video.m3u8",
      "https://fs.ejemplo/deportes/hd/video-1773518400-5400.m3u8",
    ],
    [
      "flussonic MPEG-TS: timeshift_abs con el token",
      { modo: "flussonic" },
      "http://fs.ejemplo/canal7/mpegts?token=abc",
      "http://fs.ejemplo/canal7/timeshift_abs-1773518400.ts?token=abc",
    ],
    [
      "flussonic sin carpeta del canal",
      { modo: "flussonic" },
      "http://fs.ejemplo/index.m3u8",
      null,
    ],
    ["flussonic DASH", { modo: "flussonic" }, "http://fs.ejemplo/canal7/index.mpd", null],
    [
      "xc: la dirección del panel, en minutos y con la hora del panel",
      { modo: "xc" },
      "http://panel.ejemplo:8080/live/usuario/clave/1234.ts",
      "http://panel.ejemplo:8080/timeshift/usuario/clave/90/2026-03-14:20-00/1234.ts",
    ],
    [
      "xc sin live/ ni extensión, con la contraseña tal como está escrita",
      { modo: "xc" },
      "http://panel.ejemplo:8080/usuario/p%2Fs/1234",
      "http://panel.ejemplo:8080/timeshift/usuario/p%2Fs/90/2026-03-14:20-00/1234.ts",
    ],
    [
      "xc de HLS: también .ts",
      { modo: "xc" },
      "http://panel.ejemplo/live/u/c/1234.m3u8",
      "http://panel.ejemplo/timeshift/u/c/90/2026-03-14:20-00/1234.ts",
    ],
    [
      "xc con corrección",
      { modo: "xc", correccion: -1.5 },
      "http://panel.ejemplo/live/u/c/1234.ts",
      "http://panel.ejemplo/timeshift/u/c/90/2026-03-14:18-30/1234.ts",
    ],
    [
      "xc de una dirección que no es de panel",
      { modo: "xc" },
      "http://tv.ejemplo/7/index.m3u8",
      null,
    ],
  ])("%s", (_, d, vivo, esperada) => {
    expect(url(d, vivo)).toBe(esperada);
  });

  it.each([
    ["Europe/Madrid", "2026-03-14:21-00"],
    ["Asia/Kolkata", "2026-03-15:01-30"],
  ])("xc con el panel en %s", (zona, inicio) => {
    expect(url({ modo: "xc" }, "http://p.tv/live/u/c/9.ts", zona)).toBe(
      `http://p.tv/timeshift/u/c/90/${inicio}/9.ts`,
    );
  });

  it("xc de un programa de 20 s: un minuto", () => {
    const corto = { inicio: PROGRAMA.inicio, fin: new Date(PROGRAMA.inicio.getTime() + 20_000) };
    expect(
      urlDiferidoM3U({ modo: "xc" }, "http://p.tv/u/c/9", corto, { ahora: AHORA, zona: "UTC" }),
    ).toBe("http://p.tv/timeshift/u/c/1/2026-03-14:20-00/9.ts");
  });
});

describe("plantillas hostiles", () => {
  it.each<[string, DiferidoM3U, string]>([
    ["javascript:", { modo: "default", fuente: "javascript:alert({utc})" }, "http://v.tv/1"],
    ["file:", { modo: "default", fuente: "file:///etc/passwd?{utc}" }, "http://v.tv/1"],
    [
      "el esquema propio de la página",
      { modo: "default", fuente: "lumo://app/{utc}" },
      "http://v.tv/1",
    ],
    ["ftp:", { modo: "default", fuente: "ftp://a.tv/{utc}" }, "http://v.tv/1"],
    ["un blanco dentro", { modo: "default", fuente: "http://a.tv/ {utc}" }, "http://v.tv/1"],
    ["un salto de línea", { modo: "default", fuente: "http://a.tv/{utc}\n" }, "http://v.tv/1"],
    ["sin servidor", { modo: "default", fuente: "http://{utc}:99999/" }, "http://v.tv/1"],
    ["append que cambia de servidor", { modo: "append", fuente: "@mal.tv/x?{utc}" }, "http://v.tv"],
    ["append a una dirección rtmp", { modo: "append", fuente: "?utc={utc}" }, "rtmp://v.tv/7"],
    ["shift de una dirección udp", { modo: "shift" }, "udp://239.0.0.1:1234"],
    ["flussonic de una dirección file:", { modo: "flussonic" }, "file:///c/index.m3u8"],
    [
      "append más largo que el límite",
      { modo: "append", fuente: "?u={utc}" },
      `http://v.tv/${"a".repeat(8200)}`,
    ],
  ])("%s: sin dirección", (_, d, vivo) => {
    expect(url(d, vivo)).toBe(null);
  });

  it("append que sigue en el mismo servidor sí vale", () => {
    expect(url({ modo: "append", fuente: "@x/{utc}" }, "http://v.tv/live")).toBe(
      "http://v.tv/live@x/1773518400",
    );
  });

  it.each([
    ["un texto", "shift"],
    ["un modo sin normalizar", { modo: "fs" }],
    ["un modo desconocido", { modo: "rtsp" }],
    ["días como texto", { modo: "shift", dias: "7" }],
    ["una plantilla que no es texto", { modo: "default", fuente: 7 }],
    ["una plantilla demasiado larga", { modo: "default", fuente: `http://a/${"x".repeat(3000)}` }],
    ["una corrección enorme", { modo: "shift", correccion: 1e9 }],
  ])("un registro guardado dañado (%s) no da dirección", (_, d) => {
    expect(leerDiferido(d)).toBe(null);
    expect(urlDiferidoM3U(d, "http://v.tv/1.ts", PROGRAMA, { ahora: AHORA })).toBe(null);
  });

  it.each([
    ["fin antes del inicio", { inicio: PROGRAMA.fin, fin: PROGRAMA.inicio }],
    ["fechas inválidas", { inicio: new Date(NaN), fin: PROGRAMA.fin }],
  ])("%s: sin dirección", (_, p) => {
    expect(urlDiferidoM3U({ modo: "shift" }, "http://v.tv/1.ts", p, { ahora: AHORA })).toBe(null);
  });
});

describe("atributos de la lista", () => {
  const atr = (a: Partial<AtributosDiferido>): AtributosDiferido => ({
    ...atributosVacios(),
    ...a,
  });
  it.each<
    [string, Partial<AtributosDiferido>, Partial<AtributosDiferido> | null, DiferidoM3U | null]
  >([
    ["catchup", { catchup: "shift" }, null, { modo: "shift" }],
    ["catchup-type", { catchupType: "flussonic" }, null, { modo: "flussonic" }],
    ["fs es flussonic, sin mirar mayúsculas", { catchup: "FS" }, null, { modo: "flussonic" }],
    ["flussonic-ts es flussonic", { catchup: "flussonic-ts" }, null, { modo: "flussonic" }],
    ["catchup gana a catchup-type", { catchup: "xc", catchupType: "shift" }, null, { modo: "xc" }],
    ["un modo desconocido", { catchup: "disabled", fuente: "http://a/{utc}" }, null, null],
    ["nada", {}, null, null],
    [
      "plantilla entera sin modo: default",
      { fuente: "http://a.tv/{utc}.ts" },
      null,
      { modo: "default", fuente: "http://a.tv/{utc}.ts" },
    ],
    [
      "plantilla de consulta sin modo: append",
      { fuente: "?utc={utc}" },
      null,
      { modo: "append", fuente: "?utc={utc}" },
    ],
    ["plantilla relativa sin modo", { fuente: "archivo/{utc}" }, null, null],
    [
      "shift no guarda plantilla",
      { catchup: "shift", fuente: "?x={utc}" },
      null,
      { modo: "shift" },
    ],
    ["días", { catchup: "shift", dias: "7" }, null, { modo: "shift", dias: 7 }],
    ["días con decimales", { catchup: "shift", dias: "1.5" }, null, { modo: "shift", dias: 1.5 }],
    ["días negativos", { catchup: "shift", dias: "-3" }, null, { modo: "shift" }],
    ["días en letra", { catchup: "shift", dias: "siete" }, null, { modo: "shift" }],
    ["días sin fin", { catchup: "shift", dias: "99999" }, null, { modo: "shift" }],
    [
      "corrección",
      { catchup: "shift", correccion: "-1.5" },
      null,
      { modo: "shift", correccion: -1.5 },
    ],
    [
      "corrección con signo +",
      { catchup: "shift", correccion: "+2" },
      null,
      { modo: "shift", correccion: 2 },
    ],
    [
      "corrección de más de un día",
      { catchup: "shift", correccion: "30" },
      null,
      { modo: "shift" },
    ],
    [
      "de la cabecera",
      {},
      { catchup: "append", fuente: "?t={utc}", dias: "3" },
      { modo: "append", fuente: "?t={utc}", dias: 3 },
    ],
    [
      "el modo propio y los días de la cabecera",
      { catchup: "shift" },
      { catchup: "append", dias: "3" },
      { modo: "shift", dias: 3 },
    ],
    [
      "los días propios ganan",
      { dias: "2" },
      { catchup: "shift", dias: "5" },
      { modo: "shift", dias: 2 },
    ],
    [
      "un valor propio vacío cuenta como ausente",
      { catchup: "" },
      { catchup: "xc" },
      { modo: "xc" },
    ],
    [
      "plantilla demasiado larga",
      { catchup: "default", fuente: `http://a/${"x".repeat(3000)}` },
      null,
      null,
    ],
  ])("%s", (_, propios, cabecera, esperado) => {
    expect(diferidoDeAtributos(atr(propios), cabecera && atr(cabecera))).toEqual(esperado);
  });
});

describe("ventana del diferido", () => {
  const programa = (haceMin: number, minutos: number) => ({
    inicio: AHORA - haceMin * 60_000,
    fin: AHORA - haceMin * 60_000 + minutos * 60_000,
  });
  it.each<[string, DiferidoM3U, { inicio: number; fin: number }, boolean]>([
    ["terminado hace 3 h, 3 días de archivo", { modo: "shift", dias: 3 }, programa(225, 45), true],
    [
      "empezó justo al borde de la ventana",
      { modo: "shift", dias: 3 },
      programa(3 * 24 * 60, 30),
      true,
    ],
    [
      "empezó un minuto antes de la ventana",
      { modo: "shift", dias: 3 },
      programa(3 * 24 * 60 + 1, 30),
      false,
    ],
    ["en emisión", { modo: "shift", dias: 3 }, programa(10, 30), false],
    ["futuro", { modo: "shift", dias: 3 }, programa(-60, 30), false],
    ["0 días", { modo: "shift", dias: 0 }, programa(225, 45), false],
    ["sin días: uno", { modo: "shift" }, programa(120, 60), true],
    ["sin días: no de ayer por la mañana", { modo: "shift" }, programa(25 * 60, 60), false],
    ["medio día", { modo: "shift", dias: 0.5 }, programa(11 * 60, 30), true],
    ["medio día, 13 h atrás", { modo: "shift", dias: 0.5 }, programa(13 * 60, 30), false],
  ])("%s", (_, d, p, esperado) => {
    expect(diferidoM3UDisponible(d, p, AHORA)).toBe(esperado);
  });

  it.each([
    ["texto", "shift"],
    ["días como texto", { modo: "shift", dias: "3" }],
    ["nada", undefined],
  ])("un diferido guardado dañado (%s) no ofrece nada", (_, d) => {
    expect(diferidoM3UDisponible(d, programa(120, 60), AHORA)).toBe(false);
  });

  it("la corrección no cambia la ventana, solo la dirección", () => {
    const p = { inicio: AHORA - 23 * H, fin: AHORA - 22 * H };
    expect(diferidoM3UDisponible({ modo: "shift", correccion: -2 }, p, AHORA)).toBe(true);
  });
});
