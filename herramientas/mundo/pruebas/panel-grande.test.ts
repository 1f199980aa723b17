import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { cuerpoPorTrozos, existeEpisodioGrande, idEpisodioGrande, panelGrandeDe, serieGrande } from "../src/xtream/panel-grande.ts";
import { mundoDePrueba, traerJson } from "./ayuda.ts";

async function texto(r: NodeJS.ReadableStream): Promise<string> {
  const trozos: Buffer[] = [];
  for await (const t of r) trozos.push(t as Buffer);
  return Buffer.concat(trozos).toString();
}

describe("panel grande", () => {
  const mundo = mundoDePrueba();
  const api = (usuario: string, accion: string, extra = "", clave = "grande") =>
    traerJson(`${mundo().origen}/player_api.php?username=${usuario}&password=${clave}&action=${accion}${extra}`).then((r) => r.cuerpo);

  it("las cuentas grande y grande-C-P-S dan sus tamaños; lo demás no es el panel grande", () => {
    const casos: [string, string, unknown][] = [
      ["grande", "grande", { canales: 30000, peliculas: 150000, series: 30000 }],
      ["grande-10-0-3", "grande", { canales: 10, peliculas: 0, series: 3 }],
      ["grande-1000000-1-1", "grande", { canales: 1000000, peliculas: 1, series: 1 }],
      ["grande-1000001-1-1", "grande", null],
      ["grande-10-0", "grande", null],
      ["grande", "demo", null],
      ["demo", "grande", null],
    ];
    for (const [usuario, clave, tamano] of casos) assert.deepEqual(panelGrandeDe(usuario, clave)?.tamano ?? null, tamano, `${usuario}/${clave}`);
  });

  it("cada lista trae tantos elementos como dice la cuenta, los mismos en cada petición", async () => {
    const u = "grande-300-500-40";
    const [canales, peliculas, series] = await Promise.all(["get_live_streams", "get_vod_streams", "get_series"].map((a) => api(u, a)));
    assert.deepEqual([canales.length, peliculas.length, series.length], [300, 500, 40]);
    assert.deepEqual(await api(u, "get_vod_streams"), peliculas);
    assert.equal(new Set(peliculas.map((p: any) => p.stream_id)).size, 500);
    // The same index gives the same film whatever the panel's size.
    assert.deepEqual((await api("grande-0-20-0", "get_vod_streams"))[7], peliculas[7]);
    const nombres = new Map((await api(u, "get_live_categories")).map((c: any) => [c.category_id, c.category_name]));
    const usadas = new Set(canales.map((c: any) => c.category_id));
    for (const id of usadas) assert.ok(nombres.has(id), `categoría ${id} con nombre`);
    assert.ok(usadas.size > 20, "los canales se reparten en muchas categorías");
    const filtrados = await api(u, "get_live_streams", `&category_id=${canales[0].category_id}`);
    assert.deepEqual(filtrados, canales.filter((c: any) => c.category_id === canales[0].category_id));
  });

  it("el detalle de una serie se hace al pedirlo y sus episodios se sirven; un id de fuera es desconocido", async () => {
    const info = await api("grande-0-0-40", "get_series_info", "&series_id=17");
    const s = serieGrande(17);
    assert.deepEqual(Object.keys(info.episodes), Array.from({ length: s.temporadas }, (_, i) => String(i + 1)));
    const ep = info.episodes["1"][0];
    assert.equal(ep.id, String(idEpisodioGrande(17, 1, 1)));
    const rango = { headers: { Range: "bytes=0-3" } };
    assert.equal((await fetch(`${mundo().origen}/series/grande-0-0-40/grande/${ep.id}.mp4`, rango)).status, 206);
    assert.equal((await fetch(`${mundo().origen}/movie/grande-0-2-0/grande/1000002.mkv`, rango)).status, 206);
    assert.equal((await fetch(`${mundo().origen}/movie/grande-0-2-0/grande/1000003.mkv`, rango)).status, 404);
    assert.equal((await api("grande-0-0-40", "get_series_info", "&series_id=41")).episodes, undefined);
  });

  it("existeEpisodioGrande acepta solo temporadas y episodios que la serie tiene", () => {
    const t = { canales: 0, peliculas: 0, series: 5 };
    const s = serieGrande(3);
    const casos: [number, boolean][] = [
      [idEpisodioGrande(3, 1, 1), true],
      [idEpisodioGrande(3, s.temporadas, s.episodios), true],
      [idEpisodioGrande(3, s.temporadas + 1, 1), false],
      [idEpisodioGrande(3, 1, s.episodios + 1), false],
      [idEpisodioGrande(3, 0, 1), false],
      [idEpisodioGrande(6, 1, 1), false],
      [idEpisodioGrande(0, 1, 1), false],
      [5, false],
    ];
    for (const [id, existe] of casos) assert.equal(existeEpisodioGrande(t, id), existe, String(id));
  });

  it("la lista get.php trae los canales y las películas, con direcciones que responden", async () => {
    const r = await fetch(`${mundo().origen}/get.php?username=grande-4-3-2&password=grande&type=m3u_plus&output=ts`);
    const lista = await r.text();
    const direcciones = lista.split("\n").filter((l) => l.startsWith("http"));
    assert.equal(direcciones.length, 7);
    assert.ok(direcciones.slice(0, 4).every((d) => /\/live\/grande-4-3-2\/grande\/\d+\.ts$/.test(d)));
    const pelicula = await fetch(direcciones[4]!, { headers: { Range: "bytes=0-3" } });
    assert.equal(pelicula.status, 206);
  });

  it("cuerpoPorTrozos escribe un JSON válido con y sin elementos, saltando los null", async () => {
    const casos: [number, (i: number) => string | null, string][] = [
      [0, () => "1", "[]"],
      [3, (i) => (i === 1 ? null : String(i)), "[0,2]"],
      [3, () => null, "[]"],
      [20000, (i) => `"${"x".repeat(i % 7)}"`, JSON.stringify(Array.from({ length: 20000 }, (_, i) => "x".repeat(i % 7)))],
    ];
    for (const [n, linea, esperado] of casos) assert.equal(await texto(cuerpoPorTrozos(n, linea)), esperado);
  });
});
