import { describe, expect, it } from "vitest";
import { reproduccionCanal, reproduccionPelicula } from "../../datos/reproducciones";
import {
  configPorDefecto,
  type CanalVisible,
  type ElementoVisible,
  type EstadoCatalogo,
  type Pelicula,
  type Reproduccion,
  type Serie,
} from "../../datos/tipos";
import type { Seccion } from "./contexto";
import * as R from "./reglas-navegador";

const vivo: Reproduccion = {
  tipo: "vivo",
  canal: { id: "c1", nombre: "Uno", logo: null, grupo: "G", url: "http://x/1.ts" },
};
const vod: Reproduccion = { tipo: "vod", canal: { ...vivo.canal, id: "vod-9" } };
const serie: ElementoVisible<Serie> = {
  id: "s1",
  nombre: "La serie",
  nombreMostrado: "Mi serie",
  poster: "http://x/p.jpg",
  categoriaId: "3",
  plot: "",
  tmdbId: null,
  oculta: false,
};
const cred = { servidor: "panel.tv:8080/", usuario: " ana ", contrasena: "a/b#" };

const con = (cambios: Partial<R.EstadoNavegador>): R.EstadoNavegador => ({
  ...R.estadoInicial(),
  seccion: "canales",
  ...cambios,
});

describe("cambio de sección", () => {
  it("a otra sección borra la petición, la pantalla completa y la subvista", () => {
    const e = con({ reproduccion: vivo, pantallaCompleta: true, subVista: "items" });
    expect(R.irA(e, "cuenta")).toMatchObject({
      seccion: "cuenta",
      reproduccion: null,
      pantallaCompleta: false,
      subVista: "categorias",
    });
  });

  it("a la misma sección no cambia nada", () => {
    const e = con({ reproduccion: vivo, subVista: "items" });
    expect(R.irA(e, "canales")).toBe(e);
  });

  it("elegir otra categoría de series cierra la serie abierta", () => {
    const e = R.elegirCategoria(con({ seccion: "series", serieAbierta: serie }), "series", "7");
    expect(e).toMatchObject({ serieAbierta: null, subVista: "categorias" });
    expect(e.categorias.series).toBe("7");
  });

  it("elegir la categoría que ya está elegida no cierra la serie", () => {
    const e = con({
      seccion: "series",
      serieAbierta: serie,
      categorias: { canales: null, peliculas: null, series: "7" },
    });
    expect(R.elegirCategoria(e, "series", "7")).toBe(e);
  });

  it("fijar la categoría no toca la subvista ni la serie", () => {
    const e = R.fijarCategoria(con({ seccion: "series", serieAbierta: serie }), "series", "7");
    expect(e).toMatchObject({ serieAbierta: serie, subVista: "categorias" });
  });
});

describe("paso atrás en las secciones con columnas", () => {
  it.each<[string, Partial<R.EstadoNavegador>, boolean, R.FocoColumna, R.PasoAtras]>([
    [
      "completa con vod: sale y cierra",
      { pantallaCompleta: true, reproduccion: vod },
      false,
      "dentro",
      "salirPantallaCompletaYCerrar",
    ],
    [
      "completa en vivo: solo sale",
      { pantallaCompleta: true, reproduccion: vivo },
      false,
      "dentro",
      "salirPantallaCompleta",
    ],
    [
      "reproductor en películas",
      { seccion: "peliculas", reproduccion: vod },
      false,
      "dentro",
      "cerrarReproductor",
    ],
    ["reproductor en canales estrecha", { reproduccion: vivo }, true, "fuera", "cerrarReproductor"],
    [
      "canales ancha con canal: foco fuera de la columna",
      { reproduccion: vivo },
      false,
      "fuera",
      "enfocarColumna",
    ],
    ["serie abierta", { seccion: "series", serieAbierta: serie }, false, "fuera", "cerrarSerie"],
    ["estrecha en elementos", { subVista: "items" }, true, "fuera", "volverACategorias"],
    ["ancha con el foco fuera de la columna", {}, false, "fuera", "enfocarColumna"],
    ["ancha con el foco en la columna", {}, false, "dentro", "irAInicio"],
    ["ancha sin columna (sin lista)", {}, false, "sinColumna", "irAInicio"],
    ["estrecha en categorías", {}, true, "fuera", "irAInicio"],
  ])("%s", (_, cambios, estrecha, enColumna, paso) => {
    expect(R.pasoAtras(con(cambios), estrecha, enColumna)).toBe(paso);
  });

  it("dos atrás en canales ancha sin canal: la columna, luego inicio", () => {
    const e = con({});
    expect(R.pasoAtras(e, false, "fuera")).toBe("enfocarColumna");
    expect(R.aplicarPaso(e, "enfocarColumna")).toBe(e);
    expect(R.aplicarPaso(e, R.pasoAtras(e, false, "dentro")).seccion).toBe("inicio");
  });

  it.each<[R.PasoAtras, Partial<R.EstadoNavegador>]>([
    ["salirPantallaCompleta", { pantallaCompleta: false, reproduccion: vivo }],
    ["salirPantallaCompletaYCerrar", { pantallaCompleta: false, reproduccion: null }],
    ["cerrarReproductor", { reproduccion: null }],
    ["volverACategorias", { subVista: "categorias" }],
  ])("%s deja el estado esperado", (paso, esperado) => {
    const e = con({ pantallaCompleta: true, reproduccion: vivo, subVista: "items" });
    expect(R.aplicarPaso(e, paso)).toMatchObject(esperado);
  });
});

describe("dónde va el reproductor", () => {
  it.each<[Seccion, boolean, Reproduccion | null, boolean]>([
    ["canales", false, vivo, false],
    ["canales", true, vivo, true],
    ["peliculas", false, vod, true],
    ["alldebrid", false, vod, true],
    ["peliculas", false, null, false],
  ])("%s, estrecha %s", (seccion, estrecha, reproduccion, llena) => {
    expect(R.reproductorLlena({ seccion, reproduccion }, estrecha)).toBe(llena);
  });
});

describe("elegir cosas", () => {
  const canal: CanalVisible = {
    id: "c1",
    nombre: "Uno",
    logo: "l.png",
    grupo: "g",
    url: "http://x/1.ts",
    grupoClave: "g",
    grupoMostrado: "Deportes",
    nombreMostrado: "Uno HD",
    favorito: false,
    oculto: false,
  };

  it("un canal nuevo sale de pantalla completa, usa los nombres mostrados y va a recientes", () => {
    const r = R.elegirCanal(con({ pantallaCompleta: true, reproduccion: vod }), canal);
    expect(r.reciente).toBe(true);
    expect(r.estado.pantallaCompleta).toBe(false);
    expect(r.estado.reproduccion).toEqual({
      tipo: "vivo",
      canal: { id: "c1", nombre: "Uno HD", logo: "l.png", grupo: "Deportes", url: "http://x/1.ts" },
    });
  });

  it.each([false, true])(
    "el canal que ya suena en vivo solo alterna la pantalla completa (%s)",
    (completa) => {
      const e = con({ reproduccion: vivo, pantallaCompleta: completa });
      const r = R.elegirCanal(e, canal);
      expect(r.reciente).toBe(false);
      expect(r.estado.reproduccion).toBe(vivo);
      expect(r.estado.pantallaCompleta).toBe(!completa);
    },
  );

  it("el mismo id pedido como vod no cuenta como el que suena", () => {
    const e = con({ reproduccion: { ...vod, canal: { ...vod.canal, id: "c1" } } });
    expect(R.elegirCanal(e, canal).reciente).toBe(true);
  });

  it.each([false, true])(
    "zapear cambia el canal sin tocar la pantalla completa (%s)",
    (completa) => {
      const e = con({ reproduccion: vivo, pantallaCompleta: completa });
      const otro = { ...canal, id: "c2", nombreMostrado: "Dos" };
      expect(R.zapear(e, otro)).toEqual({
        ...e,
        reproduccion: reproduccionCanal(otro),
        vistos: { ultimo: { canal: otro, categoria: null }, anterior: null },
      });
    },
  );

  // What each step does to the pair the previous-channel key reads.
  type Paso = ["elegir" | "zapear", string, string] | ["lista"] | ["seccion"];
  it.each<[string, Paso[], string | null, string | null]>([
    [
      "elegir y zapear cuentan los dos",
      [
        ["elegir", "c1", "N"],
        ["zapear", "c2", "D"],
      ],
      "c1",
      "D",
    ],
    [
      "elegir el que suena alterna la pantalla completa y no cambia el anterior",
      [
        ["elegir", "c1", "N"],
        ["elegir", "c2", "D"],
        ["elegir", "c2", "★"],
      ],
      "c1",
      "D",
    ],
    [
      "otra sección los guarda",
      [["elegir", "c1", "N"], ["zapear", "c2", "D"], ["seccion"]],
      "c1",
      "D",
    ],
    [
      "otra lista los olvida",
      [["elegir", "c1", "N"], ["zapear", "c2", "D"], ["lista"]],
      null,
      null,
    ],
  ])("canal anterior: %s", (_c, pasos, anterior, categoriaUltimo) => {
    let e = con({});
    for (const p of pasos) {
      if (p[0] === "lista") e = R.alCambiarLista();
      else if (p[0] === "seccion") e = R.irA(e, "peliculas");
      else {
        const c = { ...canal, id: p[1] };
        e = R.fijarCategoria(e, "canales", p[2]);
        e = p[0] === "elegir" ? R.elegirCanal(e, c).estado : R.zapear(e, c);
      }
    }
    expect(e.vistos.anterior?.canal.id ?? null).toBe(anterior);
    expect(e.vistos.ultimo?.categoria ?? null).toBe(categoriaUltimo);
  });

  it("zapear al canal que ya suena no alterna la pantalla completa", () => {
    const e = con({ reproduccion: vivo, pantallaCompleta: true });
    expect(R.zapear(e, canal)).toMatchObject({ pantallaCompleta: true });
  });

  const pelicula: ElementoVisible<Pelicula> = {
    id: "42",
    nombre: "Original",
    nombreMostrado: "Mía",
    poster: "p.jpg",
    categoriaId: "5",
    extension: "mkv",
    oculta: false,
  };

  it("una película pedida va a pantalla completa; sin petición el estado no cambia", () => {
    const r = reproduccionPelicula(pelicula, cred, "Acción");
    expect(R.conVod(con({}), r)).toMatchObject({ pantallaCompleta: true, reproduccion: r });
    const e = con({});
    expect(R.conVod(e, null)).toBe(e);
  });

  it("la categoría de una película: el nombre visible, o null si está oculta o no existe", () => {
    const catalogo: EstadoCatalogo<Pelicula> = {
      items: [pelicula, { ...pelicula, id: "43", categoriaId: "6" }],
      nombresCategorias: { "5": "Acción", "6": "Drama" },
      cargando: false,
      cargado: true,
      error: null,
    };
    const config = { ...configPorDefecto(), nombresCategoriasVod: { "6": "Dramas míos" } };
    expect(R.nombreCategoriaVisible({ ...pelicula, categoriaId: "6" }, catalogo, config)).toBe(
      "Dramas míos",
    );
    const oculta = { ...config, categoriasVodOcultas: ["5"] };
    expect(R.nombreCategoriaVisible(pelicula, catalogo, oculta)).toBeNull();
    expect(
      R.nombreCategoriaVisible({ ...pelicula, categoriaId: "99" }, catalogo, config),
    ).toBeNull();
  });
});

describe("lo que enseña el navegador", () => {
  it.each([
    [false, false, ["canales", "peliculas", "series"]],
    [true, false, ["canales"]],
    [true, true, ["canales", "peliculas", "series"]],
  ])("lista %s, catálogo %s: pestañas %j", (hay, catalogo, tabs) => {
    expect(R.pestanas(hay, catalogo)).toEqual(tabs);
  });

  it.each([
    [false, { cargando: false, expiracion: null, error: null }, R.INVITACION_INICIO],
    [
      true,
      { cargando: false, expiracion: new Date(2026, 0, 31, 12), error: null },
      "Tu lista vence el 31 de enero de 2026",
    ],
    [true, { cargando: true, expiracion: null, error: null }, null],
    [true, { cargando: false, expiracion: null, error: "No se ha podido comprobar." }, null],
    [true, { cargando: false, expiracion: null, error: null }, null],
  ])("lista %s: línea de inicio", (hay, cuenta, linea) => {
    expect(R.lineaInicio(hay, cuenta)).toBe(linea);
  });

  it.each([
    [3, 5, "ArrowRight", 4],
    [4, 5, "ArrowLeft", 3],
    [4, 5, "ArrowRight", null],
    [0, 5, "ArrowLeft", null],
    [2, 5, "ArrowDown", null],
    [-1, 5, "ArrowRight", null],
  ])("barra: desde %i de %i, %s va a %s", (actual, total, tecla, destino) => {
    expect(R.vecinoEnBarra(actual, total, tecla)).toBe(destino);
  });
});
