// Dialogs inside the page (never the web view's native ones): a queue of questions that
// the dialog layer shows one at a time, each answered by keys or pointer. The callers get
// a promise of the answer.
import type { DialogosBorrado } from "../../datos/gestor-listas";

interface Base {
  id: number;
  mensaje: string;
}
export type PeticionDialogo =
  | (Base & { tipo: "confirmar"; si: string; no: string; responder(si: boolean): void })
  | (Base & { tipo: "avisar"; aceptar: string; responder(): void })
  | (Base & {
      tipo: "pedirTexto";
      secreto: boolean;
      aceptar: string;
      cancelar: string;
      responder(texto: string | null): void;
    });

let cola: readonly PeticionDialogo[] = [];
let siguienteId = 1;
const oyentes = new Set<() => void>();

function cambiar(nueva: readonly PeticionDialogo[]): void {
  cola = nueva;
  for (const f of [...oyentes]) f();
}

export function suscribirDialogos(oyente: () => void): () => void {
  oyentes.add(oyente);
  return () => oyentes.delete(oyente);
}

/** The dialog shown now (the oldest unanswered), or null. */
export function dialogoActual(): PeticionDialogo | null {
  return cola[0] ?? null;
}

type SinRespuesta<T> = T extends PeticionDialogo ? Omit<T, "id" | "responder"> : never;

function encolar<R>(peticion: SinRespuesta<PeticionDialogo>): Promise<R> {
  return new Promise<R>((resolver) => {
    const id = siguienteId++;
    const completa = {
      ...peticion,
      id,
      responder: (valor: R) => {
        if (!cola.some((p) => p.id === id)) return;
        cambiar(cola.filter((p) => p.id !== id));
        resolver(valor);
      },
    } as PeticionDialogo;
    cambiar([...cola, completa]);
  });
}

/** A yes/no question; Escape answers no. */
export function confirmar(
  mensaje: string,
  { si = "Aceptar", no = "Cancelar" }: { si?: string; no?: string } = {},
): Promise<boolean> {
  return encolar({ tipo: "confirmar", mensaje, si, no });
}

/** A message with one button. */
export function avisar(mensaje: string, { aceptar = "Aceptar" } = {}): Promise<void> {
  return encolar({ tipo: "avisar", mensaje, aceptar });
}

/** A question with a text field; null when cancelled. */
export function pedirTexto(
  mensaje: string,
  { secreto = false, aceptar = "Aceptar", cancelar = "Cancelar" } = {},
): Promise<string | null> {
  return encolar({ tipo: "pedirTexto", mensaje, secreto, aceptar, cancelar });
}

/** Tests: forgets every pending dialog without answering. */
export function vaciarDialogos(): void {
  cambiar([]);
}

/** The list manager's removal questions, asked with the page's own dialogs. */
export const dialogosBorrado: DialogosBorrado = {
  pedirTexto: (mensaje) => pedirTexto(mensaje, { secreto: true, aceptar: "Borrar" }),
  avisar: (mensaje) => avisar(mensaje),
  confirmar: (mensaje) => confirmar(mensaje, { si: "Borrar", no: "No" }),
};
