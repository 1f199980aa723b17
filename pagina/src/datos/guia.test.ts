import { instalarPuenteFalso } from "../plataforma/puente-falso";
import {
  decodificarTextoGuia,
  fechaDiferido,
  zonaDeRespuesta,
  zonaDelPanel,
  zonaSabidaDelPanel,
  diasDeArchivo,
  diferidoDisponible,
  enEmision,
  guiaDeCanal,
  idDeStream,
  olvidarGuia,
  progresoPrograma,
  RECUERDO_FALLO_MS,
  urlDiferido,
} from "./guia";
import type { Programa } from "./tipos";
import { normalizarServidor } from "./xtream";

const cred = { servidor: "panel.ejemplo:8080/", usuario: " u ", contrasena: "p/#" };
const b64 = (s: string) => btoa(String.fromCharCode(...new TextEncoder().encode(s)));
const H = 3_600_000;
const dos = (n: number) => String(n).padStart(2, "0");

beforeEach(() => olvidarGuia());

describe("id de stream", () => {
  it.each([
    ["http://p/live/u/c/123.m3u8?token=1", "123"],
    ["http://p/live/u/c/456.ts", "456"],
    ["http://p/live/u/c/123", null],
    ["http://p/live/u/c/12a.ts", null],
    ["http://p/9.ts/live/u/c/77.TS", "77"],
  ])("%s → %s", (url, id) => {
    expect(idDeStream(url)).toBe(id);
  });
});

describe("textos de la guía", () => {
  it.each([
    [b64("  Telediario: edición de mañana "), "Telediario: edición de mañana"],
    [b64("Ñandú · 1ª parte"), "Ñandú · 1ª parte"],
    [b64("ab"), "ab"],
    [b64("abc"), "abc"],
    ["no es base64!", ""],
    ["", ""],
    [null, ""],
    // Plain titles that atob would turn into noise.
    ["Cine de noche", ""],
    ["Noticias", ""],
    ["Telediario", ""],
    // Base64 with blanks, without padding, with padding in the middle or too much of it.
    [" " + b64("Hola"), ""],
    [b64("Hola").replace(/=+$/, ""), ""],
    ["YQ==YQ==", ""],
    ["YQ===", ""],
    // Unused bits that are not zero ("YR==" is not the canonical form of "a").
    ["YR==", ""],
    // Bytes that are not UTF-8 are read as Windows-1252 (Latin-1 titles of real panels).
    [btoa("Pel\xedcula espa\xf1ola"), "Película española"],
    [btoa("\x93Ma\xf1ana\x94 \x80 5"), "“Mañana” € 5"],
    [btoa("A\xf1o \xbfqu\xe9? \xab\xa1ol\xe9!\xbb \x85 \x96 5\xba "), "Año ¿qué? «¡olé!» … – 5º"],
    // Bytes that read as neither: a control character, a byte no title uses.
    [btoa("\xe9\x01"), ""],
    [btoa("\xe9\x81"), ""],
    [btoa("\xe9\xac"), ""],
    // Valid UTF-8 stays UTF-8, even where Windows-1252 would also read it.
    [b64("Canción"), "Canción"],
  ])("%j → %j", (entrada, texto) => {
    expect(decodificarTextoGuia(entrada)).toBe(texto);
  });
});

describe("guía de un canal", () => {
  it("pide get_short_epg, descarta entradas rotas, ordena y guarda 10 minutos", async () => {
    const ahora = Date.now();
    const s = (ms: number) => String(Math.floor(ms / 1000));
    const puente = instalarPuenteFalso({
      peticion_api_xtream: () =>
        JSON.stringify({
          epg_listings: [
            {
              start_timestamp: s(ahora + H),
              stop_timestamp: s(ahora + 2 * H),
              title: b64("Después"),
              description: b64("Más"),
            },
            { start_timestamp: s(ahora - H), stop_timestamp: s(ahora + H), title: "%%%" },
            { start_timestamp: "0", stop_timestamp: s(ahora), title: b64("Inicio cero") },
            { start_timestamp: s(ahora), title: b64("Sin fin") },
            null,
          ],
        }),
    });
    const guia = await guiaDeCanal(cred, "http://p/live/u/c/55.ts", 4);
    expect(guia.map((p) => [p.titulo, p.descripcion])).toEqual([
      ["Sin título", ""],
      ["Después", "Más"],
    ]);
    const url = new URL(String(puente.llamadas[0].args.url));
    expect([...url.searchParams]).toEqual([
      ["username", "u"],
      ["password", "p/#"],
      ["action", "get_short_epg"],
      ["stream_id", "55"],
      ["limit", "4"],
    ]);
    expect(await guiaDeCanal(cred, "http://p/live/otra/55.m3u8")).toBe(guia);
    expect(puente.llamadas).toHaveLength(1);
  });

  it("el stream 55 de otro panel, u otra cuenta del mismo, tiene su propia guía", async () => {
    const ahora = Date.now();
    const s = (ms: number) => String(Math.floor(ms / 1000));
    const puente = instalarPuenteFalso({
      peticion_api_xtream: (args) => {
        const { host, searchParams } = new URL(String(args.url));
        const titulo = `${host} ${searchParams.get("username")}`;
        return JSON.stringify({
          epg_listings: [
            { start_timestamp: s(ahora), stop_timestamp: s(ahora + H), title: b64(titulo) },
          ],
        });
      },
    });
    const cuentas = [
      cred,
      { ...cred, servidor: "http://otro:8080" },
      { ...cred, usuario: "v" },
      // The same account written another way shares the cache.
      { ...cred, servidor: `${cred.servidor}/`, usuario: ` ${cred.usuario}` },
    ];
    const titulos = [];
    for (const c of cuentas)
      titulos.push((await guiaDeCanal(c, "http://x/live/u/c/55.ts"))[0]?.titulo);
    const primero = new URL(normalizarServidor(cred.servidor)).host;
    expect(titulos).toEqual([`${primero} u`, "otro:8080 u", `${primero} v`, `${primero} u`]);
    expect(puente.llamadas).toHaveLength(3);
  });

  it.each([
    ["sin id de stream", "http://p/live/u/c/55", () => "{}"],
    ["panel caído", "http://p/live/u/c/55.ts", () => Promise.reject("sin red")],
    ["epg_listings que no es lista", "http://p/live/u/c/55.ts", () => '{"epg_listings":{"a":1}}'],
    ["sin epg_listings", "http://p/live/u/c/55.ts", () => "{}"],
  ])("%s: sin programas", async (_, url, respuesta) => {
    instalarPuenteFalso({ peticion_api_xtream: respuesta });
    expect(await guiaDeCanal(cred, url)).toEqual([]);
  });
});

const programa = (inicio: number, fin: number): Programa => ({
  inicio: new Date(inicio),
  fin: new Date(fin),
  titulo: "Programa",
  descripcion: "",
});

describe("diferido", () => {
  const AHORA = new Date(2026, 0, 31, 21, 0).getTime();
  const terminado = programa(AHORA - 3 * H - 45 * 60_000, AHORA - 3 * H);

  it.each([
    ["terminado hace 3 h con 1 día de archivo", terminado, 1, true],
    ["sin días de archivo", terminado, 0, false],
    ["en emisión", programa(AHORA - H, AHORA + H), 1, false],
    ["más antiguo que el archivo", programa(AHORA - 26 * H, AHORA - 25 * H), 1, false],
    ["con 1,5 días", programa(AHORA - 30 * H, AHORA - 29 * H), 1.5, true],
    ["termina justo ahora", programa(AHORA - H, AHORA), 1, true],
  ])("%s → %s", (_, p, dias, disponible) => {
    expect(diferidoDisponible(p, dias, AHORA)).toBe(disponible);
  });

  it("dirección: servidor con esquema, hora local, duración en minutos redondeada", () => {
    const inicio = new Date(2026, 0, 5, 7, 3).getTime();
    expect(
      urlDiferido(cred, "http://p/live/u/c/55.ts", programa(inicio, inicio + 45 * 60_000 + 29_000)),
    ).toBe("http://panel.ejemplo:8080/timeshift/u/p%2F%23/45/2026-01-05:07-03/55.ts");
    expect(
      urlDiferido(cred, "http://p/live/u/c/55.ts", programa(inicio, inicio + 20_000)),
    ).toContain("/1/2026-01-05:07-03/");
    expect(urlDiferido(cred, "http://p/live/u/c/55", programa(inicio, inicio + H))).toBeNull();
  });

  it("progreso y programa en emisión", () => {
    const p = programa(1000, 2000);
    expect([500, 1250, 2500].map((t) => progresoPrograma(p, t))).toEqual([0, 0.25, 1]);
    expect(progresoPrograma(programa(1000, 1000), 1000)).toBe(0);
    expect([999, 1000, 1999, 2000].map((t) => enEmision(p, t))).toEqual([false, true, true, false]);
  });
});

describe("días de archivo", () => {
  it("una consulta por cuenta, compartida; un fallo vale unos minutos y luego se pregunta otra vez", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    onTestFinished(() => void vi.useRealTimers());
    let falla = true;
    const puente = instalarPuenteFalso({
      peticion_api_xtream: async () => {
        if (falla) throw "sin red";
        return JSON.stringify([
          { stream_id: 55, tv_archive: "1", tv_archive_duration: "3" },
          { stream_id: 56, tv_archive: 0, tv_archive_duration: 7 },
          { stream_id: "57", tv_archive: 1, tv_archive_duration: "0" },
        ]);
      },
    });
    expect(await diasDeArchivo(cred, "http://p/live/u/c/55.ts")).toBe(0);
    falla = false;
    // A channel change soon after does not ask the panel again.
    expect(await diasDeArchivo(cred, "http://p/live/u/c/55.ts")).toBe(0);
    vi.advanceTimersByTime(RECUERDO_FALLO_MS);
    const dias = await Promise.all(
      ["55.ts", "56.ts", "57.ts", "58.ts"].map((f) =>
        diasDeArchivo(cred, `http://p/live/u/c/${f}`),
      ),
    );
    expect(dias).toEqual([3, 0, 0, 0]);
    const accion = (l: { args: Record<string, unknown> }) =>
      new URL(String(l.args.url)).searchParams.get("action");
    expect(puente.llamadas.map(accion)).toEqual([
      "get_live_streams",
      null,
      "get_live_streams",
      null,
    ]);
    expect(await diasDeArchivo(null, "http://p/live/u/c/55.ts")).toBe(0);
  });
});

describe("hora del diferido en la zona del panel", () => {
  const TZ_ORIGINAL = process.env.TZ;
  afterEach(() => {
    process.env.TZ = TZ_ORIGINAL;
  });

  // Device zones and what the runner must then report as the offset of 15 January (minutes).
  const DISPOSITIVOS: [string, number][] = [
    ["UTC", 0],
    ["America/Bogota", 300],
    ["Asia/Tokyo", -540],
    ["Europe/Madrid", -60],
  ];
  // 15 January 2026, 20:00 UTC, and 15 July 2026, 20:00 UTC (summer time where there is one).
  const INVIERNO = Date.UTC(2026, 0, 15, 20, 0);
  const VERANO = Date.UTC(2026, 6, 15, 20, 0);
  const CASOS: [string, number, string][] = [
    ["Europe/London", INVIERNO, "2026-01-15:20-00"],
    ["Europe/London", VERANO, "2026-07-15:21-00"],
    ["America/Bogota", INVIERNO, "2026-01-15:15-00"],
    ["Asia/Kolkata", INVIERNO, "2026-01-16:01-30"],
    ["Europe/Madrid", VERANO, "2026-07-15:22-00"],
    ["Pacific/Chatham", INVIERNO, "2026-01-16:09-45"],
  ];

  describe.each(DISPOSITIVOS)("con el aparato en %s", (tz, desfase) => {
    beforeEach(() => {
      process.env.TZ = tz;
      // The runner must really switch zones, or these cases would prove nothing.
      expect(new Date(INVIERNO).getTimezoneOffset()).toBe(desfase);
    });

    it.each(CASOS)("panel en %s: %s → %s", (zona, inicio, esperado) => {
      const url = urlDiferido(cred, "http://p/live/u/c/55.ts", programa(inicio, inicio + H), zona);
      expect(url).toBe(`http://panel.ejemplo:8080/timeshift/u/p%2F%23/60/${esperado}/55.ts`);
    });

    it.each([null, "Marte/Olimpo", ""])(
      "panel sin zona conocida (%j): la hora del aparato",
      (z) => {
        const d = new Date(INVIERNO);
        const local = `2026-01-${dos(d.getDate())}:${dos(d.getHours())}-${dos(d.getMinutes())}`;
        expect(fechaDiferido(d, z)).toBe(local);
      },
    );

    it("la zona del panel se aprende con los días de archivo", async () => {
      const puente = instalarPuenteFalso({
        peticion_api_xtream: ({ url }) => {
          const accion = new URL(String(url)).searchParams.get("action");
          if (accion === "get_live_streams")
            return JSON.stringify([{ stream_id: 55, tv_archive: 1, tv_archive_duration: 2 }]);
          return JSON.stringify({
            user_info: { auth: 1 },
            server_info: { timezone: "America/Bogota" },
          });
        },
      });
      const p = programa(INVIERNO, INVIERNO + H);
      expect(await diasDeArchivo(cred, "http://p/live/u/c/55.ts")).toBe(2);
      expect(urlDiferido(cred, "http://p/live/u/c/55.ts", p)).toContain("/2026-01-15:15-00/");
      expect(await diasDeArchivo(cred, "http://p/live/u/c/55.ts")).toBe(2);
      expect(puente.llamadas).toHaveLength(2);
    });
  });

  it.each([
    [{ server_info: { timezone: "Europe/London" } }, "Europe/London"],
    [{ server_info: { timezone: " Asia/Kolkata " } }, "Asia/Kolkata"],
    [{ server_info: { timezone: "Hora de Marte" } }, null],
    [{ server_info: { timezone: "" } }, null],
    [{ server_info: { timezone: 1 } }, null],
    [{ server_info: null }, null],
    [{ user_info: { auth: 0 } }, null],
    [[], null],
  ])("zona de la respuesta de la cuenta %j → %j", (respuesta, zona) => {
    expect(zonaDeRespuesta(respuesta)).toBe(zona);
  });

  it("sin respuesta de la cuenta se usa la hora del aparato, y unos minutos después se vuelve a preguntar", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    onTestFinished(() => void vi.useRealTimers());
    let falla = true;
    instalarPuenteFalso({
      peticion_api_xtream: async () => {
        if (falla) throw "sin red";
        return JSON.stringify({ server_info: { timezone: "Asia/Tokyo" } });
      },
    });
    expect(await zonaDelPanel(cred)).toBeNull();
    expect(zonaSabidaDelPanel(cred)).toBeNull();
    falla = false;
    expect(await zonaDelPanel(cred)).toBeNull();
    vi.advanceTimersByTime(RECUERDO_FALLO_MS);
    expect(await zonaDelPanel(cred)).toBe("Asia/Tokyo");
    expect(zonaSabidaDelPanel(cred)).toBe("Asia/Tokyo");
  });
});
