import { instalarPuenteFalso, type PuenteFalso } from "../plataforma/puente-falso";
import { guardarPosicion, posicionGuardada } from "./historial";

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
    expect(await posicionGuardada("vod-1")).toBe(esperado);
  });

  it("la entrada lleva sus datos, y el tipo sale del id", async () => {
    await guardarPosicion("episodio-7", 100.5, Number.NaN, { ...datos, poster: "p.jpg" });
    await guardarPosicion("diferido-abc-1700000000000", 100, 3600, datos);
    const h = historial()!;
    expect(h["episodio-7"]).toMatchObject({
      id: "episodio-7",
      tipo: "episodio",
      titulo: "Película",
      poster: "p.jpg",
      url: datos.url,
      segundos: 100.5,
      duracion: null,
    });
    expect(h["diferido-abc-1700000000000"]).toMatchObject({ tipo: "pelicula", duracion: 3600 });
    expect(typeof (h["episodio-7"] as { actualizadoEn: unknown }).actualizadoEn).toBe("number");
  });

  it("un almacén que falla no rompe nada", async () => {
    puente.comandos.set("plugin:store|get", () => Promise.reject("roto"));
    await expect(guardarPosicion("vod-1", 100, 200, datos)).resolves.toBeUndefined();
    expect(await posicionGuardada("vod-1")).toBe(0);
  });

  it("un historial guardado con otra forma cuenta como vacío", async () => {
    puente.archivos.set("lumo-player-store.json", { historialReproduccionV2: ["raro"] });
    expect(await posicionGuardada("vod-1")).toBe(0);
    await guardarPosicion("vod-1", 100, 200, datos);
    expect(Object.keys(historial()!)).toEqual(["vod-1"]);
  });
});
