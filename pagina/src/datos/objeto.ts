// A plain object read from outside (a store, a panel's answer): arrays and null are not.

export type Objeto = Record<string, unknown>;

export function esObjeto(v: unknown): v is Objeto {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}
