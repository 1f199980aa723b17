import { instalarPuenteFalso, type PuenteFalso } from "../plataforma/puente-falso";
import { claveHistorial, guardarPosicion, posicionGuardada } from "./historial";

const datos = { titulo: "Película", poster: null, url: "http://p/movie/u/c/1.mp4" };
const CIEN_MINUTOS = 6000;

let puente: PuenteFalso;
beforeEach(() => {
  puente = instalarPuenteFalso();
});

const historial = () =>
  puente.archivos.get("lumo-player-store.json")?.historialReproduccionV2 as
    Record<string, unknown> | undefined;

describe("historial de reproducción", () => {
  it.each([
    ["10 s vistos: sin entrada", 10, CIEN_MINUTOS, 0],
    ["40 s antes del final: se guarda", CIEN_MINUTOS - 40, CIEN_MINUTOS, CIEN_MINUTOS - 40],
    ["20 s antes del final: terminado", CIEN_MINUTOS - 20, CIEN_MINUTOS, 0],
    ["sin duración finita nunca termina", 5000, Infinity, 5000],
    ["duración nula", 5000, null, 5000],
  ])("%s", async (_, segundos, duracion, esperado) => {
    await guardarPosicion("vod-1", 600, CIEN_MINUTOS, datos);
    await guardarPosicion("vod-1", segundos, duracion, datos);
    expect(await posicionGuardada("vod-1", datos.url)).toBe(esperado);
  });

  it("la entrada lleva sus datos, y el tipo sale del id", async () => {
    await guardarPosicion("episodio-7", 100.5, Number.NaN, { ...datos, poster: "p.jpg" });
    await guardarPosicion("diferido-abc-1700000000000", 100, 3600, datos);
    const h = historial()!;
    expect(h["episodio-7@http://p/u"]).toMatchObject({
      id: "episodio-7",
      tipo: "episodio",
      titulo: "Película",
      poster: "p.jpg",
      url: datos.url,
      segundos: 100.5,
      duracion: null,
    });
    expect(h["diferido-abc-1700000000000"]).toMatchObject({ tipo: "pelicula", duracion: 3600 });
    expect(typeof (h["episodio-7@http://p/u"] as { actualizadoEn: unknown }).actualizadoEn).toBe(
      "number",
    );
  });

  it("un almacén que falla no rompe nada", async () => {
    puente.comandos.set("plugin:store|get", () => Promise.reject("roto"));
    await expect(guardarPosicion("vod-1", 100, 200, datos)).resolves.toBeUndefined();
    expect(await posicionGuardada("vod-1", datos.url)).toBe(0);
  });

  it("un historial guardado con otra forma cuenta como vacío", async () => {
    puente.archivos.set("lumo-player-store.json", { historialReproduccionV2: ["raro"] });
    expect(await posicionGuardada("vod-1", datos.url)).toBe(0);
    await guardarPosicion("vod-1", 100, 200, datos);
    expect(Object.keys(historial()!)).toEqual(["vod-1@http://p/u"]);
  });
});

describe("historial por cuenta del panel", () => {
  const A = "http://a.tv:8080/movie/u/clave/123.mp4";
  const B = "http://b.tv/movie/u/clave/123.mkv";
  const deA = { ...datos, url: A };
  const deB = { ...datos, url: B };
  const antigua = (url?: string) =>
    puente.archivos.set("lumo-player-store.json", {
      historialReproduccionV2: { "vod-123": { id: "vod-123", segundos: 900, url } },
    });
  const posiciones = async () => [
    await posicionGuardada("vod-123", A),
    await posicionGuardada("vod-123", B),
  ];

  it.each<[string, string, string]>([
    ["vod-123", A, "vod-123@http://a.tv:8080/u"],
    ["episodio-9", "https://p.tv/x/series/us%20er/c/9.mkv", "episodio-9@https://p.tv/x/us%20er"],
    ["vod-123", "http://a.tv:8080/movie/u/otra-clave/123.mp4", "vod-123@http://a.tv:8080/u"],
    ["vod-123", "magnet:?xt=1", "vod-123"],
    ["diferido-abc-1", A, "diferido-abc-1"],
    [
      "alldebrid-http://x/movie/u/c/1.mp4",
      "http://x/movie/u/c/1.mp4",
      "alldebrid-http://x/movie/u/c/1.mp4",
    ],
  ])("%s en %s se guarda como %s", (id, url, clave) => {
    expect(claveHistorial(id, url)).toBe(clave);
  });

  it("la película 123 de dos paneles tiene dos posiciones", async () => {
    await guardarPosicion("vod-123", 600, CIEN_MINUTOS, deA);
    expect(await posiciones()).toEqual([600, 0]);
    await guardarPosicion("vod-123", 1200, CIEN_MINUTOS, deB);
    expect(await posiciones()).toEqual([600, 1200]);
  });

  it.each<[string, string | undefined, number[]]>([
    ["de la cuenta A", A, [900, 0]],
    ["de A con otra contraseña", "http://a.tv:8080/movie/u/nueva/123.mp4", [900, 0]],
    ["sin dirección: no se sabe de quién es", undefined, [900, 900]],
  ])("una entrada antigua %s se sigue reanudando", async (_, url, esperado) => {
    antigua(url);
    expect(await posiciones()).toEqual(esperado);
  });

  it("la entrada antigua pasa a la clave nueva y no vuelve al terminar; la de otra cuenta no se toca", async () => {
    antigua(A);
    await guardarPosicion("vod-123", 300, CIEN_MINUTOS, deB);
    expect(Object.keys(historial()!)).toEqual(["vod-123", "vod-123@http://b.tv/u"]);
    await guardarPosicion("vod-123", 1000, CIEN_MINUTOS, deA);
    expect(Object.keys(historial()!).sort()).toEqual([
      "vod-123@http://a.tv:8080/u",
      "vod-123@http://b.tv/u",
    ]);
    expect(await posiciones()).toEqual([1000, 300]);
    await guardarPosicion("vod-123", CIEN_MINUTOS - 5, CIEN_MINUTOS, deA);
    expect(await posiciones()).toEqual([0, 300]);
  });

  it("terminar una película con solo la entrada antigua la quita", async () => {
    antigua(A);
    await guardarPosicion("vod-123", CIEN_MINUTOS - 5, CIEN_MINUTOS, deA);
    expect(historial()).toEqual({});
  });
});
