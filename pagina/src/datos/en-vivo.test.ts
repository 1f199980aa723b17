import {
  alternarFavorito,
  alternarGrupoOculto,
  categoriasPropias,
  crearCategoriaPropia,
  fijarCanalesCategoriaPropia,
  moverCanal,
  moverGrupo,
  registrarReciente,
  renombrarCanal,
  renombrarCategoriaPropia,
  renombrarGrupo,
} from "./configuracion";
import { CanalesEnVivo, Numeracion } from "./en-vivo";
import type { InstantaneaListas } from "./gestor-listas";
import {
  CLAVE_FAVORITOS,
  CLAVE_RECIENTES,
  PREFIJO_PROPIA,
  conClaveDeFila,
  configPorDefecto,
  type Canal,
  type CanalVisible,
  type ConfigLista,
  type GrupoCanales,
} from "./tipos";
import { NOMBRE_FAVORITOS, NOMBRE_RECIENTES_VIVO, agruparCanales, vistaCanales } from "./vistas";

/**
 * The live categories read straight from the rule, one pass per category over the view with
 * its favourite marks: the oracle the layered build is compared with (the page never uses
 * it: it costs several passes over 100 000 channels at every change).
 */
function categoriasEnVivo(canales: readonly Canal[], config: ConfigLista): GrupoCanales[] {
  const gruposOcultos = new Set(config.gruposOcultos);
  const pozo = vistaCanales(canales, config, false).filter((c) => !gruposOcultos.has(c.grupoClave));
  const especiales: GrupoCanales[] = [];
  const porId = new Map<string, CanalVisible[]>();
  for (const c of pozo) porId.set(c.id, [...(porId.get(c.id) ?? []), c]);
  const recientes = [...new Set(config.canalesRecientes)].flatMap((id) => porId.get(id) ?? []);
  if (recientes.length)
    especiales.push({
      clave: CLAVE_RECIENTES,
      nombreMostrado: NOMBRE_RECIENTES_VIVO,
      canales: recientes,
    });
  const favoritos = pozo.filter((c) => c.favorito);
  if (favoritos.length)
    especiales.push({
      clave: CLAVE_FAVORITOS,
      nombreMostrado: NOMBRE_FAVORITOS,
      canales: favoritos,
    });
  for (const [nombre, ids] of categoriasPropias(config)) {
    const suyos = new Set(ids);
    const propios = pozo.filter((c) => suyos.has(c.id));
    if (propios.length)
      especiales.push({ clave: PREFIJO_PROPIA + nombre, nombreMostrado: nombre, canales: propios });
  }
  return [...especiales, ...agruparCanales(pozo, config, true).map(conClaveDeFila)];
}

const base = configPorDefecto();
const cfg = (parcial: Partial<ConfigLista> = {}): ConfigLista => ({ ...base, ...parcial });
const claves = (gs: { clave: string }[]) => gs.map((g) => g.clave);
const ids = (cs: { id: string }[]) => cs.map((c) => c.id);
const grupos = (canales: readonly Canal[], config: ConfigLista) =>
  new CanalesEnVivo().datos(canales, config).grupos;

const canales: Canal[] = [
  ["a", "Uno", "Noticias"],
  ["b", "Dos", "Deportes"],
  ["c", "Tres", "Noticias"],
  ["a", "Uno bis", "Cine"],
  ["d", "Cuatro", "Cine"],
  ["e", "Cinco", "Deportes"],
].map(([id, nombre, grupo]) => ({ id, nombre, grupo, logo: null, url: `http://x/${id}.ts` }));

const casos: [string, ConfigLista][] = [
  ["sin cambios", base],
  [
    "recientes con repetidos y desconocidos",
    {
      ...registrarReciente(
        registrarReciente(registrarReciente(base, "canales", "c"), "canales", "zz"),
        "canales",
        "a",
      ),
    },
  ],
  [
    "favoritos en orden de lista, no de marcado",
    alternarFavorito(alternarFavorito(base, "e"), "a"),
  ],
  ["favorito en categoría oculta", alternarGrupoOculto(alternarFavorito(base, "b"), "Deportes")],
  [
    "categorías propias",
    fijarCanalesCategoriaPropia(crearCategoriaPropia(base, "Mía"), "Mía", ["d", "a", "q"]),
  ],
  [
    "categorías propias con nombre de número, en orden de creación",
    ["Deportes", "2024", "7"].reduce(
      (c, nombre, i) =>
        fijarCanalesCategoriaPropia(crearCategoriaPropia(c, nombre), nombre, [["a", "b", "c"][i]]),
      base,
    ),
  ],
  [
    "categoría propia vacía tras una actualización",
    fijarCanalesCategoriaPropia(crearCategoriaPropia(base, "Vacía"), "Vacía", ["q"]),
  ],
  [
    "nombres, movidas y orden",
    moverGrupo(
      renombrarGrupo(
        moverCanal(renombrarCanal(base, "c", "Tres HD", "Tres"), "e", "Deportes", "Nueva"),
        "Cine",
        "Películas",
      ),
      ["Noticias", "Deportes", "Cine", "Nueva"],
      "Cine",
      "arriba",
    ),
  ],
  ["canal oculto", { ...base, canalesOcultos: ["c"] }],
  [
    "recientes, favoritos y propias a la vez sobre un canal que sale dos veces",
    fijarCanalesCategoriaPropia(
      crearCategoriaPropia(
        ["e", "a", "c"].reduce(
          (c, id) => alternarFavorito(c, id),
          registrarReciente(registrarReciente(base, "canales", "a"), "canales", "d"),
        ),
        "Mía",
      ),
      "Mía",
      ["e", "a", "b", "a"],
    ),
  ],
];

describe("los datos en vivo dan las categorías de la regla", () => {
  it.each(casos)("%s", (_c, config) => {
    const esperado = categoriasEnVivo(canales, config).map((g) => ({
      clave: g.clave,
      nombre: g.nombreMostrado,
      canales: g.canales.map((c) => [c.id, c.nombreMostrado, c.grupoMostrado, c.favorito]),
    }));
    const d = new CanalesEnVivo().datos(canales, config);
    const obtenido = d.grupos.map((g) => ({
      clave: g.clave,
      nombre: g.nombreMostrado,
      canales: g.canales.map((c) => [
        c.id,
        c.nombreMostrado,
        c.grupoMostrado,
        d.favoritos.has(c.id),
      ]),
    }));
    expect(obtenido).toEqual(esperado);
  });

  it("los canales no llevan marca de favorito: la dice el conjunto", () => {
    const d = new CanalesEnVivo().datos(canales, alternarFavorito(base, "a"));
    expect(d.favoritos.has("a")).toBe(true);
    expect(d.vista.some((c) => "favorito" in c)).toBe(false);
    expect(d.grupos.some((g) => g.canales.some((c) => "favorito" in c))).toBe(false);
  });

  it("marcar un favorito no rehace la vista ni los números", () => {
    const vivo = new CanalesEnVivo();
    const antes = vivo.datos(canales, base);
    const despues = vivo.datos(canales, alternarFavorito(base, "b"));
    expect(despues.vista).toBe(antes.vista);
    expect(despues.numeros).toBe(antes.numeros);
    expect(despues.grupos.at(-1)).toBe(antes.grupos.at(-1));
  });

  it("los números cuentan la vista sin canales ocultos", () => {
    const d = new CanalesEnVivo().datos(canales, { ...base, canalesOcultos: ["b"] });
    expect(["a", "b", "c", "d", "e"].map((id) => d.numeros.get(id))).toEqual([
      1,
      undefined,
      2,
      4,
      5,
    ]);
  });
});

describe("categorías de En Vivo", () => {
  const canal = (id: string, grupo: string, url = `http://s/live/${id}.ts`): Canal => ({
    id,
    nombre: `N${id}`,
    logo: null,
    grupo,
    url,
  });
  const lista = [
    canal("1", "Noticias"),
    canal("2", "Deportes"),
    canal("3", "Noticias"),
    canal("4", "Cine"),
    canal("p", "Cine", "http://s/movie/p.mp4"),
    canal("5", "Deportes"),
  ];

  it("recientes, favoritos, propias y después las categorías; sin películas", () => {
    const c = cfg({
      canalesRecientes: ["5", "desaparecido", "1"],
      favoritos: ["5", "3"],
      misCategorias: { Vacía: ["desaparecido"], Mía: ["4", "1"] },
    });
    expect(grupos(lista, c).map((g) => [g.clave, g.nombreMostrado, ids(g.canales)])).toEqual([
      ["__recientes__", "🕒 Vistos hace poco", ["5", "1"]],
      ["__favoritos__", "★ Favoritos", ["3", "5"]],
      ["__propia__:Mía", "Mía", ["1", "4"]],
      ["Noticias", "Noticias", ["1", "3"]],
      ["Deportes", "Deportes", ["2", "5"]],
      ["Cine", "Cine", ["4"]],
    ]);
  });

  it("las propias salen en orden de creación aunque su nombre sea un número", () => {
    let c = cfg();
    for (const [nombre, suyos] of [
      ["Deportes", ["2"]],
      ["2024", ["1"]],
      ["Zeta", ["3"]],
    ] as const)
      c = fijarCanalesCategoriaPropia(crearCategoriaPropia(c, nombre), nombre, suyos);
    c = renombrarCategoriaPropia(c, "Deportes", "7");
    const propias = claves(grupos(lista, c)).filter((k) => k.startsWith("__propia__:"));
    expect(propias).toEqual(["__propia__:2024", "__propia__:Zeta", "__propia__:7"]);
  });

  it("un favorito en una categoría oculta no sale ni en Favoritos ni en su categoría", () => {
    const c = cfg({ favoritos: ["4"], gruposOcultos: ["Cine"], misCategorias: { Mía: ["4"] } });
    expect(claves(grupos(lista, c))).toEqual(["Noticias", "Deportes"]);
  });

  it("con todas las categorías ocultas no queda nada", () => {
    const c = cfg({
      gruposOcultos: ["Noticias", "Deportes", "Cine"],
      favoritos: ["1"],
      canalesRecientes: ["2"],
    });
    expect(grupos(lista, c)).toEqual([]);
  });

  it("dos canales con la misma dirección comparten id y salen los dos", () => {
    const doble = [canal("x", "A"), { ...canal("x", "B"), nombre: "Otro" }];
    const cats = grupos(doble, cfg({ favoritos: ["x"], canalesRecientes: ["x"] }));
    expect(cats.map((g) => g.canales.length)).toEqual([2, 2, 1, 1]);
  });
});

describe("grupos de la lista que se llaman como las categorías especiales", () => {
  const raros: Canal[] = [
    ["f", "Fav", "__favoritos__"],
    ["r", "Rec", "__recientes__"],
    ["p", "Pro", "__propia__:Mía"],
    ["n", "Normal", "Noticias"],
  ].map(([id, nombre, grupo]) => ({ id, nombre, grupo, logo: null, url: `http://x/${id}.ts` }));
  const config = fijarCanalesCategoriaPropia(
    crearCategoriaPropia(registrarReciente(alternarFavorito(base, "n"), "canales", "n"), "Mía"),
    "Mía",
    ["n"],
  );
  it.each([
    ["la regla", () => categoriasEnVivo(raros, config)],
    ["los datos en vivo", () => grupos(raros, config)],
  ])("%s: una fila por categoría, cada una con sus canales", (_d, hacer) => {
    const g = hacer();
    expect(g.map((x) => [x.nombreMostrado, x.canales.map((c) => c.id).join(",")])).toEqual([
      ["🕒 Vistos hace poco", "n"],
      ["★ Favoritos", "n"],
      ["Mía", "n"],
      ["__favoritos__", "f"],
      ["__recientes__", "r"],
      ["__propia__:Mía", "p"],
      ["Noticias", "n"],
    ]);
    expect(new Set(g.map((x) => x.clave)).size).toBe(g.length);
  });
});

describe("el arranque deja los datos de la lista activa hechos", () => {
  function gestorFalso(instantanea: Partial<InstantaneaListas>) {
    let oyente = () => {};
    let actual = instantanea as InstantaneaListas;
    return {
      suscribir: (o: () => void) => {
        oyente = o;
        return () => {};
      },
      obtenerInstantanea: () => actual,
      cambiar(nueva: Partial<InstantaneaListas>) {
        actual = nueva as InstantaneaListas;
        oyente();
      },
    };
  }

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("en una tarea aparte, una vez leída la lista; la pantalla encuentra la vista hecha", () => {
    const vivo = new CanalesEnVivo();
    const datos = vi.spyOn(vivo, "datos");
    const gestor = gestorFalso({ cargando: true, listaActiva: null, configActiva: base });
    vivo.seguir(gestor);
    gestor.cambiar({ cargando: false, listaActiva: { canales } as never, configActiva: base });
    expect(datos).not.toHaveBeenCalled();
    vi.runAllTimers();
    expect(datos).toHaveBeenCalledTimes(1);
    const hecha = datos.mock.results[0].value as ReturnType<CanalesEnVivo["datos"]>;
    // The screen asks with the same channels and a new configuration record.
    expect(vivo.datos(canales, { ...base }).vista).toBe(hecha.vista);
    // The same channels again do not start another task.
    gestor.cambiar({ cargando: false, listaActiva: { canales } as never, configActiva: base });
    vi.runAllTimers();
    expect(datos).toHaveBeenCalledTimes(2);
  });
});

describe("Numeracion", () => {
  // "a" appears twice and keeps its first number; "x" is not in the view.
  const vista = ["a", "b", "a", "c", "d"].map((id) => ({
    id,
    nombre: id,
    logo: null,
    grupo: "G",
    url: `http://x/${id}.ts`,
  }));
  const esperado: [string, number | undefined][] = [
    ["a", 1],
    ["b", 2],
    ["c", 4],
    ["d", 5],
    ["x", undefined],
  ];

  it.each<[string, string[], number]>([
    ["in view order", ["a", "b", "c", "d", "x"], 0],
    ["the last first", ["d", "c", "b", "a", "x"], 0],
    ["an absent id first, then the rest", ["x", "c", "a", "d", "b"], 0],
    ["the repeated id after the one past it", ["c", "a", "b", "d", "x"], 0],
    ["after a partial step", ["b", "d", "a", "x", "c"], 2],
    ["after a step past the repeat", ["c", "a", "x", "d", "b"], 3],
    ["after the whole view was read", ["x", "d", "a", "c", "b"], 99],
  ])("numbers asked %s give the positions of first appearance", (_, orden, paso) => {
    const n = new Numeracion(vista);
    if (paso) n.completar(paso);
    const obtenido = orden.map((id) => [id, n.get(id)]);
    const deseado = orden.map((id) => esperado.find(([e]) => e === id));
    expect(obtenido).toEqual(deseado);
    // Asking again gives the same.
    expect(orden.map((id) => [id, n.get(id)])).toEqual(deseado);
  });

  it("completar reads in steps and says when the view is read", () => {
    const n = new Numeracion(vista);
    expect([n.completar(2), n.completar(2), n.completar(2)]).toEqual([false, false, true]);
    expect(n.get("d")).toBe(5);
    expect(new Numeracion([]).completar(1)).toBe(true);
  });
});
