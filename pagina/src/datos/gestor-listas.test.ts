import { sustituirPuente } from "../plataforma/puente";
import { instalarPuenteFalso, type PuenteFalso } from "../plataforma/puente-falso";
import {
  FORMATO_COLUMNAS,
  MINIMO_COLUMNAS,
  formaGuardadaCanales,
  leerCanalesGuardados,
} from "./canales-guardados";
import { alternarFavorito } from "./configuracion";
import { leerEvento, olvidarEventos } from "./diagnostico";
import {
  GestorListas,
  actualizarAhora,
  type DialogosBorrado,
  type ServiciosPanel,
} from "./gestor-listas";
import { listaDesdePanel } from "./listas";
import { idDeCanal } from "./m3u";
import { configPorDefecto, type Canal, type Lista } from "./tipos";

const AJUSTES = "lumo-player-store.json";
const CANALES = "lumo-player-canales.json";
const AHORA = new Date("2026-01-31T12:00:00.000Z");

const canal = (n: number): Canal => ({
  id: `c${n}`,
  nombre: `C${n}`,
  logo: null,
  grupo: "G",
  url: `http://s/live/${n}.ts`,
});
const m3u = (...ns: number[]) =>
  ns.map((n) => `#EXTINF:-1 group-title="G",C${n}\nhttp://s/live/${n}.ts`).join("\n");

function lista(id: string, extra: Partial<Lista> = {}): Lista {
  return {
    id,
    nombre: `Lista ${id}`,
    origen: { tipo: "m3u_url", url: `http://s/${id}.m3u` },
    canales: [canal(1), canal(2)],
    creadaEn: "2026-01-01T00:00:00.000Z",
    actualizadaEn: AHORA.toISOString(),
    ...extra,
  };
}

/** Writes a lists state to the fake "disk" in the stored layout. */
function guardarEnDisco(puente: PuenteFalso, listas: Lista[], activa: string | null, config = {}) {
  const entradas: Record<string, unknown> = {};
  const canales: Record<string, unknown> = {};
  for (const { canales: cs, ...l } of listas) {
    entradas[l.id] = { lista: l, config };
    canales[l.id] = cs;
  }
  puente.archivos.set(AJUSTES, { estadoListas: { listaActivaId: activa, listas: entradas } });
  puente.archivos.set(CANALES, canales);
}

interface PanelFalso {
  llamadas: unknown[][];
  respuestaGuardar: () => Promise<unknown>;
  pin: boolean;
  esperaPin: Promise<unknown>;
  errorBorrar: unknown;
  servicios: ServiciosPanel;
}

function panelFalso(): PanelFalso {
  const llamadas: unknown[][] = [];
  const p: PanelFalso = {
    llamadas,
    respuestaGuardar: (): Promise<unknown> => Promise.resolve("panel-1"),
    pin: false,
    esperaPin: Promise.resolve(),
    errorBorrar: null,
    servicios: {
      guardarLista: (d) => (llamadas.push(["guardar", d]), p.respuestaGuardar()),
      hayPinBorrado: async () => {
        llamadas.push(["hayPin"]);
        await p.esperaPin;
        return p.pin;
      },
      eliminarLista: async (id, pin) => {
        llamadas.push(["eliminar", id, pin]);
        if (p.errorBorrar) throw p.errorBorrar;
      },
    },
  };
  return p;
}

function dialogosFalsos(respuestas: { pin?: string | null; confirmar?: boolean } = {}) {
  const vistos: string[] = [];
  const d: DialogosBorrado = {
    pedirTexto: (m) => (vistos.push(m), respuestas.pin ?? null),
    avisar: (m) => void vistos.push(m),
    confirmar: (m) => (vistos.push(m), respuestas.confirmar ?? false),
  };
  return { d, vistos };
}

let puente: PuenteFalso;
let panel: ReturnType<typeof panelFalso>;

function crear(dialogos = dialogosFalsos().d, ahora = AHORA) {
  return new GestorListas({ servicios: panel.servicios, dialogos, ahora: () => ahora });
}

function guardado(): { listaActivaId: string | null; listas: Record<string, { lista: Lista }> } {
  return puente.archivos.get(AJUSTES)?.estadoListas as never;
}

beforeEach(() => {
  puente = instalarPuenteFalso({ descargar_texto: () => m3u(1, 3) });
  panel = panelFalso();
  olvidarEventos();
});

describe("carga y guardado", () => {
  it("primer arranque sin archivos: sin listas y escribe el estado vacío", async () => {
    const g = crear();
    expect(g.obtenerInstantanea().cargando).toBe(true);
    await g.iniciar();
    expect(g.obtenerInstantanea()).toMatchObject({
      cargando: false,
      listas: [],
      listaActiva: null,
    });
    await g.vaciarGuardado();
    expect(guardado()).toEqual({ listaActivaId: null, listas: {} });
    expect(puente.archivos.has(CANALES)).toBe(false);
  });

  it("formato antiguo con canales dentro: se cargan y se pasan al almacén de canales", async () => {
    puente.archivos.set(AJUSTES, {
      estadoListas: {
        listaActivaId: "a",
        listas: { a: { lista: lista("a", { panelId: "p" }), config: {} } },
      },
    });
    const g = crear();
    await g.iniciar();
    expect(g.obtenerInstantanea().listaActiva?.canales).toEqual([canal(1), canal(2)]);
    await g.vaciarGuardado();
    expect(puente.archivos.get(CANALES)).toEqual({ a: [canal(1), canal(2)] });
    expect(guardado().listas.a.lista).not.toHaveProperty("canales");
  });

  it("descarta películas guardadas y reescribe la lista limpia", async () => {
    const l = lista("a", {
      panelId: "p",
      canales: [canal(1), { ...canal(9), url: "http://s/movie/9.mp4" }],
    });
    guardarEnDisco(puente, [l], "a");
    const g = crear();
    await g.iniciar();
    expect(g.obtenerInstantanea().listaActiva?.canales).toEqual([canal(1)]);
    await g.vaciarGuardado();
    expect(puente.archivos.get(CANALES)).toEqual({ a: [canal(1)] });
  });

  it("cambiar solo un favorito no toca el archivo de canales", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" })], "a");
    const g = crear();
    await g.iniciar();
    await g.vaciarGuardado();
    const antes = puente.archivos.get(CANALES);
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c1"));
    await g.vaciarGuardado();
    expect(puente.archivos.get(CANALES)).toBe(antes);
    expect(
      (guardado().listas.a as unknown as { config: { favoritos: string[] } }).config.favoritos,
    ).toEqual(["c1"]);
  });

  it("configuración sin misCategorias ni recientes; lista activa inexistente", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" })], "otra", { favoritos: ["c2"] });
    const g = crear();
    await g.iniciar();
    const s = g.obtenerInstantanea();
    expect(s.listaActiva).toBeNull();
    expect(s.configActiva).toEqual(configPorDefecto());
    expect(s.listas[0].config).toEqual({ ...configPorDefecto(), favoritos: ["c2"] });
  });

  it("eliminar una lista borra su clave del almacén de canales al guardar", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: undefined }), lista("b")], "a");
    const g = crear();
    await g.iniciar();
    await g.eliminarLista("a");
    await g.vaciarGuardado();
    expect(Object.keys(puente.archivos.get(CANALES)!)).toEqual(["b"]);
    expect(g.obtenerInstantanea().listaActiva?.id).toBe("b");
  });

  it("los cambios seguidos se escriben una vez, 300 ms después del último", async () => {
    vi.useFakeTimers();
    try {
      guardarEnDisco(puente, [lista("a", { panelId: "p" })], "a");
      const g = crear();
      await g.iniciar();
      await vi.advanceTimersByTimeAsync(300);
      await g.vaciarGuardado();
      const guardadosAjustes = () =>
        puente.llamadas.filter((l) => l.nombre === "plugin:store|save").length;
      const inicio = guardadosAjustes();
      g.actualizarConfigActiva((c) => alternarFavorito(c, "c1"));
      await vi.advanceTimersByTimeAsync(200);
      g.actualizarConfigActiva((c) => alternarFavorito(c, "c2"));
      await vi.advanceTimersByTimeAsync(299);
      expect(guardadosAjustes()).toBe(inicio);
      await vi.advanceTimersByTimeAsync(1);
      await g.vaciarGuardado();
      expect(guardadosAjustes()).toBe(inicio + 1);
      expect(JSON.stringify(guardado())).toContain('"favoritos":["c1","c2"]');
    } finally {
      vi.useRealTimers();
    }
  });

  it("si el almacén no se puede leer no se guarda nada encima", async () => {
    puente.comandos.set("plugin:store|get", () => Promise.reject("disco roto"));
    const g = crear();
    await g.iniciar();
    expect(g.obtenerInstantanea()).toMatchObject({
      cargando: false,
      errorCarga:
        "No se han podido leer tus listas guardadas. Para no borrarlas, no se guardará ningún cambio hasta que se puedan leer.",
    });
    g.anadirLista(lista("n"));
    await g.vaciarGuardado();
    expect(puente.llamadas.some((l) => l.nombre === "plugin:store|set")).toBe(false);
  });

  it("si no se pueden leer los canales de una lista se dice cuál, y lo demás se carga y se guarda", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" }), lista("b", { panelId: "q" })], "a");
    sustituirPuente((nombre, args = {}) =>
      nombre === "plugin:store|get" && args.key === "b"
        ? Promise.reject("No se ha podido leer el almacén.")
        : puente.invocar(nombre, args),
    );
    const g = crear();
    await g.iniciar();
    expect(g.obtenerInstantanea()).toMatchObject({
      errorCarga:
        "No se han podido leer los canales de «Lista b»: se conservan en el archivo y se muestra vacía hasta que se actualice.",
      listaActiva: { id: "a", canales: [{ id: "c1" }, { id: "c2" }] },
    });
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c1"));
    await g.vaciarGuardado();
    expect(JSON.stringify(guardado())).toContain('"favoritos":["c1"]');
    expect(puente.archivos.get(CANALES)!.b).toEqual([canal(1), canal(2)]);
  });

  it("un guardado que falla se reintenta con el siguiente cambio", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" })], "a");
    const g = crear();
    await g.iniciar();
    await g.vaciarGuardado();
    const nuevo = [canal(7)];
    puente.comandos.set("plugin:store|save", () => Promise.reject("sin espacio"));
    g.editarListaActiva({ ...lista("a", { panelId: "p" }), canales: nuevo });
    await g.vaciarGuardado();
    puente.comandos.delete("plugin:store|save");
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c7"));
    await g.vaciarGuardado();
    expect(puente.archivos.get(CANALES)).toEqual({ a: nuevo });
  });

  it("un guardado que no cabe en el archivo se dice, lo guardado se conserva y se guarda al borrar una lista", async () => {
    const muchos = (desde: number) => Array.from({ length: 30 }, (_, i) => canal(desde + i));
    guardarEnDisco(
      puente,
      [lista("a", { panelId: undefined, canales: muchos(100) }), lista("b", { panelId: "q" })],
      "a",
    );
    // The host refuses a save that would make the file larger than what a start reads.
    const LIMITE = 4000;
    sustituirPuente(async (nombre, args = {}) => {
      if (nombre === "plugin:store|save") {
        const entradas = await puente.invocar("plugin:store|entries", args);
        const bytes = JSON.stringify(Object.fromEntries(entradas as [string, unknown][])).length;
        if (bytes > LIMITE)
          throw "No se ha podido guardar: los datos ocuparían 135 MB y caben 134 MB como mucho";
      }
      return puente.invocar(nombre, args);
    });
    const g = crear();
    await g.iniciar();
    await g.vaciarGuardado();
    const antes = { ajustes: structuredClone(puente.archivos.get(AJUSTES)) };
    const canalesAntes = structuredClone(puente.archivos.get(CANALES));
    g.anadirLista(lista("n", { panelId: "r", canales: muchos(200) }));
    await g.vaciarGuardado();
    expect(g.obtenerInstantanea()).toMatchObject({
      errorGuardado:
        "No se ha podido guardar: los datos ocuparían 135 MB y caben 134 MB como mucho. Lo guardado antes se conserva; los cambios de ahora se perderán al salir si no borras alguna lista grande.",
      listaActiva: { id: "n" },
    });
    // Neither file changed: the stored state never names a list whose channels are not saved.
    expect(puente.archivos.get(CANALES)).toEqual(canalesAntes);
    expect(puente.archivos.get(AJUSTES)).toEqual(antes.ajustes);
    expect(await g.eliminarLista("a")).toBe(true);
    await g.vaciarGuardado();
    expect(g.obtenerInstantanea().errorGuardado).toBeNull();
    expect(Object.keys(puente.archivos.get(CANALES)!)).toEqual(["b", "n"]);
    expect(Object.keys(guardado().listas)).toEqual(["b", "n"]);
  });

  it("un guardado que falla se dice con el motivo del anfitrión hasta que uno sale bien", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" })], "a");
    const g = crear();
    await g.iniciar();
    await g.vaciarGuardado();
    expect(g.obtenerInstantanea().errorGuardado).toBeNull();
    const antes = structuredClone(puente.archivos.get(AJUSTES));
    puente.comandos.set("plugin:store|save", () =>
      Promise.reject("No se ha podido guardar: la carpeta de datos es de solo lectura"),
    );
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c1"));
    await g.vaciarGuardado();
    expect(g.obtenerInstantanea()).toMatchObject({
      errorGuardado:
        "No se ha podido guardar: la carpeta de datos es de solo lectura. Tus cambios siguen aquí y se volverán a guardar con el próximo cambio.",
      configActiva: { favoritos: ["c1"] },
    });
    expect(puente.archivos.get(AJUSTES)).toEqual(antes);
    // A failure without a message of its own still says what failed.
    puente.comandos.set("plugin:store|save", () => Promise.reject(new Error("")));
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c2"));
    await g.vaciarGuardado();
    expect(g.obtenerInstantanea().errorGuardado).toMatch(/^No se han podido guardar tus listas\. /);
    puente.comandos.delete("plugin:store|save");
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c2"));
    await g.vaciarGuardado();
    expect(g.obtenerInstantanea().errorGuardado).toBeNull();
    expect(guardado().listas.a).toMatchObject({ config: { favoritos: ["c1"] } });
  });
});

describe("archivos guardados con otra forma", () => {
  const xtream = { servidor: "http://p", usuario: "u" };
  const sinLogo = { id: "c1", nombre: "C1", grupo: "G", url: "http://s/live/1.ts" };
  const rota = { nombre: "Sin dirección", grupo: "G" };
  const pelicula = { ...canal(9), url: "http://s/movie/9.mp4" };

  /** Loads `listas` (the stored entries) and `canales` (the channels store), then saves. */
  async function cargarYGuardar(listas: unknown, canales: Record<string, unknown> = {}) {
    puente.archivos.set(AJUSTES, { estadoListas: { listaActivaId: "a", listas } });
    puente.archivos.set(CANALES, canales);
    const g = crear();
    await g.iniciar();
    await g.esperarSubidas();
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c1"));
    await g.vaciarGuardado();
    return g.obtenerInstantanea();
  }

  const entrada = (l: Record<string, unknown>, config: unknown = {}) => ({
    lista: { ...lista("a", { panelId: "p" }), canales: undefined, ...l },
    config,
  });

  it.each<[string, Record<string, unknown>, unknown[], Partial<Lista>, Canal[]]>([
    [
      "credenciales Xtream sin contraseña",
      { origen: { tipo: "xtream", credenciales: xtream } },
      [canal(1)],
      { origen: { tipo: "xtream", credenciales: { ...xtream, contrasena: "" } } },
      [canal(1)],
    ],
    ["canal sin logo", {}, [sinLogo, canal(2)], {}, [canal(1), canal(2)]],
    [
      "canal sin id, nombre ni grupo",
      {},
      [{ url: "http://s/live/5.ts" }],
      {},
      [
        {
          id: idDeCanal("http://s/live/5.ts"),
          nombre: "Canal sin nombre",
          logo: null,
          grupo: "Sin categoría",
          url: "http://s/live/5.ts",
        },
      ],
    ],
    [
      "lista sin nombre ni fechas",
      { nombre: null, creadaEn: undefined },
      [canal(1)],
      { nombre: "", creadaEn: "" },
      [canal(1)],
    ],
  ])(
    "%s: se completa, se ve y sigue en el archivo",
    async (_, cambios, guardados, lista, vistos) => {
      const s = await cargarYGuardar({ a: entrada(cambios) }, { a: guardados });
      expect(s.listaActiva).toMatchObject({ ...lista, canales: vistos });
      expect(Object.keys(guardado().listas)).toEqual(["a"]);
      expect((puente.archivos.get(CANALES) as Record<string, unknown[]>).a).toHaveLength(
        guardados.length,
      );
    },
  );

  it("las listas que no se pueden leer se cuentan para avisar", async () => {
    guardarEnDisco(puente, [lista("a")], "a");
    const e = guardado() as unknown as { listas: Record<string, unknown> };
    e.listas.rota = { lista: { id: 5 } };
    e.listas.otra = "texto";
    const g = crear();
    await g.iniciar();
    expect(g.obtenerInstantanea()).toMatchObject({
      listasIlegibles: 2,
      listas: [{ lista: { id: "a" } }],
    });
  });

  it("lo que no se entiende no se ve y se queda tal cual en el archivo", async () => {
    const desconocida = entrada({ id: "z", origen: { tipo: "stalker", mac: "00:1A" } }, { x: 1 });
    const s = await cargarYGuardar(
      { a: entrada({}), z: desconocida, roto: "no es una entrada" },
      { a: [rota, canal(1), pelicula], z: [canal(3)] },
    );
    expect(s.listas.map((e) => e.lista.id)).toEqual(["a"]);
    expect(s.listaActiva?.canales).toEqual([canal(1)]);
    // The film is dropped by the rules; the channel without address stays in the file.
    expect(puente.archivos.get(CANALES)).toEqual({ a: [canal(1), rota], z: [canal(3)] });
    expect(guardado().listas).toMatchObject({ z: desconocida, roto: "no es una entrada" });
  });

  it.each<[string, Record<string, unknown>, (e: Record<string, unknown>) => unknown]>([
    [
      "miembros junto a lista y config",
      { listaActivaId: "a", listas: { a: { ...entrada({}), nota: "x", orden: [3] } } },
      (e) => (e.listas as Record<string, unknown>).a,
    ],
    [
      "miembros junto a listas",
      { listaActivaId: "a", listas: { a: entrada({}) }, version: 7, perfiles: { p: 1 } },
      (e) => e,
    ],
  ])("%s: siguen en el archivo tras guardar un cambio", async (_, estado, donde) => {
    puente.archivos.set(AJUSTES, { estadoListas: estado });
    const antes = structuredClone(estado);
    const g = crear();
    await g.iniciar();
    g.actualizarConfigActiva((c) => alternarFavorito(c, "c1"));
    await g.vaciarGuardado();
    const despues = guardado() as unknown as Record<string, unknown>;
    expect(JSON.stringify(despues)).toContain('"favoritos":["c1"]');
    const otros = Object.entries(donde(antes) as Record<string, unknown>).filter(
      ([k]) => !["lista", "config", "listas"].includes(k),
    );
    expect(otros.length).toBeGreaterThan(0);
    expect(donde(despues)).toMatchObject(Object.fromEntries(otros));
  });

  it.each<[string, unknown, unknown]>([
    ["un estado sin listas", { version: 9, colecciones: { x: [1] } }, undefined],
    ["un estado que no es un objeto", "texto", "texto"],
    ["listas de otro tipo", { listas: 5, version: 2 }, { listas: 5, version: 2 }],
  ])(
    "%s no se pisa con uno vacío; al añadir una lista se conserva",
    async (_, estado, apartado) => {
      puente.archivos.set(AJUSTES, { estadoListas: estado });
      const g = crear();
      await g.iniciar();
      expect(g.obtenerInstantanea()).toMatchObject({ listas: [], listasIlegibles: 1 });
      await g.vaciarGuardado();
      expect(puente.archivos.get(AJUSTES)).toEqual({ estadoListas: estado });
      g.anadirLista(lista("n", { panelId: "p" }));
      await g.vaciarGuardado();
      const ajustes = puente.archivos.get(AJUSTES)!;
      expect(ajustes.estadoListasIlegible).toEqual(apartado);
      expect(ajustes.estadoListas).toMatchObject({ listaActivaId: "n", listas: { n: {} } });
      if (apartado === undefined) expect(ajustes.estadoListas).toMatchObject(estado as object);
    },
  );

  const primera = entrada({}, { favoritos: ["c1"] });
  const segunda = entrada({ nombre: "Copia" }, { favoritos: ["c2"], nota: "segunda" });
  // The entry stored under the list's id is the one read, else the first; the other is kept.
  it.each<[string, unknown, string, unknown]>([
    ["con otra clave", { a: primera, b: segunda }, "Lista a", segunda],
    ["bajo la clave del id", { b: primera, a: segunda }, "Copia", primera],
    ["en un array", [primera, segunda], "Lista a", segunda],
  ])(
    "dos entradas con el mismo id (%s): la que no se lee sigue en el archivo",
    async (_, listas, leida, aparte) => {
      const s = await cargarYGuardar(listas, { a: [canal(1), canal(2)] });
      expect(s).toMatchObject({ listasIlegibles: 1, listas: [{ lista: { nombre: leida } }] });
      const guardadas = Object.values(guardado().listas);
      expect(guardadas).toHaveLength(2);
      expect(guardadas).toContainEqual(aparte);
      // The next start reads the same one and keeps the other, under the same keys.
      const claves = Object.keys(guardado().listas);
      const s2 = await cargarYGuardar(guardado().listas, { a: [canal(1), canal(2)] });
      expect(s2.listas[0].lista.nombre).toBe(leida);
      expect(Object.keys(guardado().listas)).toEqual(claves);
      expect(Object.values(guardado().listas)).toContainEqual(aparte);
    },
  );

  it("una descarga nueva reemplaza también los canales que no se entendían", async () => {
    const config = { refrescoAutomatico: "manual" };
    const s = await cargarYGuardar({ a: entrada({}, config) }, { a: [rota, canal(2)] });
    expect(s.listaActiva?.canales).toEqual([canal(2)]);
    expect(puente.archivos.get(CANALES)).toEqual({ a: [rota, canal(2)] });
    const g = crear();
    await g.iniciar();
    puente.comandos.set("descargar_texto", () => m3u(2, 3));
    expect(await g.refrescarListaActiva()).toBe(true);
    await g.vaciarGuardado();
    const nuevos = (puente.archivos.get(CANALES) as Record<string, Canal[]>).a;
    expect(nuevos.map((c) => c.url)).toEqual(["http://s/live/2.ts", "http://s/live/3.ts"]);
  });

  const muchos = Array.from({ length: MINIMO_COLUMNAS }, (_, i) => canal(i + 1));
  const manual = { refrescoAutomatico: "manual" };

  it("una lista grande guardada en columnas se lee; lo que no se entiende sigue en el archivo", async () => {
    const guardados = [...muchos.slice(0, 2), rota, pelicula, ...muchos.slice(2)];
    const s = await cargarYGuardar(
      { a: entrada({}, manual) },
      { a: formaGuardadaCanales(guardados) },
    );
    expect(s.listaActiva?.canales).toEqual(muchos);
    // The film is dropped; the record without an address is written back after the channels.
    const valor = (puente.archivos.get(CANALES) as Record<string, unknown>).a;
    expect(valor).toMatchObject({ formato: FORMATO_COLUMNAS });
    expect(leerCanalesGuardados(valor)).toEqual([...muchos, rota]);
  });

  it("un valor en columnas que no se puede leer deja la lista vacía y sigue en el archivo", async () => {
    const danado = { ...(formaGuardadaCanales(muchos) as object), n: 1 };
    const s = await cargarYGuardar({ a: entrada({}, manual) }, { a: danado });
    expect(s.listaActiva?.canales).toEqual([]);
    expect((puente.archivos.get(CANALES) as Record<string, unknown>).a).toEqual(danado);
  });

  it("ajustes con otra forma se guardan como estaban mientras no se toquen", async () => {
    const config = { refrescoAutomatico: "semanal", canalesOcultos: "c2", favoritos: [] };
    const s = await cargarYGuardar({ a: entrada({}, config) }, { a: [canal(1)] });
    expect(s.configActiva).toMatchObject({ refrescoAutomatico: "cada2Dias", canalesOcultos: [] });
    expect(guardado().listas.a).toMatchObject({
      config: { refrescoAutomatico: "semanal", canalesOcultos: "c2", favoritos: ["c1"] },
    });
  });

  it("una lista de entradas guardada como array se lee igual", async () => {
    const s = await cargarYGuardar([entrada({})], { a: [canal(1)] });
    expect(s.listaActiva?.id).toBe("a");
    expect(Object.keys(guardado().listas)).toEqual(["a"]);
  });
});

describe("operaciones", () => {
  it("añadir: configuración nueva, activa y subida al panel con su id", async () => {
    const g = crear();
    await g.iniciar();
    g.anadirLista(lista("n"));
    expect(g.obtenerInstantanea()).toMatchObject({
      listaActiva: { id: "n" },
      configActiva: configPorDefecto(),
    });
    await g.esperarSubidas();
    expect(panel.llamadas[0]).toEqual(["guardar", lista("n")]);
    expect(g.obtenerInstantanea().listaActiva?.panelId).toBe("panel-1");
    expect(leerEvento("listas")).toMatchObject({
      bien: true,
      detalle: "«Lista n» subida al panel",
    });
  });

  it("al arrancar se suben las listas sin panelId; la segunda subida lleva el id de la primera", async () => {
    guardarEnDisco(puente, [lista("a"), lista("b", { panelId: 5 })], "b");
    let soltar!: (v: unknown) => void;
    panel.respuestaGuardar = () => new Promise((r) => (soltar = r));
    const g = crear();
    await g.iniciar();
    await vi.waitFor(() => expect(panel.llamadas).toHaveLength(1));
    g.establecerListaActiva("a");
    g.editarListaActiva({ ...lista("a"), nombre: "Nueva" });
    expect(panel.llamadas).toHaveLength(1);
    soltar("id-a");
    await vi.waitFor(() => expect(panel.llamadas).toHaveLength(2));
    soltar("id-a");
    await g.esperarSubidas();
    expect(panel.llamadas.map((l) => (l[1] as Lista).panelId)).toEqual([undefined, "id-a"]);
    expect(g.obtenerInstantanea().listas.map((e) => e.lista.panelId)).toEqual(["id-a", 5]);
  });

  it("una edición hecha sobre el registro de antes de la subida conserva el id del panel", async () => {
    const g = crear();
    await g.iniciar();
    g.anadirLista(lista("n"));
    await g.esperarSubidas();
    g.editarListaActiva({ ...lista("n"), nombre: "Editada" });
    expect(g.obtenerInstantanea().listaActiva).toMatchObject({
      nombre: "Editada",
      panelId: "panel-1",
    });
  });

  it("una subida que acaba después de borrar la lista no la resucita", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" })], "a");
    let soltarPin!: () => void;
    panel.esperaPin = new Promise<void>((r) => (soltarPin = r));
    let soltar!: (v: unknown) => void;
    panel.respuestaGuardar = () => new Promise((r) => (soltar = r));
    const g = crear();
    await g.iniciar();
    const borrado = g.eliminarLista("a");
    await vi.waitFor(() => expect(panel.llamadas).toEqual([["hayPin"]]));
    g.editarListaActiva({ ...lista("a", { panelId: "p" }), nombre: "Cambiada" });
    await vi.waitFor(() => expect(panel.llamadas).toHaveLength(2));
    soltarPin();
    expect(await borrado).toBe(true);
    soltar("otro-id");
    await g.esperarSubidas();
    expect(g.obtenerInstantanea().listas).toEqual([]);
  });

  it("traer del panel una entrada sin id deja la lista sin panelId y la sube como nueva", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" })], "a");
    let soltar!: (v: unknown) => void;
    panel.respuestaGuardar = () => new Promise((r) => (soltar = r));
    const g = crear();
    await g.iniciar();
    // An upload of the old record is under way when the entry without id is brought in.
    g.editarListaActiva({ ...lista("a", { panelId: "p" }), nombre: "Antes" });
    await vi.waitFor(() => expect(panel.llamadas).toHaveLength(1));
    const desdePanel = await listaDesdePanel(
      { id: null, tipo: "m3u_url", nombre: "Del panel", datos: { url: "http://s/a.m3u" } },
      g.obtenerInstantanea().listaActiva,
      { cargarCanales: async () => [canal(1)], ahora: () => AHORA },
    );
    g.editarListaActiva(desdePanel);
    expect(g.obtenerInstantanea().listaActiva).not.toHaveProperty("panelId");
    soltar("p");
    await vi.waitFor(() => expect(panel.llamadas).toHaveLength(2));
    expect((panel.llamadas[1][1] as Lista).panelId).toBeUndefined();
    soltar("nueva");
    await g.esperarSubidas();
    expect(g.obtenerInstantanea().listaActiva?.panelId).toBe("nueva");
  });

  it.each([
    ["el panel no pide PIN: se borra allí después", false, [["eliminar", "id-n", null]]],
    ["el panel pide PIN: no se pregunta y queda allí", true, []],
  ])(
    "borrar una lista sin panelId mientras se sube: se va al momento; %s",
    async (_, pin, borradosPanel) => {
      let soltar!: (v: unknown) => void;
      panel.respuestaGuardar = () => new Promise((r) => (soltar = r));
      panel.pin = pin;
      const { d, vistos } = dialogosFalsos({ pin: "1234", confirmar: true });
      const g = crear(d);
      await g.iniciar();
      g.anadirLista(lista("n"));
      await vi.waitFor(() => expect(panel.llamadas).toHaveLength(1));
      // A second upload waits behind the first; the list is removed before it runs.
      g.editarListaActiva({ ...lista("n"), nombre: "Otra" });
      const borrado = g.eliminarLista("n");
      expect(g.obtenerInstantanea().listas).toEqual([]);
      soltar("id-n");
      expect(await borrado).toBe(true);
      expect(vistos).toEqual([]);
      expect(panel.llamadas.filter((l) => l[0] === "eliminar")).toEqual(borradosPanel);
      if (pin) expect(leerEvento("listas")).toMatchObject({ bien: false });
    },
  );

  it("un fallo de subida solo queda en el diagnóstico", async () => {
    panel.respuestaGuardar = () => Promise.reject(new Error(""));
    const g = crear();
    await g.iniciar();
    g.anadirLista(lista("n"));
    await g.esperarSubidas();
    expect(leerEvento("listas")).toMatchObject({ bien: false, detalle: "no se pudo subir" });
    expect(g.obtenerInstantanea().listaActiva?.panelId).toBeUndefined();
  });

  it("editar: poda los ajustes de canales que desaparecen; id desconocido se ignora", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" })], "a", {
      favoritos: ["c1", "c2"],
      nombresCanales: { c2: "Dos" },
    });
    const g = crear();
    await g.iniciar();
    g.editarListaActiva({
      ...lista("a", { panelId: "p" }),
      origen: { tipo: "xtream", credenciales: { servidor: "s", usuario: "u", contrasena: "c" } },
      canales: [canal(1), canal(3)],
    });
    expect(g.obtenerInstantanea().configActiva).toMatchObject({
      favoritos: ["c1"],
      nombresCanales: {},
    });
    const antes = g.obtenerInstantanea();
    g.editarListaActiva(lista("fantasma"));
    expect(g.obtenerInstantanea()).toBe(antes);
  });

  it("establecer una lista inexistente no cambia nada; sin lista activa la configuración no cambia", async () => {
    const g = crear();
    await g.iniciar();
    const antes = g.obtenerInstantanea();
    g.establecerListaActiva("nada");
    g.actualizarConfigActiva((c) => alternarFavorito(c, "x"));
    expect(g.obtenerInstantanea()).toBe(antes);
  });

  it("borrar la lista activa activa la primera que queda; borrar la última no deja ninguna", async () => {
    guardarEnDisco(puente, [lista("a"), lista("b"), lista("c")], "b");
    panel.respuestaGuardar = () => Promise.reject("sin panel");
    const g = crear();
    await g.iniciar();
    expect(await g.eliminarLista("b")).toBe(true);
    expect(g.obtenerInstantanea().listaActiva?.id).toBe("a");
    await g.eliminarLista("a");
    await g.eliminarLista("c");
    expect(g.obtenerInstantanea()).toMatchObject({ listas: [], listaActiva: null });
    expect(panel.llamadas.filter((l) => l[0] !== "guardar")).toEqual([]);
  });
});

describe("borrado con el panel web", () => {
  const rechazo = Object.assign(new Error("PIN incorrecto"), { name: "RechazoDelServidor" });

  it.each<
    [
      string,
      { pin: boolean; respuesta?: string | null; error?: unknown; confirmar?: boolean },
      boolean,
      string[],
    ]
  >([
    ["sin PIN", { pin: false }, true, []],
    [
      "con PIN escrito",
      { pin: true, respuesta: "1234" },
      true,
      ["Escribe el PIN para borrar esta lista:"],
    ],
    [
      "PIN cancelado",
      { pin: true, respuesta: null },
      false,
      ["Escribe el PIN para borrar esta lista:"],
    ],
    ["PIN vacío", { pin: true, respuesta: "" }, false, ["Escribe el PIN para borrar esta lista:"]],
    [
      "rechazado por el panel",
      { pin: false, error: rechazo },
      false,
      ["No se ha borrado: PIN incorrecto"],
    ],
    [
      "panel inalcanzable y el usuario dice que no",
      { pin: false, error: new Error("No se ha podido conectar: x"), confirmar: false },
      false,
      [
        "No se ha podido avisar al panel web, así que allí seguirá apareciendo. ¿La borro igualmente de este aparato?",
      ],
    ],
    [
      "panel inalcanzable y el usuario dice que sí",
      { pin: false, error: "sin red", confirmar: true },
      true,
      [
        "No se ha podido avisar al panel web, así que allí seguirá apareciendo. ¿La borro igualmente de este aparato?",
      ],
    ],
  ])("%s", async (_, caso, borrada, mensajes) => {
    guardarEnDisco(puente, [lista("a", { panelId: "p-a" }), lista("b", { panelId: "p-b" })], "a");
    panel.pin = caso.pin;
    panel.errorBorrar = caso.error ?? null;
    const { d, vistos } = dialogosFalsos({ pin: caso.respuesta, confirmar: caso.confirmar });
    const g = crear(d);
    await g.iniciar();
    expect(await g.eliminarLista("a")).toBe(borrada);
    expect(vistos).toEqual(mensajes);
    expect(g.obtenerInstantanea().listas.map((e) => e.lista.id)).toEqual(
      borrada ? ["b"] : ["a", "b"],
    );
    if (caso.respuesta) expect(panel.llamadas).toContainEqual(["eliminar", "p-a", caso.respuesta]);
  });
});

describe("refresco", () => {
  const horasAntes = (h: number) => new Date(AHORA.getTime() - h * 3_600_000).toISOString();

  it.each([
    ["diario", 23, false],
    ["diario", 24, true],
    ["cada2Dias", 47, false],
    ["cada2Dias", 48, true],
    ["manual", 1000, false],
  ])("al arrancar con %s y %d h: refresca = %s", async (politica, horas, refresca) => {
    guardarEnDisco(puente, [lista("a", { panelId: "p", actualizadaEn: horasAntes(horas) })], "a", {
      refrescoAutomatico: politica,
    });
    const g = crear();
    await g.iniciar();
    await vi.waitFor(() => expect(g.obtenerInstantanea().refrescando).toBe(false));
    expect(puente.llamadas.some((l) => l.nombre === "descargar_texto")).toBe(refresca);
  });

  it("cadaVez descarga solo la lista activa al arrancar, y una sola vez por arranque", async () => {
    guardarEnDisco(puente, [lista("a", { panelId: "p" }), lista("b", { panelId: "q" })], "b", {
      refrescoAutomatico: "cadaVez",
    });
    const g = crear();
    await g.iniciar();
    await vi.waitFor(() =>
      expect(g.obtenerInstantanea().listaActiva?.canales.map((c) => c.nombre)).toEqual([
        "C1",
        "C3",
      ]),
    );
    g.establecerListaActiva("a");
    await g.vaciarGuardado();
    const descargas = puente.llamadas.filter((l) => l.nombre === "descargar_texto");
    expect(descargas.map((l) => l.args.url)).toEqual(["http://s/b.m3u"]);
    expect(g.obtenerInstantanea().listas[1].lista.actualizadaEn).toBe(AHORA.toISOString());
  });

  it("a mano: reemplaza canales y poda; un fallo deja la lista como estaba", async () => {
    const l = lista("a", { panelId: "p", actualizadaEn: horasAntes(1) });
    guardarEnDisco(puente, [l], "a", { favoritos: ["c2"], refrescoAutomatico: "manual" });
    const g = crear();
    await g.iniciar();
    puente.comandos.set("descargar_texto", () =>
      Promise.reject("El servidor respondió con un error (500 Internal Server Error)."),
    );
    expect(await g.refrescarListaActiva()).toBe(false);
    expect(g.obtenerInstantanea().listaActiva).toMatchObject({
      canales: l.canales,
      actualizadaEn: l.actualizadaEn,
    });
    puente.comandos.set("descargar_texto", () => m3u(1, 5));
    const p = g.refrescarListaActiva();
    expect(g.obtenerInstantanea().refrescando).toBe(true);
    expect(await p).toBe(true);
    expect(g.obtenerInstantanea()).toMatchObject({
      refrescando: false,
      configActiva: { favoritos: [] },
    });
    expect(g.obtenerInstantanea().listaActiva?.canales.map((c) => c.nombre)).toEqual(["C1", "C5"]);
  });

  it.each([
    ["solo con películas", "#EXTINF:-1,P\nhttp://s/movie/u/p/1.mp4", "sin ningún canal"],
    [
      "de una entrada «caducada»",
      "#EXTINF:-1,Suscripción caducada\nhttp://s/caducada.ts",
      "solo conserva 0 de tus 2 canales",
    ],
  ])(
    "una descarga %s al arrancar no toca nada; «Actualizar ahora» la aplica",
    async (_, texto, aviso) => {
      const l = lista("a", { panelId: "p" });
      const config = { favoritos: ["c2"], canalesOcultos: ["c1"], refrescoAutomatico: "cadaVez" };
      guardarEnDisco(puente, [l], "a", config);
      puente.comandos.set("descargar_texto", () => texto);
      const g = crear();
      await g.iniciar();
      await vi.waitFor(() => expect(g.obtenerInstantanea().refrescoRechazado).not.toBeNull());
      const s = g.obtenerInstantanea();
      expect(s.listaActiva).toMatchObject({ canales: l.canales, actualizadaEn: l.actualizadaEn });
      expect(s.configActiva).toMatchObject({ favoritos: ["c2"], canalesOcultos: ["c1"] });
      expect(s.refrescoRechazado?.listaId).toBe("a");
      expect(s.refrescoRechazado?.texto).toContain(aviso);

      expect(await actualizarAhora(g, null)).toBe(true);
      expect(g.obtenerInstantanea()).toMatchObject({
        refrescoRechazado: null,
        configActiva: { favoritos: [], canalesOcultos: [] },
        listaActiva: { actualizadaEn: AHORA.toISOString() },
      });
    },
  );

  it("el resultado va a la lista refrescada aunque cambie la activa, y se tira si se borró o se editó", async () => {
    guardarEnDisco(
      puente,
      [lista("a", { panelId: undefined }), lista("b", { panelId: undefined })],
      "a",
      { refrescoAutomatico: "manual" },
    );
    let soltar!: (t: string) => void;
    puente.comandos.set("descargar_texto", () => new Promise((r) => (soltar = r)));
    const g = crear();
    await g.iniciar();

    let p = g.refrescarListaActiva();
    g.establecerListaActiva("b");
    soltar(m3u(1, 8));
    expect(await p).toBe(true);
    expect(g.obtenerInstantanea().listas[0].lista.canales.map((c) => c.nombre)).toEqual([
      "C1",
      "C8",
    ]);

    p = g.refrescarListaActiva();
    g.editarListaActiva({ ...lista("b"), origen: { tipo: "m3u_url", url: "http://otra/l.m3u" } });
    soltar(m3u(9));
    expect(await p).toBe(false);

    p = g.refrescarListaActiva();
    await g.eliminarLista("b");
    soltar(m3u(9));
    expect(await p).toBe(false);
    expect(g.obtenerInstantanea().listas.map((e) => e.lista.id)).toEqual(["a"]);
  });
});

describe("ids de canal únicos", () => {
  // Two real addresses with the same 32-bit id (found by a search).
  const A = "http://proveedor.tv:8080/live/ed1acd42/4066.m3u8";
  const B = "http://proveedor.tv:8080/live/2f4641bf/122479.m3u8";
  const X = idDeCanal(A);
  const deUrl = (url: string, nombre: string): Canal => ({
    id: idDeCanal(url),
    nombre,
    logo: null,
    grupo: "G",
    url,
  });
  const idsDe = (g: GestorListas) =>
    Object.fromEntries(
      (g.obtenerInstantanea().listaActiva?.canales ?? [])
        .filter((c) => c.url === A || c.url === B)
        .map((c) => [c.nombre, c.id]),
    );

  it("dos direcciones con el mismo hash no comparten favoritos ni ocultos, tampoco guardadas en columnas", async () => {
    expect(idDeCanal(B)).toBe(X);
    guardarEnDisco(puente, [lista("a", { canales: [deUrl(A, "A"), deUrl(B, "B")] })], "a", {
      favoritos: [X],
      canalesOcultos: [X],
      refrescoAutomatico: "manual",
    });
    let g = crear();
    await g.iniciar();
    // What was stored pointed at the first of them.
    expect(idsDe(g)).toEqual({ A: X, B: `${X}~2` });
    expect(g.obtenerInstantanea().configActiva).toMatchObject({
      favoritos: [X],
      canalesOcultos: [X],
    });

    // The provider reorders them, in a list long enough to be stored in columns.
    const resto = Array.from({ length: MINIMO_COLUMNAS }, (_, i) => i + 10);
    puente.comandos.set(
      "descargar_texto",
      () =>
        `#EXTINF:-1 group-title="G",B\n${B}\n#EXTINF:-1 group-title="G",A\n${A}\n${m3u(...resto)}`,
    );
    expect(await g.refrescarListaActiva()).toBe(true);
    g.actualizarConfigActiva((c) => alternarFavorito(c, `${X}~2`));
    expect(idsDe(g)).toEqual({ A: X, B: `${X}~2` });
    await g.vaciarGuardado();
    expect((puente.archivos.get(CANALES) as Record<string, unknown>).a).toMatchObject({
      formato: FORMATO_COLUMNAS,
    });

    g = crear();
    await g.iniciar();
    expect(idsDe(g)).toEqual({ A: X, B: `${X}~2` });
    expect(g.obtenerInstantanea().configActiva).toMatchObject({
      favoritos: [X, `${X}~2`],
      canalesOcultos: [X],
    });
  });
});
