import { renderHook } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { useEffectVigente } from "./usarVigente";

/** A promise settled by hand. */
function diferida() {
  let resolver!: (v: string) => void;
  const promesa = new Promise<string>((r) => (resolver = r));
  return { promesa, resolver };
}

it.each([
  ["sigue vigente: la respuesta se usa", "nada", ["a"]],
  ["cambiaron las dependencias: la respuesta vieja se descarta", "cambiar", ["b"]],
  ["se fue el componente: la respuesta se descarta", "desmontar", []],
] as const)("%s", async (_, antes, esperadas) => {
  const usadas: string[] = [];
  const pendientes = new Map([
    ["a", diferida()],
    ["b", diferida()],
  ]);
  const { rerender, unmount } = renderHook(
    ({ clave }) =>
      useEffectVigente(
        (si) => void pendientes.get(clave)!.promesa.then(si((v) => usadas.push(v))),
        [clave],
      ),
    { initialProps: { clave: "a" } },
  );
  if (antes === "cambiar") rerender({ clave: "b" });
  if (antes === "desmontar") unmount();
  pendientes.get("a")!.resolver("a");
  pendientes.get("b")!.resolver("b");
  await Promise.all([...pendientes.values()].map((d) => d.promesa));
  expect(usadas).toEqual(esperadas);
});

it("la limpieza propia del efecto se llama al terminar cada vuelta", () => {
  const limpiar = vi.fn();
  const { rerender, unmount } = renderHook(({ n }) => useEffectVigente(() => limpiar, [n]), {
    initialProps: { n: 1 },
  });
  rerender({ n: 2 });
  expect(limpiar).toHaveBeenCalledTimes(1);
  unmount();
  expect(limpiar).toHaveBeenCalledTimes(2);
});
