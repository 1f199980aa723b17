// Run counts of the property tests. The normal test run keeps them short; a longer search
// multiplies them: LUMO_PROPIEDADES=50 npx vitest run propiedades
import fc from "fast-check";

const factor = Math.max(1, Number(process.env.LUMO_PROPIEDADES) || 1);

/** fast-check settings for a property that runs `base` times in the normal test run. */
export function ajustes(base: number): fc.Parameters<unknown> {
  return { numRuns: Math.round(base * factor) };
}

/** A test's time limit, stretched with the run counts. */
export function plazo(ms: number): number {
  return ms * factor;
}

/** Texts of any UTF-16 code units, lone surrogates included. */
export const textoCualquiera = fc.string({ unit: "binary", maxLength: 60 });
