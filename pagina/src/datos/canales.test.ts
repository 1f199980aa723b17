import { instalarPuenteFalso } from "../plataforma/puente-falso";
import { cargarCanales } from "./canales";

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
