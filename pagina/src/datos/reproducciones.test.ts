import { describe, expect, it } from "vitest";
import {
  idDeItem,
  itemAllDebrid,
  leerIdItem,
  reproduccionAllDebrid,
  reproduccionCanal,
  reproduccionDiferida,
  reproduccionEpisodio,
  reproduccionPelicula,
  type ItemReproducible,
} from "./reproducciones";
import type {
  CanalVisible,
  ElementoVisible,
  Episodio,
  Pelicula,
  Reproduccion,
  Serie,
} from "./tipos";

const cred = { servidor: "panel.tv:8080/", usuario: " ana ", contrasena: "a/b#" };
const canal: CanalVisible = {
  id: "c-1",
  nombre: "Uno",
  logo: "l.png",
  grupo: "g",
  url: "http://x/live/1.ts",
  grupoClave: "g",
  grupoMostrado: "Deportes",
  nombreMostrado: "Uno HD",
  favorito: true,
  oculto: false,
};
const pelicula: ElementoVisible<Pelicula> = {
  id: "42",
  nombre: "Original",
  nombreMostrado: "Mía",
  poster: "p.jpg",
  categoriaId: "5",
  extension: "mkv",
  oculta: false,
};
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
const episodio = (titulo: string): Episodio => ({ id: "e7", numero: 1, titulo, extension: "mp4" });
const vivo = { id: "abc", nombre: "La 1", logo: "l.png", grupo: "Noticias", url: "http://p/1.ts" };
const telediario = {
  inicio: new Date(1_700_000_000_000),
  fin: new Date(1_700_000_360_000),
  titulo: "Telediario",
  descripcion: "",
};
const enlace = "https://d.alldebrid.com/dl/x/peli-1.mkv";

// Each kind: the request its builder makes, and what its item id reads back as.
describe("una petición por clase de elemento", () => {
  it.each<[string, () => Reproduccion | null, Reproduccion, ItemReproducible]>([
    [
      "canal en vivo: nombre y categoría mostrados, sin las marcas de la vista",
      () => reproduccionCanal(canal),
      {
        tipo: "vivo",
        canal: { id: "c-1", nombre: "Uno HD", logo: "l.png", grupo: "Deportes", url: canal.url },
      },
      { tipo: "canal", canal: "c-1" },
    ],
    [
      "película con la dirección del panel",
      () => reproduccionPelicula(pelicula, cred, "Acción"),
      {
        tipo: "vod",
        canal: {
          id: "vod-42",
          nombre: "Mía",
          logo: "p.jpg",
          grupo: "Acción",
          url: "http://panel.tv:8080/movie/ana/a%2Fb%23/42.mkv",
        },
      },
      { tipo: "pelicula", pelicula: "42" },
    ],
    [
      "película de categoría oculta o desconocida: en «Películas»",
      () => reproduccionPelicula(pelicula, cred, null),
      {
        tipo: "vod",
        canal: {
          id: "vod-42",
          nombre: "Mía",
          logo: "p.jpg",
          grupo: "Películas",
          url: "http://panel.tv:8080/movie/ana/a%2Fb%23/42.mkv",
        },
      },
      { tipo: "pelicula", pelicula: "42" },
    ],
    [
      "episodio cuyo título ya empieza por la serie",
      () => reproduccionEpisodio(episodio("Mi serie S01E01"), serie, cred),
      {
        tipo: "vod",
        canal: {
          id: "episodio-e7",
          nombre: "Mi serie S01E01",
          logo: serie.poster,
          grupo: "Mi serie",
          url: "http://panel.tv:8080/series/ana/a%2Fb%23/e7.mp4",
        },
      },
      { tipo: "episodio", episodio: "e7" },
    ],
    [
      "episodio con otro título: la serie delante",
      () => reproduccionEpisodio(episodio("Piloto"), serie, cred),
      {
        tipo: "vod",
        canal: {
          id: "episodio-e7",
          nombre: "Mi serie · Piloto",
          logo: serie.poster,
          grupo: "Mi serie",
          url: "http://panel.tv:8080/series/ana/a%2Fb%23/e7.mp4",
        },
      },
      { tipo: "episodio", episodio: "e7" },
    ],
    [
      "diferido: el registro del directo con el programa y su dirección",
      () => reproduccionDiferida(vivo, telediario, "http://x/timeshift"),
      {
        tipo: "vod",
        canal: {
          id: "diferido-abc-1700000000000",
          nombre: "Telediario · La 1",
          logo: "l.png",
          grupo: "Noticias",
          url: "http://x/timeshift",
        },
      },
      { tipo: "diferido", canal: "abc", inicio: 1_700_000_000_000 },
    ],
    [
      "diferido de un canal cuyo id lleva guiones y cifras",
      () => reproduccionDiferida({ ...vivo, id: "a-1-2" }, telediario, "http://x/t"),
      {
        tipo: "vod",
        canal: {
          id: "diferido-a-1-2-1700000000000",
          nombre: "Telediario · La 1",
          logo: "l.png",
          grupo: "Noticias",
          url: "http://x/t",
        },
      },
      { tipo: "diferido", canal: "a-1-2", inicio: 1_700_000_000_000 },
    ],
    [
      "archivo de AllDebrid, con el póster que le puso la pantalla",
      () => reproduccionAllDebrid({ ...itemAllDebrid("peli-1.mkv", enlace), logo: "t.jpg" }),
      {
        tipo: "vod",
        canal: {
          id: `alldebrid-${enlace}`,
          nombre: "peli-1.mkv",
          logo: "t.jpg",
          grupo: "AllDebrid",
          url: enlace,
        },
      },
      { tipo: "alldebrid", enlace },
    ],
  ])("%s", (_caso, construir, esperada, item) => {
    const r = construir();
    expect(r).toEqual(esperada);
    expect(leerIdItem(r!.canal.id)).toEqual(item);
    expect(idDeItem(item)).toBe(r!.canal.id);
  });

  it.each<[string, () => Reproduccion | null]>([
    ["película sin credenciales", () => reproduccionPelicula(pelicula, null, "x")],
    ["episodio sin credenciales", () => reproduccionEpisodio(episodio("x"), serie, null)],
    ["episodio sin serie abierta", () => reproduccionEpisodio(episodio("x"), null, cred)],
  ])("%s: no hay petición", (_caso, construir) => {
    expect(construir()).toBeNull();
  });
});

describe("ids que no son de ninguna clase con prefijo", () => {
  it.each<[string, ItemReproducible]>([
    ["1a2b3c", { tipo: "canal", canal: "1a2b3c" }],
    ["1a2b3c~2", { tipo: "canal", canal: "1a2b3c~2" }],
    // A catch-up id without its start is not one: only a channel could be named so.
    ["diferido-abc", { tipo: "canal", canal: "diferido-abc" }],
    ["diferido-abc-", { tipo: "canal", canal: "diferido-abc-" }],
    ["Vod-1", { tipo: "canal", canal: "Vod-1" }],
    ["", { tipo: "canal", canal: "" }],
  ])("«%s»", (id, item) => {
    expect(leerIdItem(id)).toEqual(item);
    expect(idDeItem(item)).toBe(id);
  });
});
