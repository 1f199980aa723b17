// The settings gate: unknown while the PIN question is pending, then locked or open.
// It is asked again on every entry; an answer for an earlier entry is dropped.

/** null: not known yet ("Un momento…"); false: locked behind the PIN entry; true: open. */
export type EstadoCompuerta = boolean | null;

/** The gate after the answer to "is a PIN set": unreadable counts as set. */
export function compuertaTrasRespuesta(hayPin: boolean | "error"): EstadoCompuerta {
  return hayPin === false;
}
