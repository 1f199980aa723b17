// The HLS engine's settings against a stand-in of hls.js (MSE does not exist here): what
// each kind of request asks of the library.
import { vi } from "vitest";
import { SEGUNDOS_ATRAS_EN_DIRECTO, arrancarTrasElAnterior, iniciarHls } from "./motores";

const configuraciones = vi.hoisted(() => [] as Record<string, unknown>[]);
// The last instance: its handlers, what its element held at destroy(), its live start.
const ultimo = vi.hoisted(() => ({
  una: new Map<string, (e: string, d: unknown) => void>(),
  media: null as HTMLMediaElement | null,
  srcAlDestruir: undefined as string | null | undefined,
}));

vi.mock("hls.js/dist/hls.js", () => {
  class Hls {
    static Events = { ERROR: "hlsError", LEVEL_LOADED: "hlsLevelLoaded" };
    static ErrorTypes = { NETWORK_ERROR: "networkError", MEDIA_ERROR: "mediaError" };
    static isSupported = () => true;
    liveSyncPosition = 1234.5;
    constructor(config: Record<string, unknown>) {
      configuraciones.push(config);
      ultimo.una.clear();
      ultimo.media = null;
      ultimo.srcAlDestruir = undefined;
    }
    on() {}
    once(e: string, f: (e: string, d: unknown) => void) {
      ultimo.una.set(e, f);
    }
    loadSource() {}
    // As the library does: the element plays its media source.
    attachMedia(v: HTMLMediaElement) {
      ultimo.media = v;
      v.src = "blob:lumo://app/ms";
    }
    destroy() {
      ultimo.srcAlDestruir = ultimo.media?.getAttribute("src");
    }
  }
  return { default: Hls };
});
const guardadas = vi.hoisted(() => [] as number[]);
vi.mock("../../datos/historial", () => ({
  posicionGuardada: () => Promise.resolve(0),
  guardarPosicion: (_id: string, p: number) => {
    guardadas.push(p);
    return Promise.resolve();
  },
}));

beforeEach(() => {
  configuraciones.length = 0;
});

it.each([
  // A live channel lets go of what was watched a minute ago; an on-demand item keeps its
  // whole buffer for seeking back.
  { aDemanda: false, atras: SEGUNDOS_ATRAS_EN_DIRECTO },
  { aDemanda: true, atras: undefined },
])("a demanda $aDemanda: buffer por detrás $atras", async ({ aDemanda, atras }) => {
  const detener = iniciarHls({
    canal: { id: "1", nombre: "Uno", logo: null, grupo: "", url: "http://origen/1.m3u8" },
    video: document.createElement("video"),
    informes: { cargando() {}, error() {} },
    aDemanda,
  });
  await vi.waitFor(() => expect(configuraciones).toHaveLength(1));
  expect(configuraciones[0].backBufferLength).toBe(atras);
  detener();
});

function arrancar(aDemanda: boolean) {
  const video = document.createElement("video");
  const detener = iniciarHls({
    canal: { id: "1", nombre: "Uno", logo: null, grupo: "", url: "http://origen/1.m3u8" },
    video,
    informes: { cargando() {}, error() {} },
    aDemanda,
  });
  return { video, detener };
}

/** Gives the element these buffered ranges and records where it is sent. */
function conRangos(video: HTMLVideoElement, rangos: number) {
  const fijados: number[] = [];
  Object.defineProperties(video, {
    buffered: {
      configurable: true,
      get: () => ({ length: rangos, start: () => 0, end: () => 1 }),
    },
    currentTime: { configurable: true, get: () => 0, set: (v: number) => void fijados.push(v) },
  });
  return fijados;
}

it.each([
  // Put at the live start before anything is appended, hls.js has no seek to make once its
  // first segment is in: WebKit flushes a pipeline still building its chain on such a seek,
  // and that flush can block the web process's main thread for good.
  { caso: "directo sin nada cargado", aDemanda: false, live: true, rangos: 0, fijados: [1234.5] },
  { caso: "directo ya con datos", aDemanda: false, live: true, rangos: 1, fijados: [] },
  { caso: "lista que no es directo", aDemanda: false, live: false, rangos: 0, fijados: [] },
  { caso: "a demanda", aDemanda: true, live: true, rangos: 0, fijados: [] },
])(
  "$caso: el elemento va al inicio del directo $fijados",
  async ({ aDemanda, live, rangos, fijados }) => {
    const { video, detener } = arrancar(aDemanda);
    await vi.waitFor(() => expect(ultimo.media).toBe(video));
    const destinos = conRangos(video, rangos);
    ultimo.una.get("hlsLevelLoaded")?.("hlsLevelLoaded", { details: { live } });
    expect(destinos).toEqual(fijados);
    detener();
  },
);

it("al cerrar, el elemento se vacía antes de destruir hls.js", async () => {
  const cargas: (string | null)[] = [];
  const { video, detener } = arrancar(false);
  await vi.waitFor(() => expect(ultimo.media).toBe(video));
  vi.spyOn(video, "load").mockImplementation(() => void cargas.push(video.getAttribute("src")));
  detener();
  // Emptied (loaded with no source, which closes the media source) before the library goes.
  expect(cargas).toEqual([null]);
  expect(ultimo.srcAlDestruir).toBeNull();
});

it("al cerrar un elemento a demanda, su posición se guarda antes de vaciarlo", async () => {
  guardadas.length = 0;
  const video = document.createElement("video");
  let t = 0;
  Object.defineProperties(video, {
    currentTime: { configurable: true, get: () => t, set: (v: number) => void (t = v) },
    duration: { configurable: true, get: () => (video.hasAttribute("src") ? 3600 : NaN) },
  });
  // Loaded with no source, the element goes back to 0 with no duration.
  vi.spyOn(video, "load").mockImplementation(() => {
    if (!video.hasAttribute("src")) t = 0;
  });
  const detener = arrancarTrasElAnterior(video, () =>
    iniciarHls({
      canal: { id: "9", nombre: "Nueve", logo: null, grupo: "", url: "http://origen/9.m3u8" },
      video,
      informes: { cargando() {}, error() {} },
      aDemanda: true,
    }),
  );
  await vi.waitFor(() => expect(ultimo.media).toBe(video));
  t = 157;
  detener();
  expect(guardadas).toEqual([157]);
  expect(video.hasAttribute("src")).toBe(false);
});
