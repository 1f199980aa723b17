import { createPrivateKey, createPublicKey, sign, type KeyObject } from "node:crypto";

// DER headers that turn raw Ed25519 key bytes into the PKCS#8 and SPKI forms Node reads.
const PKCS8_ED25519 = Buffer.from("302e020100300506032b657004220420", "hex");
const SPKI_ED25519 = Buffer.from("302a300506032b6570032100", "hex");

export function clavePrivadaDeSemilla(semillaBase64: string): KeyObject {
  const semilla = Buffer.from(semillaBase64.trim(), "base64");
  if (semilla.length !== 32) throw new Error("La semilla Ed25519 debe tener 32 bytes.");
  return createPrivateKey({ key: Buffer.concat([PKCS8_ED25519, semilla]), format: "der", type: "pkcs8" });
}

export function clavePublicaDeBytes(publica: Buffer): KeyObject {
  return createPublicKey({ key: Buffer.concat([SPKI_ED25519, publica]), format: "der", type: "spki" });
}

/** The 32 raw bytes of the public half, as the program's key table writes them (base64). */
export function publicaEnBase64(privada: KeyObject): string {
  const der = createPublicKey(privada).export({ format: "der", type: "spki" });
  return der.subarray(SPKI_ED25519.length).toString("base64");
}

/** "v1." + base64url(payload) + "." + base64url(Ed25519 signature over the first two parts). */
export function firmarSobre(payload: Buffer, privada: KeyObject): string {
  const firmado = `v1.${payload.toString("base64url")}`;
  return `${firmado}.${sign(null, Buffer.from(firmado, "ascii"), privada).toString("base64url")}`;
}
