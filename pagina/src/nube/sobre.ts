// The encrypted envelope { v, sal, iv, ct } in which list contents and the configuration
// backup leave the device: PBKDF2-SHA-256 over the management key, then AES-GCM.

export interface Sobre {
  v: 1;
  /** Standard base64 of the 16-byte salt. */
  sal: string;
  /** Standard base64 of the 12-byte AES-GCM nonce. */
  iv: string;
  /** Standard base64 of the ciphertext followed by the 16-byte tag. */
  ct: string;
}

export const MENSAJE_CLAVE_NO_COINCIDE =
  "No se ha podido descifrar la lista: la clave del panel no coincide.";

const ITERACIONES = 210000;

export function esSobre(valor: unknown): valor is Sobre {
  return typeof valor === "object" && valor !== null && (valor as { v?: unknown }).v === 1;
}

function aBase64(bytes: Uint8Array): string {
  let binario = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    binario += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binario);
}

/** Throws on text that is not base64 (atob's own error). */
function deBase64(texto: string): Uint8Array<ArrayBuffer> {
  const binario = atob(texto);
  const bytes = new Uint8Array(binario.length);
  for (let i = 0; i < binario.length; i++) bytes[i] = binario.charCodeAt(i);
  return bytes;
}

async function derivarClave(
  claveGestion: string,
  sal: Uint8Array<ArrayBuffer>,
): Promise<CryptoKey> {
  const base = await crypto.subtle.importKey(
    "raw",
    new TextEncoder().encode(claveGestion),
    "PBKDF2",
    false,
    ["deriveKey"],
  );
  return crypto.subtle.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt: sal, iterations: ITERACIONES },
    base,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

/** Encrypts the JSON text of `valor` with a fresh salt and nonce. */
export async function cifrar(valor: unknown, claveGestion: string): Promise<Sobre> {
  const sal = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const clave = await derivarClave(claveGestion, sal);
  const texto = new TextEncoder().encode(JSON.stringify(valor));
  const ct = new Uint8Array(await crypto.subtle.encrypt({ name: "AES-GCM", iv }, clave, texto));
  return { v: 1, sal: aBase64(sal), iv: aBase64(iv), ct: aBase64(ct) };
}

/**
 * Decrypts an envelope made with the same management key. A wrong key, damaged data or
 * members that are not base64 all fail with the one message the user can act on.
 */
export async function descifrar<T = unknown>(sobre: Sobre, claveGestion: string): Promise<T> {
  let texto: string;
  try {
    const clave = await derivarClave(claveGestion, deBase64(sobre.sal));
    const claro = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv: deBase64(sobre.iv) },
      clave,
      deBase64(sobre.ct),
    );
    texto = new TextDecoder("utf-8", { fatal: true }).decode(claro);
  } catch {
    throw new Error(MENSAJE_CLAVE_NO_COINCIDE);
  }
  try {
    return JSON.parse(texto) as T;
  } catch {
    throw new Error("No se ha podido descifrar la lista: su contenido no se entiende.");
  }
}
