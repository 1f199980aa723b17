import { useNavegador, type SeccionNavegable } from "./contexto";
import { BusquedaGlobal } from "../busqueda/BusquedaGlobal";
import type { KeyboardEvent } from "react";
import { pestanas, vecinoEnBarra } from "./reglas-navegador";

const NOMBRES: Record<SeccionNavegable, string> = {
  canales: "En Vivo",
  peliculas: "Películas",
  series: "Series",
};

/** "← Inicio", the browsing tabs and the global search; inert while full screen is on. */
export function BarraSecciones() {
  const { seccion, irA, listas, credenciales, pantallaCompleta } = useNavegador();
  const tabs = pestanas(listas.listaActiva !== null, credenciales !== null);
  // The bar's own buttons ("← Inicio", the tabs, the search button), never the search results.
  const alPulsar = (ev: KeyboardEvent<HTMLElement>) => {
    if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
    const botones = [
      ...ev.currentTarget.querySelectorAll<HTMLButtonElement>(
        ":scope > button, :scope > .barra-busqueda > button",
      ),
    ];
    const i = vecinoEnBarra(
      botones.indexOf(ev.target as HTMLButtonElement),
      botones.length,
      ev.key,
    );
    if (i === null) return;
    ev.preventDefault();
    ev.stopPropagation();
    botones[i].focus();
  };
  return (
    <nav
      className="barra-secciones"
      inert={pantallaCompleta}
      aria-label="Secciones"
      onKeyDown={alPulsar}
    >
      <button type="button" className="barra-boton" onClick={() => irA("inicio")}>
        ← Inicio
      </button>
      <span className="barra-divisor" aria-hidden="true" />
      {tabs.map((s) => (
        <button
          key={s}
          type="button"
          className={s === seccion ? "barra-pestana barra-pestana-actual" : "barra-pestana"}
          aria-current={s === seccion ? "page" : undefined}
          data-autofoco={s === seccion ? "" : undefined}
          onClick={() => irA(s)}
        >
          {NOMBRES[s]}
        </button>
      ))}
      <div className="barra-busqueda">
        <BusquedaGlobal />
      </div>
    </nav>
  );
}
