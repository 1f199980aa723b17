// @vitest-environment node
import { createDecipheriv, pbkdf2Sync } from "node:crypto";
import { cifrar, descifrar, esSobre, type Sobre } from "./sobre";

const CLAVE = "JKMN-PQRS";
const NO_COINCIDE = "No se ha podido descifrar la lista: la clave del panel no coincide.";

describe("cifrar / descifrar", () => {
  it.each([
    ["an M3U origin", { url: "http://ejemplo.tv/lista.m3u?username=ana&password=ñ€🎬" }],
    ["credentials", { servidor: "panel.tv:8080/", usuario: "ana", contrasena: "x\"y'z" }],
    ["an array", [1, "dos", null, { tres: true }]],
    ["a string", "solo texto"],
    ["null", null],
  ])("round trip of %s", async (_, valor) => {
    expect(await descifrar(await cifrar(valor, CLAVE), CLAVE)).toEqual(valor);
  });

  it("makes a fresh salt and nonce every time", async () => {
    const a = await cifrar({ url: "x" }, CLAVE);
    const b = await cifrar({ url: "x" }, CLAVE);
    expect(a.sal).not.toBe(b.sal);
    expect(a.iv).not.toBe(b.iv);
    expect(a.ct).not.toBe(b.ct);
    expect(await descifrar(b, CLAVE)).toEqual({ url: "x" });
  });

  // What the web panel (another implementation) does with the same envelope.
  it("is PBKDF2-SHA-256 210000 and AES-256-GCM with the tag after the ciphertext", async () => {
    const sobre = await cifrar({ url: "http://a/b" }, CLAVE);
    expect(sobre.v).toBe(1);
    const sal = Buffer.from(sobre.sal, "base64");
    const iv = Buffer.from(sobre.iv, "base64");
    const ct = Buffer.from(sobre.ct, "base64");
    expect([sal.length, iv.length]).toEqual([16, 12]);
    const clave = pbkdf2Sync(CLAVE, sal, 210000, 32, "sha256");
    const d = createDecipheriv("aes-256-gcm", clave, iv);
    d.setAuthTag(ct.subarray(ct.length - 16));
    const claro = Buffer.concat([d.update(ct.subarray(0, ct.length - 16)), d.final()]);
    expect(claro.toString("utf8")).toBe('{"url":"http://a/b"}');
  });

  const damaged = (s: Sobre, cambio: Partial<Sobre>) => ({ ...s, ...cambio });
  const voltearByte = (b64: string) => {
    const b = Buffer.from(b64, "base64");
    b[0] ^= 1;
    return b.toString("base64");
  };
  it.each([
    ["another key", (s: Sobre) => s, "ABCD-EFGH"],
    ["a changed ciphertext", (s: Sobre) => damaged(s, { ct: voltearByte(s.ct) }), CLAVE],
    ["another salt", (s: Sobre) => damaged(s, { sal: btoa("0123456789abcdef") }), CLAVE],
    ["a nonce that is not base64", (s: Sobre) => damaged(s, { iv: "¿?" }), CLAVE],
    ["a missing ciphertext", (s: Sobre) => damaged(s, { ct: undefined }), CLAVE],
  ])("%s fails with the key message", async (_, estropear, clave) => {
    const sobre = estropear(await cifrar({ url: "x" }, CLAVE));
    await expect(descifrar(sobre, clave)).rejects.toThrow(NO_COINCIDE);
  });
});

describe("esSobre", () => {
  it.each([
    [{ v: 1, sal: "", iv: "", ct: "" }, true],
    [{ v: 1 }, true],
    [{ v: 2, sal: "", iv: "", ct: "" }, false],
    [{ v: "1" }, false],
    [{ url: "x" }, false],
    [null, false],
    ['{"v":1}', false],
  ])("%j → %s", (valor, esperado) => {
    expect(esSobre(valor)).toBe(esperado);
  });
});
