// Who takes a key when several layers are live at once: the shell's back action, a dialog,
// the player's controls and full screen, the overlay on the picture, and the live screen's
// channel number and full-screen keys, all with their real hooks.
import { act, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useAtras, useTeclaAtras, vaciarPilaAtras } from "../../navegacion/atras";
import { instalarNavegacion } from "../../navegacion/navegador";
import { sustituirPuente } from "../../plataforma";
import { useControles } from "../../reproductor/usarControles";
import { usePantallaCompleta } from "../../reproductor/usarPantallaCompleta";
import { CapaDialogos } from "../comun/CapaDialogos";
import { confirmar, vaciarDialogos } from "../comun/dialogos";
import { ESPERA_NUMERO_MS } from "../en-vivo/reglas";
import { useNumeroCanal, useTeclasPantallaCompleta } from "../en-vivo/usarTeclasVivo";

interface Escena {
  completa?: boolean;
  /** The live overlay shown over the picture (its back step sits above the stack). */
  superposicion?: boolean;
  /** A screen below with a back step of its own. */
  pantalla?: boolean;
  dialogo?: boolean;
}

let hechos: string[] = [];
const anotar = (h: string) => () => void hechos.push(h);

function Banco({ completa = false, superposicion = false, pantalla = true }: Escena) {
  const imagen = useRef<HTMLDivElement>(null);
  useTeclaAtras(anotar("dialogoSalir"));
  useAtras(pantalla, anotar("atras:pantalla"));
  useAtras(superposicion, anotar("atras:superposicion"), true);
  usePantallaCompleta(imagen, completa, anotar("salePantallaCompleta"));
  const { visibles } = useControles(false);
  useNumeroCanal(true, (n) => hechos.push(`numero:${n}`));
  useTeclasPantallaCompleta(completa, {
    zapear: () => (hechos.push("zapea"), true),
    salir: anotar("saleVivo"),
    alternarFavorito: anotar("favorito"),
    mostrarInfo: anotar("info"),
  });
  return (
    <div className={completa ? "rp-completa" : undefined} data-controles={visibles ? "si" : "no"}>
      <button type="button" data-prueba="fila">
        Canal 1
      </button>
      <input type="text" data-prueba="campo" />
      <div className="rp-imagen" ref={imagen}>
        <button type="button" data-prueba="control">
          ▶
        </button>
      </div>
    </div>
  );
}

let quitarNavegacion: () => void;
beforeEach(() => {
  vi.useFakeTimers();
  hechos = [];
  sustituirPuente(async () => {
    throw "sin anfitrión";
  });
  quitarNavegacion = instalarNavegacion();
});
afterEach(() => {
  quitarNavegacion();
  act(vaciarDialogos);
  vaciarPilaAtras();
  sustituirPuente(null);
  vi.useRealTimers();
});

type Destino = "fila" | "campo" | "control" | "dialogo";

type Caso = [string, Escena, Destino, string, boolean, string[], "si" | "no", boolean];

// caso, escena, foco, tecla, repetida → lo que se hizo, controles tras la tecla, la ve el foco
// prettier-ignore
const CASOS: Caso[] = [
  ["↓ a pantalla completa con la superposición oculta", { completa: true }, "fila", "ArrowDown", false, ["zapea"], "si", false],
  ["↓ fuera de pantalla completa es del navegador", {}, "fila", "ArrowDown", false, [], "si", true],
  ["↓ con un diálogo sobre la pantalla completa", { completa: true, dialogo: true }, "dialogo", "ArrowDown", false, [], "no", true],
  ["Escape con un diálogo abierto sobre la pantalla completa", { completa: true, dialogo: true }, "dialogo", "Escape", false, ["dialogo:false"], "no", true],
  ["Escape a pantalla completa con la superposición encima", { completa: true, superposicion: true }, "fila", "Escape", false, ["atras:superposicion"], "no", true],
  ["Escape a pantalla completa sin nada encima", { completa: true }, "fila", "Escape", false, ["salePantallaCompleta"], "no", false],
  ["Escape fuera de pantalla completa", {}, "fila", "Escape", false, ["atras:pantalla"], "no", true],
  ["Escape con la pila vacía", { pantalla: false }, "fila", "Escape", false, ["dialogoSalir"], "no", true],
  ["una cifra en «En Vivo»", {}, "fila", "5", false, ["numero:5"], "si", false],
  ["una cifra a pantalla completa", { completa: true }, "fila", "5", false, ["numero:5"], "si", false],
  ["una cifra en un campo de texto", {}, "campo", "5", false, [], "si", true],
  ["una cifra con un diálogo abierto", { dialogo: true }, "dialogo", "5", false, [], "no", true],
  ["Enter en la fila que quedó tras la imagen a pantalla completa", { completa: true }, "fila", "Enter", false, ["saleVivo"], "si", false],
  ["Enter en un control de la imagen a pantalla completa", { completa: true }, "control", "Enter", false, [], "si", true],
  ["Enter repetido a pantalla completa", { completa: true }, "fila", "Enter", true, [], "no", false],
];

it.each(CASOS)("%s", async (_, escena, foco, tecla, repetida, esperados, controles, laVeElFoco) => {
  const { container } = render(
    <>
      <Banco {...escena} />
      <CapaDialogos />
    </>,
  );
  // The controls hide after 4 s without activity: the key must be what shows them.
  act(() => vi.advanceTimersByTime(5000));
  if (escena.dialogo)
    act(() => {
      void confirmar("¿Borrar?").then((r) => hechos.push(`dialogo:${r}`));
    });
  const destino =
    foco === "dialogo"
      ? (document.activeElement as HTMLElement)
      : container.querySelector<HTMLElement>(`[data-prueba="${foco}"]`)!;
  if (foco === "dialogo") expect(destino.closest('[aria-modal="true"]')).not.toBeNull();
  let vista = false;
  destino.addEventListener("keydown", () => (vista = true));

  await act(async () => {
    destino.dispatchEvent(
      new KeyboardEvent("keydown", {
        key: tecla,
        repeat: repetida,
        bubbles: true,
        cancelable: true,
      }),
    );
  });
  await act(async () => vi.advanceTimersByTime(ESPERA_NUMERO_MS + 10));

  expect(hechos).toEqual(esperados);
  expect(container.querySelector("[data-controles]")!.getAttribute("data-controles")).toBe(
    controles,
  );
  expect(vista).toBe(laVeElFoco);
});
