import { sustituirPuente } from "../plataforma/puente";
import { instalarPuenteFalso, type PuenteFalso } from "../plataforma/puente-falso";
import { cargarEstadoListas } from "./estado-listas";
import { empezarLecturaTemprana, tomarLecturaTemprana } from "./lectura-temprana";

const AJUSTES = "lumo-player-store.json";
const CANALES = "lumo-player-canales.json";

const canal = (n: number) => ({
  id: `c${n}`,
  nombre: `C${n}`,
  logo: null,
  grupo: "G",
  url: `http://s/live/${n}.ts`,
});
const lista = (id: string, extra = {}) => ({
  id,
  nombre: id,
  origen: { tipo: "m3u_url", url: `http://s/${id}.m3u` },
  creadaEn: "2026-01-01T00:00:00.000Z",
  actualizadaEn: "2026-01-01T00:00:00.000Z",
  ...extra,
});

/** Lists "a" and "c" keep their channels in the channels store; "b" carries them inline. */
function escribirDisco(puente: PuenteFalso) {
  puente.archivos.set(AJUSTES, {
    estadoListas: {
      listaActivaId: "a",
      listas: {
        a: { lista: lista("a"), config: {} },
        b: { lista: lista("b", { canales: [canal(9)] }), config: {} },
        c: { lista: lista("c"), config: {} },
        roto: { lista: "no es una lista" },
      },
    },
  });
  puente.archivos.set(CANALES, {
    a: [canal(1), canal(2), { nombre: "sin dirección" }],
    c: [canal(3), { ...canal(4), url: "http://s/movie/u/p/4.mp4" }],
    huerfana: [canal(5)],
  });
}

const lecturasDe = (puente: PuenteFalso, clave: string) =>
  puente.llamadas.filter((l) => l.nombre === "plugin:store|get" && l.args.key === clave).length;

afterEach(() => {
  tomarLecturaTemprana();
});

describe("lectura temprana de las listas", () => {
  it("da lo mismo que leer al cargar y cada clave se pide una sola vez", async () => {
    const sin = instalarPuenteFalso();
    escribirDisco(sin);
    const esperado = await cargarEstadoListas();

    const con = instalarPuenteFalso();
    escribirDisco(con);
    empezarLecturaTemprana();
    const leido = await cargarEstadoListas();

    expect(leido).toEqual(esperado);
    expect([..."abc"].map((k) => lecturasDe(con, k))).toEqual([1, 0, 1]);
    expect(lecturasDe(con, "estadoListas")).toBe(1);
    expect(lecturasDe(con, "huerfana")).toBe(0);
  });

  it("se toma una sola vez: la carga siguiente vuelve a leer", async () => {
    const puente = instalarPuenteFalso();
    escribirDisco(puente);
    empezarLecturaTemprana();
    empezarLecturaTemprana();
    await cargarEstadoListas();
    await cargarEstadoListas();
    expect(lecturasDe(puente, "a")).toBe(2);
    expect(lecturasDe(puente, "estadoListas")).toBe(2);
  });

  it.each([
    ["con lectura temprana", true],
    ["sin lectura temprana", false],
  ])("un fallo al leer los canales hace fallar la carga (%s)", async (_, temprana) => {
    const puente = instalarPuenteFalso();
    escribirDisco(puente);
    sustituirPuente(async (nombre, args = {}) => {
      if (nombre === "plugin:store|get" && args.key === "c")
        throw "No se ha podido leer el almacén.";
      return puente.invocar(nombre, args);
    });
    if (temprana) empezarLecturaTemprana();
    await expect(cargarEstadoListas()).rejects.toBe("No se ha podido leer el almacén.");
  });

  it("sin estado guardado no abre el almacén de canales", async () => {
    const puente = instalarPuenteFalso();
    empezarLecturaTemprana();
    expect((await cargarEstadoListas()).estado).toEqual({ listaActivaId: null, listas: {} });
    const abiertos = puente.llamadas.filter((l) => l.nombre === "plugin:store|load");
    expect(abiertos.map((l) => l.args.path)).toEqual([AJUSTES]);
  });
});
