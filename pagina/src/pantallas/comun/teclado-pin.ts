// The PIN entry keypad's state: up to four typed digits, the wrong-PIN mark and the attempt
// being checked. An answer for digits that changed meanwhile is dropped.

export const LONGITUD_PIN = 4;

export interface EstadoTeclado {
  digitos: string;
  incorrecto: boolean;
  /** Bumped whenever the digits change; an answer carries the number it was asked under. */
  intento: number;
}

export const TECLADO_VACIO: EstadoTeclado = { digitos: "", incorrecto: false, intento: 0 };

export type AccionTeclado =
  | { tipo: "digito"; digito: string }
  | { tipo: "borrar" }
  | { tipo: "respuesta"; intento: number; correcto: boolean };

export function teclado(e: EstadoTeclado, a: AccionTeclado): EstadoTeclado {
  switch (a.tipo) {
    case "digito":
      if (!/^[0-9]$/.test(a.digito) || e.digitos.length >= LONGITUD_PIN) return e;
      return { ...e, digitos: e.digitos + a.digito, intento: e.intento + 1 };
    case "borrar":
      if (!e.digitos) return e;
      return { ...e, digitos: e.digitos.slice(0, -1), intento: e.intento + 1 };
    case "respuesta":
      if (a.intento !== e.intento || a.correcto) return e;
      return { digitos: "", incorrecto: true, intento: e.intento + 1 };
  }
}

/** The digits to check now, or null while fewer than four are typed. */
export function pinCompleto(e: EstadoTeclado): string | null {
  return e.digitos.length === LONGITUD_PIN ? e.digitos : null;
}

/** The keys in reading order: three columns, four rows. */
export const TECLAS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "Salir", "0", "⌫"] as const;
