import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from "node:crypto";

/** The encrypted envelope the program stores on the panel: PBKDF2-SHA-256 key, AES-256-GCM. */
export interface SobreCifrado {
  v: 1;
  sal: string;
  iv: string;
  ct: string;
}

const ITERACIONES = 210_000;

function clave(claveGestion: string, sal: Buffer): Buffer {
  return pbkdf2Sync(Buffer.from(claveGestion, "utf8"), sal, ITERACIONES, 32, "sha256");
}

export function cifrar(valor: unknown, claveGestion: string): SobreCifrado {
  const sal = randomBytes(16);
  const iv = randomBytes(12);
  const c = createCipheriv("aes-256-gcm", clave(claveGestion, sal), iv);
  const ct = Buffer.concat([c.update(JSON.stringify(valor), "utf8"), c.final(), c.getAuthTag()]);
  return { v: 1, sal: sal.toString("base64"), iv: iv.toString("base64"), ct: ct.toString("base64") };
}

export function descifrar(sobre: SobreCifrado, claveGestion: string): unknown {
  const ct = Buffer.from(sobre.ct, "base64");
  const d = createDecipheriv("aes-256-gcm", clave(claveGestion, Buffer.from(sobre.sal, "base64")), Buffer.from(sobre.iv, "base64"));
  d.setAuthTag(ct.subarray(ct.length - 16));
  return JSON.parse(Buffer.concat([d.update(ct.subarray(0, ct.length - 16)), d.final()]).toString("utf8"));
}

export function esSobre(v: unknown): v is SobreCifrado {
  return typeof v === "object" && v !== null && (v as { v?: unknown }).v === 1;
}
