// The page's own playlist reader and catch-up addresses (pagina/src/datos, run here through
// tsx) against this world's catch-up M3U: for each way of announcing catch-up, the address
// the page builds for a finished programme of the guide is one the world answers, and it
// lands on that programme's start with every placeholder filled consistently.
import assert from "node:assert/strict";
import { beforeEach, describe, it } from "node:test";
import { mundoDePrueba, traerJson } from "./ayuda.ts";

interface Canal {
  nombre: string;
  url: string;
  tvgId?: string;
  diferido?: { modo: string; dias?: number; correccion?: number };
}
interface Intervalo {
  inicio: Date;
  fin: Date;
}
interface DiferidoM3u {
  urlDiferidoM3U(d: unknown, url: string, p: Intervalo, op: { ahora: number; zona?: string | null }): string | null;
  diferidoM3UDisponible(d: unknown, p: Intervalo, ahora: number): boolean;
}

// Imported by path at run time so that this package's type check stays out of the page's.
const pagina = new URL("../../../pagina/src/", import.meta.url);
const { parsearM3U } = (await import(new URL("datos/m3u.ts", pagina).href)) as { parsearM3U(t: string): Canal[] };
const diferido = (await import(new URL("datos/diferido-m3u.ts", pagina).href)) as DiferidoM3u;

describe("diferido de una lista M3U contra el mundo", () => {
  const mundo = mundoDePrueba();
  let canales: Canal[] = [];
  beforeEach(async () => {
    const o = mundo().origen;
    canales = parsearM3U(await (await fetch(`${o}/listas/diferido.m3u`)).text());
    await fetch(`${o}/__mundo/diferidos-m3u`, { method: "DELETE" });
    await fetch(`${o}/__mundo/diferidos`, { method: "DELETE" });
  });

  /** The panel's short guide of the channel (its tvg-id names the panel's stream). */
  async function guia(c: Canal): Promise<(Intervalo & { titulo: string })[]> {
    const id = /^mundo(\d+)\.es$/.exec(c.tvgId ?? "")![1];
    const { cuerpo } = await traerJson(`${mundo().origen}/player_api.php?username=demo&password=demo&action=get_short_epg&stream_id=${id}&limit=6`);
    return (cuerpo.epg_listings as Record<string, string>[]).map((e) => ({
      inicio: new Date(Number(e.start_timestamp) * 1000),
      fin: new Date(Number(e.stop_timestamp) * 1000),
      titulo: Buffer.from(e.title!, "base64").toString("utf8"),
    }));
  }

  /** The address of the first finished programme offered, fetched as the player would start it. */
  async function pedirDiferido(c: Canal, zona: string | null = null) {
    const ahora = Date.now();
    const elegido = (await guia(c)).find((p) => diferido.diferidoM3UDisponible(c.diferido, p, ahora));
    assert.ok(elegido, `${c.nombre}: un programa ya emitido se ofrece en diferido`);
    const url = diferido.urlDiferidoM3U(c.diferido, c.url, elegido, { ahora, zona });
    assert.ok(url, `${c.nombre}: hay dirección`);
    let r = await fetch(url, { headers: { Range: "bytes=0-187" } });
    assert.ok(r.status === 200 || r.status === 206, `${c.nombre}: ${url} → ${r.status} ${await r.clone().text()}`);
    if ((r.headers.get("content-type") ?? "").includes("mpegurl")) {
      // An on-demand HLS playlist of the programme: its segment must answer too.
      const lista = await r.text();
      assert.match(lista, /#EXT-X-ENDLIST/);
      const segmento = lista.split("\n").find((l) => l && !l.startsWith("#"))!;
      r = await fetch(new URL(segmento, url), { headers: { Range: "bytes=0-187" } });
      assert.equal(r.status, 206);
    }
    assert.equal((await r.arrayBuffer()).byteLength > 0, true);
    return { url, elegido };
  }

  const CASOS: [string, string][] = [
    ["Diferido por plantilla", "default"],
    ["Diferido por plantilla con dólar", "default"],
    ["Diferido añadido a la dirección", "append"],
    ["Diferido por desplazamiento", "shift"],
    ["Diferido Flussonic HLS", "flussonic"],
    ["Diferido Flussonic TS", "flussonic"],
  ];

  for (const [nombre, modo] of CASOS) {
    it(`${nombre} (${modo}): el mundo recibe el comienzo del programa elegido`, async () => {
      const c = canales.find((x) => x.nombre === nombre);
      assert.ok(c, "el canal está en la lista");
      assert.equal(c.diferido?.modo, modo);
      const { url, elegido } = await pedirDiferido(c);
      const registros = (await traerJson(`${mundo().origen}/__mundo/diferidos-m3u`)).cuerpo as {
        modo: string;
        direccion: string;
        programa: { titulo: string; inicio: string };
        alComienzo: boolean;
        errores: string[];
        estado: number;
      }[];
      assert.equal(registros.length, 1, "una sola petición de archivo");
      const [r] = registros;
      const u = new URL(url);
      assert.deepEqual(
        { modo: r!.modo, direccion: r!.direccion, titulo: r!.programa.titulo, inicio: r!.programa.inicio, alComienzo: r!.alComienzo, errores: r!.errores },
        { modo, direccion: u.pathname + u.search, titulo: elegido.titulo, inicio: elegido.inicio.toISOString(), alComienzo: true, errores: [] },
      );
    });
  }

  it("xc: la dirección de panel cae en el programa elegido, en la hora del panel", async () => {
    const c = canales.find((x) => x.diferido?.modo === "xc")!;
    const { elegido } = await pedirDiferido(c, "Europe/Madrid");
    const [r] = (await traerJson(`${mundo().origen}/__mundo/diferidos`)).cuerpo as { alComienzo: boolean; programa: { titulo: string; inicio: string } }[];
    assert.deepEqual(
      { alComienzo: r!.alComienzo, titulo: r!.programa.titulo, inicio: r!.programa.inicio },
      { alComienzo: true, titulo: elegido.titulo, inicio: elegido.inicio.toISOString() },
    );
  });

  it("el mundo no responde fuera del archivo, ni con un marcador mal rellenado, ni sin la ficha", async () => {
    const o = mundo().origen;
    const c = canales.find((x) => x.nombre === "Diferido por desplazamiento")!;
    const hace = (h: number) => new Date(Date.now() - h * 3_600_000);
    // Three days back on a channel that keeps two.
    const viejo = diferido.urlDiferidoM3U(c.diferido, c.url, { inicio: hace(72), fin: hace(71.5) }, { ahora: Date.now() })!;
    assert.equal((await fetch(viejo)).status, 404);
    const plantilla = canales.find((x) => x.nombre === "Diferido por plantilla")!;
    const bueno = diferido.urlDiferidoM3U(plantilla.diferido, plantilla.url, { inicio: hace(2), fin: hace(1.5) }, { ahora: Date.now() })!;
    const u = new URL(bueno);
    u.searchParams.set("min", String(Number(u.searchParams.get("min")) + 1));
    assert.equal((await fetch(u)).status, 400);
    assert.equal((await fetch(bueno.replace("token=mundo", "token=otra"))).status, 403);
    const registros = (await traerJson(`${o}/__mundo/diferidos-m3u`)).cuerpo as { estado: number; errores: string[] }[];
    assert.deepEqual(
      registros.map((r) => [r.estado, r.errores]),
      [
        [404, []],
        [400, ["minutos 31"]],
      ],
    );
  });
});
