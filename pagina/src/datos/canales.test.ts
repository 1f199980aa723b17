import { instalarPuenteFalso } from "../plataforma/puente-falso";
import { cargarCanales } from "./canales";
import { analizarLista, desempaquetarLista, empaquetarLista, parsearM3U } from "./m3u";

const m3u = (...urls: string[]) => urls.map((u, i) => `#EXTINF:-1,C${i}\n${u}`).join("\n");

describe("cargarCanales", () => {
  it("descarga la dirección de la cuenta Xtream y devuelve solo los directos", async () => {
    const puente = instalarPuenteFalso({
      descargar_texto: () =>
        m3u("http://p/live/u/c/1.ts", "http://p/movie/u/c/2.mp4", "http://p/live/u/c/3.m3u8"),
    });
    const canales = await cargarCanales({
      tipo: "xtream",
      credenciales: { servidor: "p", usuario: "u", contrasena: "c" },
    });
    expect(canales.map((c) => c.nombre)).toEqual(["C0", "C2"]);
    expect(puente.llamadas[0]).toEqual({
      nombre: "descargar_texto",
      args: { url: "http://p/get.php?username=u&password=c&type=m3u_plus&output=m3u8" },
    });
  });

  it.each([
    [
      "el mensaje del programa",
      () => Promise.reject("El servidor respondió con un error (404 Not Found)."),
      "El servidor respondió con un error (404 Not Found).",
    ],
    ["un fallo sin mensaje", () => Promise.reject({}), "No se ha podido descargar la lista."],
    [
      "una descarga vacía",
      () => "",
      "La lista no contiene canales válidos o el formato no es M3U/M3U8.",
    ],
    [
      "una página que no es M3U",
      () => "<html></html>",
      "La lista no contiene canales válidos o el formato no es M3U/M3U8.",
    ],
  ])("%s", async (_, respuesta, mensaje) => {
    instalarPuenteFalso({ descargar_texto: respuesta });
    await expect(cargarCanales({ tipo: "m3u_url", url: "http://s/l.m3u" })).rejects.toThrow(
      mensaje,
    );
  });

  it("una lista solo de películas y series da cero canales sin error", async () => {
    instalarPuenteFalso({
      descargar_texto: () => m3u("http://p/movie/1.mp4", "http://p/series/2.mkv"),
    });
    expect(await cargarCanales({ tipo: "m3u_url", url: "http://s/l.m3u" })).toEqual([]);
  });
});

describe("con un worker", () => {
  // Runs the real worker script in this thread: its `self.onmessage` is called with the text
  // and its `self.postMessage` answers this stand-in, as a browser would do across threads.
  class WorkerEnEsteHilo {
    onmessage: ((e: { data: unknown }) => void) | null = null;
    onerror: ((e: { preventDefault(): void }) => void) | null = null;
    onmessageerror: (() => void) | null = null;
    terminado = false;
    static creados: WorkerEnEsteHilo[] = [];
    constructor(public url: URL) {
      WorkerEnEsteHilo.creados.push(this);
    }
    async postMessage(texto: string) {
      vi.resetModules();
      vi.stubGlobal("postMessage", (data: unknown) =>
        queueMicrotask(() => this.onmessage?.({ data })),
      );
      await import("./m3u.worker");
      (globalThis as unknown as { onmessage: (e: { data: string }) => void }).onmessage({
        data: texto,
      });
    }
    terminate() {
      this.terminado = true;
    }
  }

  afterEach(() => {
    vi.unstubAllGlobals();
    WorkerEnEsteHilo.creados = [];
  });

  it("analiza en el worker y recibe los canales empaquetados", async () => {
    vi.stubGlobal("Worker", WorkerEnEsteHilo);
    const texto = `#EXTINF:-1 tvg-logo="http://l/1.png" group-title="G",Uno\nhttp://s/live/1.ts\n#EXTINF:-1 group-title="G",Dos\nhttp://s/live/2.ts\n#EXTINF:-1,Peli\nhttp://s/movie/3.mp4`;
    instalarPuenteFalso({ descargar_texto: () => texto });
    const canales = await cargarCanales({ tipo: "m3u_url", url: "http://s/l.m3u" });
    expect(canales).toEqual(parsearM3U(texto).slice(0, 2));
    expect(canales[0].grupo).toBe(canales[1].grupo);
    const [w] = WorkerEnEsteHilo.creados;
    expect(w.url.pathname).toMatch(/m3u\.worker\.ts$/);
    expect(w.terminado).toBe(true);
  });

  it("si el worker falla al arrancar se analiza en este hilo", async () => {
    vi.stubGlobal(
      "Worker",
      class extends WorkerEnEsteHilo {
        async postMessage() {
          queueMicrotask(() => this.onerror?.({ preventDefault() {} }));
        }
      },
    );
    instalarPuenteFalso({ descargar_texto: () => m3u("http://p/live/1.ts") });
    expect(await cargarCanales({ tipo: "m3u_url", url: "http://s/l.m3u" })).toHaveLength(1);
  });

  it.each([
    ["vacía", ""],
    [
      "con logos nulos, grupos repetidos y texto no ASCII",
      m3u("http://s/live/1.ts", "http://s/live/2.ts") +
        '\n#EXTINF:-1 tvg-logo="x" group-title="Кино, HD",Канал\nhttp://s/live/ü.ts',
    ],
  ])("empaquetar y desempaquetar, lista %s", (_, texto) => {
    const analizada = analizarLista(texto);
    expect(desempaquetarLista(empaquetarLista(analizada))).toEqual(analizada);
  });
});
