import assert from "node:assert/strict";
import { get } from "node:http";
import { describe, it } from "node:test";
import { gunzipSync } from "node:zlib";
import { mundoDePrueba, traerJson } from "./ayuda.ts";
import { fechaXmltv } from "../src/xtream/xmltv.ts";

/** Programmes of one channel in an XMLTV text: start, stop and title. */
function programas(xml: string, canal: string): { start: string; stop: string; titulo: string }[] {
  const r = [];
  const re = new RegExp(`<programme start="([^"]+)" stop="([^"]+)" channel="${canal}">\\n(?:    <title lang="es">([^<]*)</title>\\n)?`, "g");
  for (const m of xml.matchAll(re)) r.push({ start: m[1]!, stop: m[2]!, titulo: m[3] ?? "" });
  return r;
}

describe("guías XMLTV", () => {
  const mundo = mundoDePrueba();

  it("xmltv.php del panel dice lo mismo que la guía corta, con la hora de la zona de la cuenta", async () => {
    for (const [u, p] of [["demo", "demo"], ["lejano", "lejano"]]) {
      const r = await fetch(`${mundo().origen}/xmltv.php?username=${u}&password=${p}`);
      assert.equal(r.status, 200);
      const xml = await r.text();
      const corta = (await traerJson(`${mundo().origen}/player_api.php?username=${u}&password=${p}&action=get_short_epg&stream_id=1&limit=3`)).cuerpo.epg_listings;
      const zona = u === "lejano" ? "Asia/Kolkata" : "Europe/Madrid";
      const larga = programas(xml, "mundo1.es");
      for (const e of corta) {
        const inicio = fechaXmltv(Number(e.start_timestamp), zona);
        const p = larga.find((x) => x.start === inicio);
        assert.ok(p, `falta el programa de ${inicio}`);
        assert.equal(p.titulo, Buffer.from(e.title, "base64").toString("utf8"));
        assert.equal(p.stop, fechaXmltv(Number(e.stop_timestamp), zona));
      }
      if (u === "lejano") assert.match(larga[0]!.start, / \+0530$/);
    }
    assert.equal((await fetch(`${mundo().origen}/xmltv.php?username=demo&password=mal`)).status, 401);
  });

  it("la lista básica anuncia su guía, que se sirve plana y comprimida con los mismos bytes", async () => {
    const m3u = await (await fetch(`${mundo().origen}/listas/basica.m3u`)).text();
    const url = /^#EXTM3U x-tvg-url="([^"]+)"/.exec(m3u)?.[1];
    assert.equal(url, `${mundo().origen}/guias/mundo.xml.gz`);
    const gz = Buffer.from(await (await fetch(url!)).arrayBuffer());
    assert.deepEqual([...gz.subarray(0, 2)], [0x1f, 0x8b]);
    const plana = await (await fetch(`${mundo().origen}/guias/mundo.xml`)).text();
    const descomprimida = gunzipSync(gz).toString("utf8");
    // Made a moment apart: the same unless a slot changed in between.
    assert.equal(descomprimida.slice(0, 2000), plana.slice(0, 2000));
    assert.match(plana, /<channel id="mundo1.es">\n    <display-name>Mundo Noticias HD<\/display-name>/);
    // A day back and a day ahead of 30-minute slots (one more when now is inside a slot).
    const n = programas(plana, "mundo1.es").length;
    assert.ok(n === 96 || n === 97, `${n} programas`);
  });

  it("las variantes hostiles son lo que dicen ser", async () => {
    const traer = async (v: string) => Buffer.from(await (await fetch(`${mundo().origen}/guias/hostiles/${v}`)).arrayBuffer());
    const cortada = (await traer("cortada.xml")).toString();
    assert.ok(cortada.startsWith("<?xml") && !cortada.includes("</tv>"));
    assert.match((await traer("bomba-entidades.xml")).toString(), /<!ENTITY i "(&h;){10}">/);
    assert.match((await traer("entidad-externa.xml")).toString(), /<!ENTITY secreto SYSTEM "file:/);
    assert.match((await traer("fechas-malas.xml")).toString(), /start="20250631100000 \+0000"/);
    const latin1 = await traer("latin1.xml");
    assert.ok(!latin1.toString().includes("encoding="));
    assert.ok(latin1.includes(Buffer.from([0xf3])), "ó en Latin-1");
    assert.throws(() => new TextDecoder("utf-8", { fatal: true }).decode(latin1));
    assert.deepEqual([...(await traer("latin1.xml.gz")).subarray(0, 2)], [0x1f, 0x8b]);
    const bomba = await traer("bomba-gzip.xml.gz");
    assert.ok(bomba.length < 2 << 20, `${bomba.length} bytes de gzip`);
    assert.equal((await fetch(`${mundo().origen}/guias/hostiles/nada.xml`)).status, 404);
  });

  it("la guía sin fin no termina nunca", async () => {
    const leidos = await new Promise<number>((resolve, reject) => {
      let n = 0;
      const req = get(`${mundo().origen}/guias/hostiles/sin-fin.xml`, (res) => {
        res.on("data", (d: Buffer) => {
          n += d.length;
          if (n > 4 << 20) {
            req.destroy();
            resolve(n);
          }
        });
        res.on("end", () => reject(new Error(`terminó tras ${n} bytes`)));
      });
      req.on("error", () => {});
    });
    assert.ok(leidos > 4 << 20);
  });
});
