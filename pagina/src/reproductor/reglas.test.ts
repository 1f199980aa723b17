import {
  VigiaCongelado,
  destinoSaltoAtascado,
  elegirMotor,
  formatearTiempo,
  leerVolumen,
  teclaMuestraControles,
  textoErrorMpegts,
  urlProxy,
} from "./reglas";

const r = (tipo: "vivo" | "vod", url: string) => ({
  tipo,
  canal: { id: "x", nombre: "x", logo: null, grupo: "", url },
});

describe("elegirMotor", () => {
  it.each([
    ["vivo", "http://a/b/1.m3u8", "hls", false],
    ["vivo", "http://a/b/1.M3U8", "hls", false],
    ["vivo", "http://a/b/1.m3u8?token=1", "hls", false],
    ["vivo", "http://a/b/1.m3u8.ts", "mpegts", false],
    ["vivo", "http://a/b/1.m3u8/x", "mpegts", false],
    ["vivo", "http://a/b/1.ts", "mpegts", false],
    ["vivo", "http://a/b/1", "mpegts", false],
    ["vod", "http://a/movie/u/p/1.mp4", "vod", true],
    ["vod", "http://a/movie/u/p/1.mkv?x=.ts", "vod", true],
    ["vod", "http://a/timeshift/u/p/60/2026-01-01:10-00/5.ts", "mpegts", true],
    ["vod", "http://a/streaming/timeshift.php?stream=5&start=x", "mpegts", true],
    ["vod", "http://a/archivo.m3u8", "hls", true],
    ["vod", "http://a/dl/Pelicula.TS", "mpegts", true],
  ] as const)("%s %s → %s", (tipo, url, motor, aDemanda) => {
    expect(elegirMotor(r(tipo, url))).toEqual({ motor, aDemanda });
  });
});

it("urlProxy codifica la dirección como componente de URI", () => {
  expect(urlProxy(8080, "tok", "http://h/a b?x=1&y=ñ")).toBe(
    "http://127.0.0.1:8080/stream?t=tok&url=http%3A%2F%2Fh%2Fa%20b%3Fx%3D1%26y%3D%C3%B1",
  );
});

describe("formatearTiempo", () => {
  it.each([
    [NaN, "0:00"],
    [Infinity, "0:00"],
    [-1, "0:00"],
    [0, "0:00"],
    [9.99, "0:09"],
    [309, "5:09"],
    [3599, "59:59"],
    [3600, "1:00:00"],
    [3909, "1:05:09"],
    [36000, "10:00:00"],
  ])("%s → %s", (s, texto) => expect(formatearTiempo(s)).toBe(texto));
});

describe("leerVolumen", () => {
  it.each([
    [null, 1],
    ["", 1],
    ["abc", 1],
    ["0.35", 0.35],
    ["0.35px", 0.35],
    [".5", 0.5],
    ["7", 1],
    ["-2", 0],
    ["0", 0],
    ["1e-1", 0.1],
    [" 0.2", 1],
  ])("%j → %s", (texto, v) => expect(leerVolumen(texto)).toBe(v));
});

describe("textoErrorMpegts", () => {
  it.each([
    [
      "NetworkError",
      "HttpStatusCodeInvalid",
      "Error de red al cargar el canal. (HttpStatusCodeInvalid)",
    ],
    ["NetworkError", "CodecUnsupported", "Error de red al cargar el canal. (CodecUnsupported)"],
    [
      "MediaError",
      "CodecUnsupported",
      "Este canal usa un formato de vídeo o audio que este aparato no admite en el reproductor web. (CodecUnsupported)",
    ],
    [
      "MediaError",
      "FormatUnsupported",
      "Este canal usa un formato de vídeo o audio que este aparato no admite en el reproductor web. (FormatUnsupported)",
    ],
    ["MediaError", "MediaMSEError", "No se ha podido reproducir este canal. (MediaMSEError)"],
  ])("%s %s", (tipo, detalle, texto) => expect(textoErrorMpegts(tipo, detalle)).toBe(texto));
});

describe("VigiaCongelado", () => {
  const muestra = (ahora: number, posicion: number, pausado = false, adelante = 5) => ({
    ahora,
    posicion,
    pausado,
    adelante,
  });

  it("avisa una vez cuando la posición no se mueve 8 s con datos por delante", () => {
    const v = new VigiaCongelado();
    const avisos = [0, 1000, 2000, 5000, 8000, 9000, 10_000].map((t) => v.observar(muestra(t, 12)));
    expect(avisos).toEqual([false, false, false, false, true, false, false]);
  });

  it.each([
    ["en pausa", (t: number) => muestra(t, 12, true)],
    ["sin datos por delante", (t: number) => muestra(t, 12, false, 0.1)],
    ["la posición avanza", (t: number) => muestra(t, t / 1000)],
  ])("no avisa %s", (_n, m) => {
    const v = new VigiaCongelado();
    for (let t = 0; t <= 20_000; t += 1000) expect(v.observar(m(t))).toBe(false);
  });

  it.each([
    ["la primera muestra no sabe aún", [muestra(0, 12)], false],
    ["la posición cambia reproduciendo", [muestra(0, 12), muestra(1000, 12.9)], true],
    ["la posición no cambia", [muestra(0, 12), muestra(1000, 12)], false],
    ["en pausa aunque se haya movido (un salto)", [muestra(0, 12), muestra(1000, 40, true)], false],
    ["sin datos por delante pero moviéndose", [muestra(0, 12), muestra(1000, 13, false, 0)], true],
  ])("avanza: %s", (_n, muestras, esperado) => {
    const v = new VigiaCongelado();
    for (const m of muestras) v.observar(m);
    expect(v.avanza).toBe(esperado);
  });

  it("una pausa larga no cuenta como congelada al reanudar", () => {
    const v = new VigiaCongelado();
    for (let t = 0; t <= 20_000; t += 1000) v.observar(muestra(t, 12, true));
    expect(v.observar(muestra(21_000, 12))).toBe(false);
    expect(v.observar(muestra(28_000, 12))).toBe(false);
    expect(v.observar(muestra(29_000, 12))).toBe(true);
  });
});

describe("teclas que muestran los controles", () => {
  it.each([
    ["ArrowLeft", false, false, true],
    ["Enter", false, false, true],
    ["Enter", true, true, false],
    [" ", true, false, false],
    ["Escape", false, true, true],
    ["Escape", false, false, false],
  ])("%s (repetida %s, visibles %s): %s", (tecla, repeticion, visibles, muestra) => {
    expect(teclaMuestraControles(tecla, repeticion, visibles)).toBe(muestra);
  });
});

describe("destinoSaltoAtascado", () => {
  it.each([
    // the element stuck at the start of the buffered data (seen with on-demand TS files)
    [0.021, [[0.021, 60.032]], 0.071],
    [0, [[0.021, 60.032]], 0.071],
    [
      12.5,
      [
        [0, 4],
        [10, 30],
      ],
      12.55,
    ],
    // waiting for data that is not there yet: no fault
    [5, [[0, 4]], null],
    [5, [], null],
    [0, [[0.5, 9]], null],
    // too close to the end of the range to move within it
    [29.98, [[10, 30]], null],
  ] as const)("posición %s en %j → %s", (posicion, rangos, esperado) => {
    const d = destinoSaltoAtascado(posicion, rangos);
    if (esperado === null) expect(d).toBeNull();
    else expect(d).toBeCloseTo(esperado, 6);
  });
});
