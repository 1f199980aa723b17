// The HLS engine's settings against a stand-in of hls.js (MSE does not exist here): what
// each kind of request asks of the library.
import { vi } from "vitest";
import { SEGUNDOS_ATRAS_EN_DIRECTO, iniciarHls } from "./motores";

const configuraciones = vi.hoisted(() => [] as Record<string, unknown>[]);

vi.mock("hls.js/dist/hls.js", () => {
  class Hls {
    static Events = { ERROR: "hlsError" };
    static ErrorTypes = { NETWORK_ERROR: "networkError", MEDIA_ERROR: "mediaError" };
    static isSupported = () => true;
    constructor(config: Record<string, unknown>) {
      configuraciones.push(config);
    }
    on() {}
    loadSource() {}
    attachMedia() {}
    destroy() {}
  }
  return { default: Hls };
});
vi.mock("../../datos/historial", () => ({
  posicionGuardada: () => Promise.resolve(0),
  guardarPosicion: () => Promise.resolve(),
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
