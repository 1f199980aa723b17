// Effects whose promises may settle after the effect is over (the screen went away, or its
// inputs changed meanwhile): their late answers are dropped instead of overwriting newer ones.
import { useEffect, type DependencyList } from "react";

/** Wraps a callback so that it acts only while the run of the effect that made it is current. */
export type SiVigente = <A extends unknown[]>(f: (...args: A) => unknown) => (...args: A) => void;

/**
 * `useEffect` (its name keeps "Effect" so that the hooks lint rule checks its list as an
 * effect's) for work that ends in promises: `si(f)` behaves as `f` while this run of the
 * effect is current and does nothing once its dependencies changed or the component went
 * away. The effect may return a clean-up of its own.
 */
export function useEffectVigente(
  efecto: (si: SiVigente) => void | (() => void),
  deps: DependencyList,
): void {
  useEffect(() => {
    let vigente = true;
    const si: SiVigente =
      (f) =>
      (...args) => {
        if (vigente) f(...args);
      };
    const limpiar = efecto(si);
    return () => {
      vigente = false;
      limpiar?.();
    };
    // The caller's list, checked by the hooks lint rule at the call (see eslint.config.js).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
}
