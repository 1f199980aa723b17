import {
  alternarFavorito,
  crearCategoriaPropia,
  fijarCanalesCategoriaPropia,
  moverCanal,
  registrarReciente,
  renombrarCanal,
  renombrarGrupo,
  alternarGrupoOculto,
  moverGrupo,
} from "../../datos/configuracion";
import { configPorDefecto, type Canal, type ConfigLista } from "../../datos/tipos";
import { categoriasEnVivo } from "../../datos/vistas";
import { datosVivo } from "./usarVivo";

const canales: Canal[] = [
  ["a", "Uno", "Noticias"],
  ["b", "Dos", "Deportes"],
  ["c", "Tres", "Noticias"],
  ["a", "Uno bis", "Cine"],
  ["d", "Cuatro", "Cine"],
  ["e", "Cinco", "Deportes"],
].map(([id, nombre, grupo]) => ({ id, nombre, grupo, logo: null, url: `http://x/${id}.ts` }));

const base = configPorDefecto();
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

describe("datosVivo da las mismas categorías que la capa de datos", () => {
  it.each(casos)("%s", (_c, config) => {
    const esperado = categoriasEnVivo(canales, config).map((g) => ({
      clave: g.clave,
      nombre: g.nombreMostrado,
      canales: g.canales.map((c) => [c.id, c.nombreMostrado, c.grupoMostrado, c.favorito]),
    }));
    const d = datosVivo(canales, config);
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

  it("marcar un favorito no rehace la vista ni los números", () => {
    const antes = datosVivo(canales, base);
    const despues = datosVivo(canales, alternarFavorito(base, "b"));
    expect(despues.vista).toBe(antes.vista);
    expect(despues.numeros).toBe(antes.numeros);
    expect(despues.grupos.at(-1)).toBe(antes.grupos.at(-1));
  });

  it("los números cuentan la vista sin canales ocultos", () => {
    const d = datosVivo(canales, { ...base, canalesOcultos: ["b"] });
    expect(["a", "b", "c", "d", "e"].map((id) => d.numeros.get(id))).toEqual([
      1,
      undefined,
      2,
      4,
      5,
    ]);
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
    ["capa de datos", () => categoriasEnVivo(raros, config)],
    ["pantalla", () => datosVivo(raros, config).grupos],
  ])("%s: una fila por categoría, cada una con sus canales", (_d, grupos) => {
    const g = grupos();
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
