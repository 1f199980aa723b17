import assert from "node:assert/strict";
import { createHash, verify } from "node:crypto";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";
import { clavePublicaDeBytes } from "../src/actualizaciones/firma.ts";
import { mundoDePrueba } from "./ayuda.ts";

const publica = Buffer.from(
  readFileSync(new URL("../../claves-prueba/clave-actualizaciones-prueba.pub", import.meta.url), "utf8").trim(),
  "base64",
);

/**
 * An independent reading of the envelope, step by step as the program checks it, so that a
 * world that signs the wrong bytes or encodes with padding fails here and not in the product.
 */
function verificar(texto: string): { carga: any } | { error: string } {
  const partes = texto.trim().split(".");
  if (partes.length !== 3) return { error: "forma" };
  const [version, carga64, firma64] = partes as [string, string, string];
  if (version !== "v1") return { error: "version" };
  const b64url = /^[A-Za-z0-9_-]*$/;
  if (!b64url.test(carga64) || !b64url.test(firma64)) return { error: "base64url" };
  const firma = Buffer.from(firma64, "base64url");
  if (firma.length !== 64) return { error: "tamaño" };
  const carga = JSON.parse(Buffer.from(carga64, "base64url").toString("utf8"));
  if (!Number.isInteger(carga.k) || carga.k < 0 || carga.k > 255) return { error: "k" };
  const firmado = Buffer.from(`${version}.${carga64}`, "ascii");
  if (!verify(null, firmado, clavePublicaDeBytes(publica), firma)) return { error: "firma" };
  return { carga };
}

describe("sitio de actualizaciones", () => {
  const mundo = mundoDePrueba();

  it("la clave pública de prueba tiene 32 bytes", () => {
    assert.equal(publica.length, 32);
  });

  const casos: [string, string | undefined][] = [
    ["nueva", undefined],
    ["igual", undefined],
    ["vieja", undefined],
    ["sin-windows", undefined],
    ["digest-erroneo", undefined],
    ["digest-mayusculas", undefined],
    ["clave-desconocida", undefined],
    ["alterada", "firma"],
    ["sin-firma", "forma"],
  ];
  for (const [variante, error] of casos) {
    it(`la variante ${variante} ${error ? `falla por ${error}` : "verifica con la clave de prueba"}`, async () => {
      const r = await fetch(`${mundo().origen}/descargas/variantes/${variante}/manifiesto.txt`);
      assert.equal(r.status, 200);
      const v = verificar(await r.text());
      if (error) assert.deepEqual(v, { error });
      else assert.ok("carga" in v, JSON.stringify(v));
    });
  }

  it("el manifiesto por defecto anuncia una versión mayor y un instalador con su digest", async () => {
    const texto = await (await fetch(`${mundo().origen}/descargas/manifiesto.txt`)).text();
    assert.ok(texto.endsWith("\n"), "con salto final, que el programa recorta");
    const v = verificar(texto);
    assert.ok("carga" in v);
    const { k, version, plataformas } = v.carga;
    assert.equal(k, 1);
    const actual = (mundo().control.estado() as { versionPrograma: string }).versionPrograma.split(".").map(Number);
    const [a, b] = version.split(".").map(Number);
    assert.ok(a > actual[0]! || (a === actual[0] && b > actual[1]!), `${version} no es mayor que ${actual.join(".")}`);
    const bytes = Buffer.from(await (await fetch(plataformas.windows.url)).arrayBuffer());
    assert.equal(bytes.length, plataformas.windows.bytes);
    assert.equal(createHash("sha256").update(bytes).digest("hex"), plataformas.windows.sha256);
  });

  it("la variante vieja es 0.1.9, menor que 0.1.16 solo al comparar por números", async () => {
    const vieja = verificar(await (await fetch(`${mundo().origen}/descargas/variantes/vieja/manifiesto.txt`)).text());
    assert.ok("carga" in vieja);
    assert.equal(vieja.carga.version, "0.1.9");
  });

  it("el gancho cambia la variante que sirve la dirección fija", async () => {
    const o = mundo().origen;
    const r = await fetch(`${o}/__mundo/actualizaciones`, { method: "POST", body: JSON.stringify({ variante: "sin-firma" }) });
    assert.equal(r.status, 200);
    assert.deepEqual(verificar(await (await fetch(`${o}/descargas/manifiesto.txt`)).text()), { error: "forma" });
    await fetch(`${o}/__mundo/actualizaciones`, { method: "POST", body: JSON.stringify({ variante: "nueva" }) });
  });
});
