import { act, render } from "@testing-library/react";
import { useLayoutEffect, useState } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { atras, useAtras, vaciarPilaAtras } from "./atras";

afterEach(vaciarPilaAtras);

function Pasos({ salir }: { salir: () => void }) {
  const [paso, setPaso] = useState(1);
  useAtras(true, () => (paso === 1 ? setPaso(2) : salir()));
  return <p>paso {paso}</p>;
}

it("una pulsación de atrás justo tras redibujar llega al manejador del estado nuevo", async () => {
  const salir = vi.fn();
  const { container } = render(<Pasos salir={salir} />);
  // The second press comes as soon as the new text is in the page, as a key press can.
  const segunda = new Promise<void>((resuelve) => {
    const obs = new MutationObserver(() => {
      obs.disconnect();
      atras();
      resuelve();
    });
    obs.observe(container, { subtree: true, childList: true, characterData: true });
  });
  atras();
  await segunda;
  expect(container.textContent).toBe("paso 2");
  expect(salir).toHaveBeenCalledTimes(1);
});

// The stack's order is the order of the last redraws: within one redraw the inner screen
// registers first and the outer one last; a layer registered above the stack wins anyway.
let redibujarHijo: () => void = () => {};
function Hijo({ sobreTodo, anotar }: { sobreTodo: boolean; anotar(q: string): void }) {
  const [, setN] = useState(0);
  useLayoutEffect(() => {
    redibujarHijo = () => setN((n) => n + 1);
  });
  useAtras(true, () => anotar("hijo"), sobreTodo);
  return null;
}
function Padre(p: { sobreTodo: boolean; anotar(q: string): void; vuelta: number }) {
  useAtras(true, () => p.anotar("padre"));
  return <Hijo sobreTodo={p.sobreTodo} anotar={p.anotar} />;
}

it.each([
  ["montados a la vez: el de fuera", false, "montar", "padre"],
  ["redibujados a la vez: el de fuera", false, "ambos", "padre"],
  ["redibujado solo el hijo: el hijo", false, "hijo", "hijo"],
  ["el hijo sobre todo, redibujado el padre: el hijo", true, "ambos", "hijo"],
] as const)("atrás con padre e hijo registrados, %s", (_, sobreTodo, redibujo, gana) => {
  const llamados: string[] = [];
  const anotar = (q: string) => void llamados.push(q);
  const { rerender } = render(<Padre sobreTodo={sobreTodo} anotar={anotar} vuelta={0} />);
  if (redibujo === "ambos") rerender(<Padre sobreTodo={sobreTodo} anotar={anotar} vuelta={1} />);
  if (redibujo === "hijo") act(redibujarHijo);
  atras();
  expect(llamados).toEqual([gana]);
});
