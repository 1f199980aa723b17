// The MPEG-TS engine's retry rules against a stand-in of mpegts.js (MSE does not exist
// here): every created player is recorded and can be made to fail.
import { vi } from "vitest";
import { olvidarDireccionProxy } from "../proxy";
import { sustituirPuente } from "../../plataforma";
import { iniciarMpegts, type Informes } from "./motores";

interface Falso {
  url: string;
  destruido: boolean;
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
    createPlayer(ds: { url: string }) {
      const oyentes = new Map<string, (...a: string[]) => void>();
      const j = {
        url: ds.url,
        destruido: false,
        fallar: (t: string, d: string) => oyentes.get("error")?.(t, d),
        terminar: () => oyentes.get("loading_complete")?.(),
        on: (e: string, f: (...a: string[]) => void) => oyentes.set(e, f),
        attachMediaElement() {},
        load() {},
        destroy() {
          j.destruido = true;
        },
      };
      creados.push(j);
      return j;
    },
  },
}));

function arrancar(url = "http://origen/2.ts") {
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
    aDemanda: false,
  });
  return { estado, detener };
}

beforeEach(() => {
  vi.useFakeTimers();
  creados.length = 0;
  olvidarDireccionProxy();
  sustituirPuente(async (nombre) => {
    if (nombre === "obtener_puerto_proxy") return [4321, "t".repeat(32)];
    throw "desconocido";
  });
});
afterEach(() => {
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
