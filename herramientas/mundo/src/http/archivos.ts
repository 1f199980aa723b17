import { createReadStream, statSync } from "node:fs";
import type { Peticion, Respuesta } from "./tipos.ts";

/** Parses one "bytes=" range against a size; undefined when absent, "invalido" when unsatisfiable. */
export function parsearRango(valor: string | undefined, tamano: number): { desde: number; hasta: number } | "invalido" | undefined {
  if (!valor) return undefined;
  const m = /^bytes=(\d*)-(\d*)$/.exec(valor.trim());
  if (!m || (m[1] === "" && m[2] === "")) return undefined; // several ranges or garbage: whole file
  let desde: number;
  let hasta: number;
  if (m[1] === "") {
    const sufijo = Number(m[2]);
    if (sufijo === 0) return "invalido";
    desde = Math.max(0, tamano - sufijo);
    hasta = tamano - 1;
  } else {
    desde = Number(m[1]);
    hasta = m[2] === "" ? tamano - 1 : Math.min(Number(m[2]), tamano - 1);
  }
  if (desde >= tamano || desde > hasta) return "invalido";
  return { desde, hasta };
}

/** A file with byte-range support (206 with Content-Range, 416 when unsatisfiable). */
export function servirArchivo(pet: Peticion, ruta: string, tipo: string): Respuesta {
  const tamano = statSync(ruta).size;
  const rango = parsearRango(pet.req.headers.range, tamano);
  const comunes = { "Content-Type": tipo, "Accept-Ranges": "bytes" };
  if (rango === "invalido") {
    return { estado: 416, cabeceras: { ...comunes, "Content-Range": `bytes */${tamano}`, "Content-Length": 0 } };
  }
  if (!rango) {
    return {
      estado: 200,
      cabeceras: { ...comunes, "Content-Length": tamano },
      cuerpo: pet.metodo === "HEAD" ? null : createReadStream(ruta),
    };
  }
  return {
    estado: 206,
    cabeceras: {
      ...comunes,
      "Content-Length": rango.hasta - rango.desde + 1,
      "Content-Range": `bytes ${rango.desde}-${rango.hasta}/${tamano}`,
    },
    cuerpo: pet.metodo === "HEAD" ? null : createReadStream(ruta, { start: rango.desde, end: rango.hasta }),
  };
}
