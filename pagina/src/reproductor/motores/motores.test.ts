// The MPEG-TS engine's retry rules against a stand-in of mpegts.js (MSE does not exist
// here): every created player is recorded and can be made to fail.
import { vi } from "vitest";
import { olvidarDireccionProxy } from "../proxy";
import { sustituirPuente } from "../../plataforma";
import { arrancarTrasElAnterior, iniciarMpegts, type Informes } from "./motores";

interface Falso {
  url: string;
  ajustes: { enableStashBuffer?: boolean };
  destruido: boolean;
  /** The element's source and whether it had been loaded empty when destroy() came. */
  alDestruir: { src: string | null; vaciado: boolean } | null;
  trabajador: { terminado: boolean; objectURL: string };
  fallar(tipo: string, detalle: string): void;
  terminar(): void;
}
const creados: Falso[] = [];
// The library's log listeners: its demultiplexer names the program's streams there.
const registro = vi.hoisted(() => new Set<(nivel: string, linea: string) => void>());
const anotar = (linea: string) => [...registro].forEach((f) => f("verbose", linea));

vi.mock("mpegts.js", () => ({
  default: {
    Events: { ERROR: "error", LOADING_COMPLETE: "loading_complete" },
    ErrorTypes: { NETWORK_ERROR: "NetworkError", MEDIA_ERROR: "MediaError" },
    LoggingControl: {
      addLogListener: (f: (nivel: string, linea: string) => void) => registro.add(f),
      removeLogListener: (f: (nivel: string, linea: string) => void) => registro.delete(f),
    },
    createPlayer(ds: { url: string }, ajustes: Falso["ajustes"]) {
      const oyentes = new Map<string, (...a: string[]) => void>();
      // As in the library: the demuxing worker hangs off the engine's transmuxer, which
      // destroy() lets go of without waiting for the worker to end.
      const trabajador = {
        terminado: false,
        objectURL: `blob:lumo://app/${creados.length}`,
        terminate() {
          trabajador.terminado = true;
        },
      };
      const motor = { _transmuxer: { _worker: trabajador } as { _worker: unknown } | null };
      let elemento: HTMLMediaElement | null = null;
      const j = {
        url: ds.url,
        ajustes,
        destruido: false,
        alDestruir: null as Falso["alDestruir"],
        trabajador,
        _player_engine: motor,
        fallar: (t: string, d: string) => oyentes.get("error")?.(t, d),
        terminar: () => oyentes.get("loading_complete")?.(),
        on: (e: string, f: (...a: string[]) => void) => oyentes.set(e, f),
        // As the library does: the element plays the player's media source.
        attachMediaElement(v: HTMLMediaElement) {
          elemento = v;
          v.src = `blob:lumo://app/ms${creados.length}`;
        },
        load() {},
        destroy() {
          if (elemento)
            j.alDestruir = { src: elemento.getAttribute("src"), vaciado: vaciados.has(elemento) };
          j.destruido = true;
          motor._transmuxer = null;
        },
      };
      creados.push(j);
      return j;
    },
  },
}));

function arrancar(url = "http://origen/2.ts", aDemanda = false) {
  const estado = { cargando: true, error: null as string | null, finales: [] as string[] };
  const informes: Informes = {
    cargando: (v) => (estado.cargando = v),
    error: (t, final) => {
      estado.error = t;
      if (t && final) estado.finales.push(t);
    },
  };
  const video = document.createElement("video");
  const detener = iniciarMpegts({
    canal: { id: "2", nombre: "Dos", logo: null, grupo: "", url },
    video,
    informes,
    aDemanda,
  });
  return { estado, detener, video };
}

const revocadas: string[] = [];
// Elements loaded with no source since their last one was set (load() closes their media
// source; jsdom has no media, so the call is only recorded).
const vaciados = new Set<HTMLMediaElement>();
const srcOriginal = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "src")!;

beforeEach(() => {
  vi.useFakeTimers();
  vaciados.clear();
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(function (
    this: HTMLMediaElement,
  ) {
    if (!this.hasAttribute("src")) vaciados.add(this);
  });
  Object.defineProperty(HTMLMediaElement.prototype, "src", {
    configurable: true,
    get: srcOriginal.get,
    set(this: HTMLMediaElement, v: string) {
      vaciados.delete(this);
      srcOriginal.set!.call(this, v);
    },
  });
  revocadas.length = 0;
  URL.revokeObjectURL = (u: string) => void revocadas.push(u);
  creados.length = 0;
  olvidarDireccionProxy();
  sustituirPuente(async (nombre) => {
    if (nombre === "obtener_puerto_proxy") return [4321, "t".repeat(32)];
    throw "desconocido";
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  Object.defineProperty(HTMLMediaElement.prototype, "src", srcOriginal);
  vi.useRealTimers();
  sustituirPuente(null);
});

const vivos = () => creados.filter((j) => !j.destruido).length;

it("lee el directo por el proxy", async () => {
  arrancar("http://origen/a b.ts");
  await vi.advanceTimersByTimeAsync(0);
  expect(creados[0]!.url).toBe(
    `http://127.0.0.1:4321/stream?t=${"t".repeat(32)}&url=http%3A%2F%2Forigen%2Fa%20b.ts`,
  );
});

it.each([
  // A live body comes at the channel's pace: nothing waits for 64 KiB of it to gather.
  { aDemanda: false, guardar: false },
  { aDemanda: true, guardar: true },
])(
  "a demanda $aDemanda: la biblioteca junta los datos antes de leerlos: $guardar",
  async ({ aDemanda, guardar }) => {
    const { detener } = arrancar("http://origen/2.ts", aDemanda);
    await vi.advanceTimersByTimeAsync(0);
    expect(creados[0]!.ajustes.enableStashBuffer).toBe(guardar);
    detener();
  },
);

it("tres reconexiones rápidas y el texto final de red a la cuarta caída", async () => {
  const { estado } = arrancar();
  for (let i = 0; i < 3; i++) {
    await vi.advanceTimersByTimeAsync(0);
    creados.at(-1)!.fallar("NetworkError", "UnrecoverableEarlyEof");
    expect(estado.error).toBeNull();
    await vi.advanceTimersByTimeAsync(200);
  }
  await vi.advanceTimersByTimeAsync(0);
  expect(creados).toHaveLength(4);
  creados.at(-1)!.fallar("NetworkError", "UnrecoverableEarlyEof");
  expect(estado.error).toBe("Error de red al cargar el canal. (UnrecoverableEarlyEof)");
  expect(estado.finales).toEqual([estado.error]);
  expect(estado.cargando).toBe(false);
  await vi.advanceTimersByTimeAsync(1000);
  expect(creados).toHaveLength(4);
});

it("un reproductor que dura 20 s sin error devuelve las reconexiones", async () => {
  const { estado } = arrancar();
  for (let i = 0; i < 6; i++) {
    await vi.advanceTimersByTimeAsync(20_000);
    creados.at(-1)!.fallar("NetworkError", "Exception");
    await vi.advanceTimersByTimeAsync(200);
  }
  expect(estado.error).toBeNull();
  expect(creados).toHaveLength(7);
});

it("un directo cuyo cuerpo termina cuenta como caída de red", async () => {
  const { estado } = arrancar();
  for (let i = 0; i < 4; i++) {
    await vi.advanceTimersByTimeAsync(0);
    creados.at(-1)!.terminar();
    await vi.advanceTimersByTimeAsync(200);
  }
  expect(creados).toHaveLength(4);
  expect(estado.error).toBe("Error de red al cargar el canal. (UnrecoverableEarlyEof)");
});

it("un error que no es de red termina al momento, con el formato no admitido", async () => {
  const { estado } = arrancar();
  await vi.advanceTimersByTimeAsync(0);
  creados[0]!.fallar("MediaError", "CodecUnsupported");
  expect(estado.error).toMatch(/^Este canal usa un formato .* \(CodecUnsupported\)$/);
  await vi.advanceTimersByTimeAsync(1000);
  expect(creados).toHaveLength(1);
});

it("cambiar de canal durante la espera de 200 ms no deja un reproductor suelto", async () => {
  const { detener } = arrancar();
  await vi.advanceTimersByTimeAsync(0);
  creados[0]!.fallar("NetworkError", "Exception");
  await vi.advanceTimersByTimeAsync(100);
  detener();
  await vi.advanceTimersByTimeAsync(1000);
  expect(creados).toHaveLength(1);
  expect(vivos()).toBe(0);
});

it("sin dirección del proxy dice que no puede conectar", async () => {
  sustituirPuente(async () => {
    throw "sin proxy";
  });
  const { estado } = arrancar();
  await vi.advanceTimersByTimeAsync(0);
  expect(estado.error).toBe("No se ha podido conectar con el canal.");
  expect(estado.cargando).toBe(false);
  expect(creados).toHaveLength(0);
});

it.each([
  ["vídeo MPEG-2 con sonido MP2: el texto de formato no admitido y sin sonido debajo", 2, true],
  ["H.264 con AAC: nada", 27, false],
])("la tabla de programa del demultiplexor con %s", async (_n, video, noAdmitido) => {
  const { estado, detener } = arrancar();
  await vi.advanceTimersByTimeAsync(0);
  anotar(`[TSDemuxer] > Parsed first PMT: {"pid_stream_type":{"256":${video},"257":3}}`);
  expect(estado.error).toBe(
    noAdmitido
      ? "Este canal usa un formato de vídeo o audio que este aparato no admite en el reproductor web. (CodecUnsupported)"
      : null,
  );
  expect(estado.finales).toHaveLength(noAdmitido ? 1 : 0);
  expect(vivos()).toBe(noAdmitido ? 0 : 1);
  expect(registro.size).toBe(0);
  detener();
});

it("deja de escuchar el registro de la biblioteca al cerrarse antes de la tabla", async () => {
  const { detener } = arrancar();
  await vi.advanceTimersByTimeAsync(0);
  expect(registro.size).toBe(1);
  detener();
  expect(registro.size).toBe(0);
});

it.each([
  ["al cambiar de canal", false],
  ["al reconectar tras una caída", true],
])(
  "%s el trabajador de la biblioteca termina al momento y su guion se revoca",
  async (_n, caida) => {
    const { detener } = arrancar();
    await vi.advanceTimersByTimeAsync(0);
    const [primero] = creados;
    if (caida) primero!.fallar("NetworkError", "Exception");
    else detener();
    expect(primero!.destruido).toBe(true);
    expect(primero!.trabajador.terminado).toBe(true);
    expect(revocadas).toEqual([primero!.trabajador.objectURL]);
  },
);

it.each([
  ["al cambiar de canal", "cambio"],
  ["al reconectar tras una caída", "caida"],
  ["al dejar un vídeo que no admite", "formato"],
])("%s el elemento se vacía antes de destruir el reproductor", async (_n, como) => {
  const { detener } = arrancar();
  await vi.advanceTimersByTimeAsync(0);
  const [primero] = creados;
  if (como === "caida") primero!.fallar("NetworkError", "Exception");
  else if (como === "formato")
    anotar(`[TSDemuxer] > Parsed first PMT: {"pid_stream_type":{"256":2,"257":3}}`);
  else detener();
  // With its media source closed the library neither removes its buffers nor ends the
  // stream of a pipeline that may still be linking its tracks.
  expect(primero!.alDestruir).toEqual({ src: null, vaciado: true });
  detener();
});

/** Makes the element look as if seeking to `t`, with these buffered ranges. */
function buscando(video: HTMLVideoElement, t: number, rangos: [number, number][]) {
  const fijados: number[] = [];
  let actual = t;
  Object.defineProperties(video, {
    seeking: { configurable: true, get: () => true },
    currentTime: {
      configurable: true,
      get: () => actual,
      set: (v: number) => {
        fijados.push(v);
        actual = v;
      },
    },
    buffered: {
      configurable: true,
      get: () => ({
        length: rangos.length,
        start: (i: number) => rangos[i]![0],
        end: (i: number) => rangos[i]![1],
      }),
    },
  });
  video.dispatchEvent(new Event("seeking"));
  return fijados;
}

describe("un salto que no termina", () => {
  it("sobre datos ya cargados se repite un poco más allá, tres veces como mucho", async () => {
    const { video } = arrancar();
    const fijados = buscando(video, 0.021, [[0.021, 60]]);
    await vi.advanceTimersByTimeAsync(1400);
    expect(fijados).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(fijados).toHaveLength(1);
    expect(fijados[0]).toBeCloseTo(0.071, 6);
    for (let i = 0; i < 5; i++) {
      video.dispatchEvent(new Event("seeking"));
      await vi.advanceTimersByTimeAsync(1500);
    }
    expect(fijados).toHaveLength(3);
  });

  it("que espera datos que aún no han llegado se deja esperar", async () => {
    const { video } = arrancar();
    const fijados = buscando(video, 30, [[0, 10]]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fijados).toEqual([]);
  });

  it.each([
    ["termina", (video: HTMLVideoElement) => video.dispatchEvent(new Event("seeked"))],
    ["el canal se cierra", (_v: HTMLVideoElement, detener: () => void) => detener()],
  ])("no se toca si %s antes", async (_n, antes) => {
    const { video, detener } = arrancar();
    const fijados = buscando(video, 0.021, [[0.021, 60]]);
    await vi.advanceTimersByTimeAsync(500);
    antes(video, detener);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fijados).toEqual([]);
  });
});

describe("un error del propio elemento bajo mpegts.js", () => {
  const fallaElVideo = (video: HTMLVideoElement, listo: number) => {
    Object.defineProperty(video, "readyState", { configurable: true, get: () => listo });
    video.dispatchEvent(new Event("error"));
  };

  it("se reintenta como una caída y al cuarto da el texto final", async () => {
    const { estado, video } = arrancar();
    for (let i = 0; i < 3; i++) {
      await vi.advanceTimersByTimeAsync(0);
      fallaElVideo(video, 1);
      expect(creados.at(-1)!.trabajador.terminado).toBe(true);
      expect(estado.error).toBeNull();
      await vi.advanceTimersByTimeAsync(200);
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(creados).toHaveLength(4);
    fallaElVideo(video, 1);
    expect(estado.error).toBe("No se ha podido reproducir este canal. (MediaElementError)");
    expect(estado.cargando).toBe(false);
  });

  it.each([
    ["vaciado por un desmontaje (sin datos)", 0, false],
    ["tras cerrar el canal", 1, true],
  ])("no cuenta si llega %s", async (_n, listo, cerrar) => {
    const { estado, video, detener } = arrancar();
    await vi.advanceTimersByTimeAsync(0);
    if (cerrar) detener();
    fallaElVideo(video, listo);
    await vi.advanceTimersByTimeAsync(1000);
    expect(creados).toHaveLength(1);
    expect(creados[0]!.destruido).toBe(cerrar);
    expect(estado.error).toBeNull();
  });
});

describe("arrancarTrasElAnterior", () => {
  const motor = (registro: string[], nombre: string) => () => {
    registro.push(`arranca ${nombre}`);
    return () => void registro.push(`suelta ${nombre}`);
  };
  /** An element that has (or not) the picture of its position. */
  const elemento = (conImagen: boolean) => {
    const v = document.createElement("video");
    Object.defineProperty(v, "readyState", { value: conImagen ? 2 : 0 });
    return v;
  };

  it.each([
    ["tras un canal visto", true, 10_000],
    ["tras uno pasado de largo sin imagen", false, 300],
    ["tras uno cerrado al momento", false, 0],
  ])("%s el siguiente arranca enseguida", async (_n, conImagen, estancia) => {
    const registro: string[] = [];
    const a = arrancarTrasElAnterior(elemento(conImagen), motor(registro, "a"));
    await vi.advanceTimersByTimeAsync(estancia);
    a();
    a();
    arrancarTrasElAnterior(elemento(false), motor(registro, "b"));
    expect(registro).toEqual(["arranca a", "suelta a", "arranca b"]);
  });
});
