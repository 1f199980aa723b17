import { createHash, type KeyObject } from "node:crypto";
import type { Contexto } from "../contexto.ts";
import type { Enrutador } from "../http/servidor.ts";
import { noEncontrado, texto, type Respuesta } from "../http/tipos.ts";
import { firmarSobre } from "./firma.ts";

/**
 * The maker's update site: "/descargas/manifiesto.txt" as a signed envelope in one of several
 * variants, and the installer files it announces.
 */
export const VARIANTES = [
  "nueva", // a newer version with a Windows download
  "igual", // the version of this checkout
  "vieja", // an older one (0.1.9 against 0.1.16: numeric, not textual, comparison)
  "alterada", // the payload changed after signing
  "sin-firma", // the bare JSON, not an envelope
  "clave-desconocida", // signed, but naming key number 2
  "sin-windows", // only an Android download
  "digest-erroneo", // the Windows digest does not match the file
  "digest-mayusculas", // the digest in upper case with a trailing blank, no release notes
] as const;
export type Variante = (typeof VARIANTES)[number];

function triple(v: string): [number, number, number] {
  const [a = 0, b = 0, c = 0] = v.split(".").map((x) => Number.parseInt(x, 10) || 0);
  return [a, b, c];
}

export function versionNueva(actual: string): string {
  const [a, b] = triple(actual);
  return `${a}.${b + 1}.0`;
}

export function versionVieja(actual: string): string {
  const [a, b, c] = triple(actual);
  if (c >= 10) return `${a}.${b}.9`;
  if (c > 0) return `${a}.${b}.${c - 1}`;
  return b > 0 ? `${a}.${b - 1}.99` : "0.0.1";
}

/**
 * A harmless stand-in installer: a shell script that writes the arguments it was started
 * with to its working directory (the program starts it in its download folder, from a
 * sealed copy, so "$0" is no path on disk), so that a test can see the program launched it.
 */
export function instalador(version: string): Buffer {
  return Buffer.from(
    [
      "#!/bin/sh",
      `# Instalador de prueba del mundo local (versión ${version}): no instala nada.`,
      "printf '%s\\n' \"$@\" > instalador-lanzado.txt",
      "",
    ].join("\n"),
  );
}

function sha256(b: Buffer): string {
  return createHash("sha256").update(b).digest("hex");
}

export function manifiesto(variante: Variante, ctx: Contexto, privada: KeyObject): string {
  const actual = ctx.versionPrograma;
  const version = variante === "igual" ? actual : variante === "vieja" ? versionVieja(actual) : versionNueva(actual);
  const archivo = instalador(version);
  const digest =
    variante === "digest-erroneo" ? sha256(Buffer.from("otro contenido")) : variante === "digest-mayusculas" ? `${sha256(archivo).toUpperCase()} ` : sha256(archivo);
  const windows = { url: `${ctx.origen()}/descargas/Lumo-Player-${version}-setup.exe`, sha256: digest, bytes: archivo.length };
  const android = { url: `${ctx.origen()}/descargas/Lumo-Player-${version}.apk`, sha256: sha256(Buffer.from("apk")), bytes: 3 };
  const carga: Record<string, unknown> = {
    k: variante === "clave-desconocida" ? 2 : 1,
    version,
    ...(variante === "digest-mayusculas" ? {} : { notas: `Novedades de la versión ${version}:\n- Mejoras de estabilidad.\n- Guía de programación más rápida.` }),
    // The Linux build reads `linux`; it gets the same stand-in installer as Windows.
    plataformas: variante === "sin-windows" ? { android } : { windows, linux: windows, android },
  };
  const json = JSON.stringify(carga);
  if (variante === "sin-firma") return `${json}\n`;
  const sobre = firmarSobre(Buffer.from(json), privada);
  if (variante !== "alterada") return `${sobre}\n`;
  // Same length, still valid base64url and JSON, but not what was signed.
  const [v, , firma] = sobre.split(".");
  const cambiado = json.replace(`"version":"${version}"`, `"version":"${version.replace(/^\d/, (d) => String((+d + 1) % 10))}"`);
  return `${v}.${Buffer.from(cambiado).toString("base64url")}.${firma}\n`;
}

export function registrarSitio(e: Enrutador, ctx: Contexto, privada: KeyObject, varianteActual: () => Variante): void {
  const servir = (v: Variante): Respuesta => texto(manifiesto(v, ctx, privada));
  e.agregar("GET", "/descargas/manifiesto.txt", () => servir(varianteActual()));
  e.agregar("GET", "/descargas/variantes/:variante/manifiesto.txt", (pet) =>
    (VARIANTES as readonly string[]).includes(pet.params.variante!) ? servir(pet.params.variante as Variante) : noEncontrado(),
  );
  e.agregar("GET", "/descargas/:archivo", (pet) => {
    const m = /^Lumo-Player-(\d+\.\d+\.\d+)-setup\.exe$/.exec(pet.params.archivo!);
    if (!m) return noEncontrado();
    return { estado: 200, cabeceras: { "Content-Type": "application/octet-stream" }, cuerpo: instalador(m[1]!) };
  });
}
