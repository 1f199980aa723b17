import { render } from "@testing-library/react";
import { useState } from "react";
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
