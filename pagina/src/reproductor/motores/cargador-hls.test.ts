// The hls.js loader against a stand-in fetch: what it asks the proxy and what it reports.
import { vi } from "vitest";
import type { LoaderCallbacks, LoaderContext } from "hls.js/dist/hls.js";
import { sustituirPuente } from "../../plataforma";
import { olvidarDireccionProxy } from "../proxy";
import { CargadorProxy, cargadorQueMira } from "./cargador-hls";

const contexto = (responseType: "text" | "arraybuffer" = "text") =>
  ({
    url: "http://origen/live/1.m3u8",
    responseType,
    rangeStart: 0,
    rangeEnd: 100,
  }) as LoaderContext;

function llamadas() {
  const cb = { onSuccess: vi.fn(), onError: vi.fn(), onTimeout: vi.fn() };
  return cb as typeof cb & LoaderCallbacks<LoaderContext>;
}

beforeEach(() => {
  olvidarDireccionProxy();
  sustituirPuente(async () => [7000, "k".repeat(32)]);
});
afterEach(() => {
  vi.unstubAllGlobals();
  sustituirPuente(null);
});

it("pide la dirección al proxy sin cabeceras y devuelve la dirección final", async () => {
  const fetch = vi.fn(
    async () =>
      new Response("#EXTM3U", {
        status: 200,
        headers: { "X-Url-Final": "http://otro/hls/index.m3u8" },
      }),
  );
  vi.stubGlobal("fetch", fetch);
  const cb = llamadas();
  new CargadorProxy().load(contexto(), {} as never, cb);
  await vi.waitFor(() => expect(cb.onSuccess).toHaveBeenCalled());
  expect(fetch).toHaveBeenCalledWith(
    `http://127.0.0.1:7000/stream?t=${"k".repeat(32)}&url=http%3A%2F%2Forigen%2Flive%2F1.m3u8`,
    { signal: expect.any(AbortSignal) },
  );
  const [respuesta, stats] = cb.onSuccess.mock.calls[0]!;
  expect(respuesta).toEqual({ url: "http://otro/hls/index.m3u8", data: "#EXTM3U", code: 200 });
  expect(stats.loaded).toBe(7);
  expect(stats.loading.end).toBeGreaterThanOrEqual(stats.loading.start);
});

it("sin X-Url-Final da la dirección pedida; un segmento llega como bytes", async () => {
  vi.stubGlobal("fetch", async () => new Response(new Uint8Array(188), { status: 200 }));
  const cb = llamadas();
  new CargadorProxy().load(contexto("arraybuffer"), {} as never, cb);
  await vi.waitFor(() => expect(cb.onSuccess).toHaveBeenCalled());
  const [respuesta, stats] = cb.onSuccess.mock.calls[0]!;
  expect(respuesta.url).toBe("http://origen/live/1.m3u8");
  expect(respuesta.data).toBeInstanceOf(ArrayBuffer);
  expect(stats.total).toBe(188);
});

it.each([
  ["un estado fuera de 2xx", async () => new Response("no", { status: 404 }), "HTTP 404"],
  ["un fallo sin texto", async () => Promise.reject(new TypeError("")), "Error al descargar."],
  ["un fallo con texto", async () => Promise.reject(new TypeError("Load failed")), "Load failed"],
])("%s se informa con código 0", async (_n, f, texto) => {
  vi.stubGlobal("fetch", f);
  const cb = llamadas();
  new CargadorProxy().load(contexto(), {} as never, cb);
  await vi.waitFor(() => expect(cb.onError).toHaveBeenCalled());
  expect(cb.onError.mock.calls[0]![0]).toEqual({ code: 0, text: texto });
  expect(cb.onSuccess).not.toHaveBeenCalled();
});

it("una petición abortada no informa nada", async () => {
  vi.stubGlobal(
    "fetch",
    (_u: string, { signal }: { signal: AbortSignal }) =>
      new Promise((_ok, mal) =>
        signal.addEventListener("abort", () => mal(new DOMException("", "AbortError"))),
      ),
  );
  const cb = llamadas();
  const c = new CargadorProxy();
  c.load(contexto(), {} as never, cb);
  await new Promise((r) => setTimeout(r, 10));
  c.abort();
  await new Promise((r) => setTimeout(r, 10));
  expect(c.stats.aborted).toBe(true);
  expect(cb.onError).not.toHaveBeenCalled();
  expect(cb.onSuccess).not.toHaveBeenCalled();
});

it("el cargador que mira ve los segmentos antes que hls.js, no las listas", async () => {
  vi.stubGlobal("fetch", async (u: string) =>
    u.includes("m3u8") ? new Response("#EXTM3U") : new Response(new Uint8Array([0x47, 1, 2])),
  );
  const vistos: number[][] = [];
  const Cargador = cargadorQueMira((d) => vistos.push([...new Uint8Array(d)]));
  for (const tipo of ["text", "arraybuffer"] as const) {
    const cb = llamadas();
    const c = { ...contexto(tipo), url: tipo === "text" ? "http://o/1.m3u8" : "http://o/1.ts" };
    cb.onSuccess.mockImplementation(() => expect(vistos).toHaveLength(tipo === "text" ? 0 : 1));
    new Cargador().load(c, {} as never, cb);
    await vi.waitFor(() => expect(cb.onSuccess).toHaveBeenCalled());
  }
  expect(vistos).toEqual([[0x47, 1, 2]]);
});

it("con la dirección del proxy ya conocida la petición sale en el mismo turno", async () => {
  const fetch = vi.fn(async () => new Response("#EXTM3U"));
  vi.stubGlobal("fetch", fetch);
  const primera = llamadas();
  new CargadorProxy().load(contexto(), {} as never, primera);
  expect(fetch).not.toHaveBeenCalled(); // the address is still being asked for
  await vi.waitFor(() => expect(primera.onSuccess).toHaveBeenCalled());
  new CargadorProxy().load(contexto(), {} as never, llamadas());
  expect(fetch).toHaveBeenCalledTimes(2);
});
