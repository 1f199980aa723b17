import { sustituirPuente } from "../plataforma/puente";
import { instalarPuenteFalso, type PuenteFalso } from "../plataforma/puente-falso";
import { GuardadorListas, cargarEstadoListas } from "./estado-listas";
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

/**
 * The host's hand-over of the channels store's values, as it works: `get` answers with a
 * path, the value is read once from that path, and only the 16 newest hand-overs not yet
 * read are kept (an older one's read fails as a network error does).
 */
function entregasComoElAnfitrion(puente: PuenteFalso) {
  const entregas = new Map<string, unknown>();
  let n = 0;
  let ridCanales: unknown;
  sustituirPuente(async (nombre, args = {}) => {
    const r = await puente.invocar(nombre, args);
    if (nombre === "plugin:store|load" && args.path === CANALES) ridCanales = r;
    if (nombre !== "plugin:store|get" || args.rid !== ridCanales || !args.entrega) return r;
    const [valor, existe] = r as [unknown, boolean];
    if (!existe) return r;
    const ruta = `/__almacen/${n++}`;
    entregas.set(ruta, valor);
    if (entregas.size > 16) entregas.delete(entregas.keys().next().value!);
    return [null, true, ruta];
  });
  vi.stubGlobal(
    "fetch",
    vi.fn(async (ruta: string) => {
      await new Promise((r) => setTimeout(r, 1));
      if (!entregas.has(ruta)) throw new TypeError("Load failed");
      const valor = entregas.get(ruta);
      entregas.delete(ruta);
      return new Response(JSON.stringify(valor), { status: 200 });
    }),
  );
}

afterEach(() => {
  tomarLecturaTemprana();
  vi.unstubAllGlobals();
  sustituirPuente(null);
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
  ])(
    "un fallo al leer los canales de una lista la deja vacía y en el archivo; las demás se leen (%s)",
    async (_, temprana) => {
      const puente = instalarPuenteFalso();
      escribirDisco(puente);
      const guardadoC = structuredClone(puente.archivos.get(CANALES)!.c);
      sustituirPuente(async (nombre, args = {}) => {
        if (nombre === "plugin:store|get" && args.key === "c")
          throw "No se ha podido leer el almacén.";
        return puente.invocar(nombre, args);
      });
      if (temprana) empezarLecturaTemprana();
      const { estado, guardados, intactos, canalesIlegibles } = await cargarEstadoListas();
      expect(estado.listas.c.lista.canales).toEqual([]);
      expect(estado.listas.a.lista.canales.map((c) => c.id)).toEqual(["c1", "c2"]);
      expect(canalesIlegibles).toEqual(["c"]);
      // A save of the state as read, and one after a change of the list's settings, leave
      // the stored channels of "c" as they were.
      const guardador = new GuardadorListas(guardados, intactos);
      await guardador.guardar(estado);
      const c = estado.listas.c;
      await guardador.guardar({
        ...estado,
        listas: { ...estado.listas, c: { ...c, config: { ...c.config, favoritos: ["x"] } } },
      });
      expect(puente.archivos.get(CANALES)!.c).toEqual(guardadoC);
    },
  );

  it.each([
    ["con lectura temprana", true],
    ["sin lectura temprana", false],
  ])(
    "20 listas grandes se leen todas aunque el anfitrión guarde solo 16 entregas (%s)",
    async (_, temprana) => {
      const puente = instalarPuenteFalso();
      const ids = Array.from({ length: 20 }, (_, i) => `l${i}`);
      puente.archivos.set(AJUSTES, {
        estadoListas: {
          listaActivaId: "l0",
          listas: Object.fromEntries(ids.map((id) => [id, { lista: lista(id), config: {} }])),
        },
      });
      puente.archivos.set(
        CANALES,
        Object.fromEntries(ids.map((id, i) => [id, [canal(2 * i), canal(2 * i + 1)]])),
      );
      entregasComoElAnfitrion(puente);
      if (temprana) empezarLecturaTemprana();
      const { estado, canalesIlegibles } = await cargarEstadoListas();
      expect(ids.map((id) => estado.listas[id].lista.canales.length)).toEqual(ids.map(() => 2));
      expect(canalesIlegibles).toEqual([]);
    },
  );

  it.each([
    ["con lectura temprana", true],
    ["sin lectura temprana", false],
  ])(
    "devuelve los arreglos de canales que leyó, ya sin películas ni series (%s)",
    async (_, temprana) => {
      escribirDisco(instalarPuenteFalso());
      if (temprana) empezarLecturaTemprana();
      const { estado, directos } = await cargarEstadoListas();
      const leidos = ["a", "b", "c"].map((id) => estado.listas[id].lista.canales);
      expect(directos).toHaveLength(3);
      for (const canales of leidos) expect(directos).toContain(canales);
      expect(leidos.map((cs) => cs.map((c) => c.id))).toEqual([["c1", "c2"], ["c9"], ["c3"]]);
    },
  );

  it("sin estado guardado no abre el almacén de canales", async () => {
    const puente = instalarPuenteFalso();
    empezarLecturaTemprana();
    expect((await cargarEstadoListas()).estado).toEqual({ listaActivaId: null, listas: {} });
    const abiertos = puente.llamadas.filter((l) => l.nombre === "plugin:store|load");
    expect(abiertos.map((l) => l.args.path)).toEqual([AJUSTES]);
  });
});
