// "Mis categorías": the user's own categories and, for one of them, the channel chooser.
import { useEffect, useRef, useState } from "react";
import {
  borrarCategoriaPropia,
  categoriasPropias,
  crearCategoriaPropia,
  fijarCanalesCategoriaPropia,
  renombrarCategoriaPropia,
} from "../../datos/configuracion";
import type { Lista } from "../../datos/tipos";
import { useNavegador } from "../raiz/contexto";
import { CabeceraSeccion, CampoNombre } from "./comunes";
import { SelectorCanales } from "./SelectorCanales";
import { textoCanales } from "./reglas";
import { teclaEnFila } from "./teclas-fila";

interface Props {
  lista: Lista;
  alVolver(): void;
  /** Hands the hub the section's own back step (closing the chooser) while it has one. */
  fijarPasoAtras(paso: (() => void) | null): void;
}

export function SeccionMisCategorias({ lista, alVolver, fijarPasoAtras }: Props) {
  const { listas, cambiarConfig } = useNavegador();
  const config = listas.configActiva;
  const [nueva, setNueva] = useState("");
  const [eligiendo, setEligiendo] = useState<string | null>(null);
  // The row whose "Añadir canales" takes the focus back after the chooser.
  const [volverA, setVolverA] = useState<string | null>(null);
  const raiz = useRef<HTMLDivElement>(null);
  const propias = categoriasPropias(config);

  const cerrar = () => {
    setVolverA(eligiendo);
    setEligiendo(null);
  };
  useEffect(() => {
    if (eligiendo === null) return;
    const nombre = eligiendo;
    fijarPasoAtras(() => {
      setVolverA(nombre);
      setEligiendo(null);
    });
    return () => fijarPasoAtras(null);
  }, [eligiendo, fijarPasoAtras]);

  useEffect(() => {
    if (eligiendo !== null || volverA === null) return;
    const i = categoriasPropias(config).findIndex(([n]) => n === volverA);
    raiz.current?.querySelectorAll<HTMLElement>(".hub-propia-anadir")[i]?.focus();
    // Only when the chooser closes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [eligiendo, volverA]);

  const crear = () => {
    const nombre = nueva.trim();
    if (!nombre) return;
    cambiarConfig((c) => crearCategoriaPropia(c, nombre));
    setNueva("");
    setEligiendo(nombre);
  };

  if (eligiendo !== null) {
    const ids = Object.hasOwn(config.misCategorias, eligiendo)
      ? config.misCategorias[eligiendo]
      : [];
    return (
      <SelectorCanales
        nombre={eligiendo}
        canales={lista.canales}
        config={config}
        iniciales={ids}
        alCancelar={cerrar}
        alGuardar={(seleccion) => {
          cambiarConfig((c) => fijarCanalesCategoriaPropia(c, eligiendo, seleccion));
          cerrar();
        }}
      />
    );
  }

  return (
    <div className="hub-seccion" ref={raiz}>
      <CabeceraSeccion
        titulo="Mis categorías"
        texto="Tus propias listas de canales. Salen las primeras en «En Vivo», junto a Favoritos, y el canal sigue apareciendo también en la categoría que trae la lista."
        alVolver={alVolver}
        enfocar={volverA === null}
      />
      <form
        className="hub-crear"
        onKeyDown={teclaEnFila}
        onSubmit={(ev) => {
          ev.preventDefault();
          crear();
        }}
      >
        <input
          className="campo hub-crear-campo"
          type="text"
          placeholder="Nombre de la categoría nueva…"
          aria-label="Nombre de la categoría nueva"
          value={nueva}
          onChange={(ev) => setNueva(ev.target.value)}
        />
        <button type="submit" className="boton boton-principal" disabled={!nueva.trim()}>
          + Crear
        </button>
      </form>
      {propias.length === 0 ? (
        <p className="texto-apagado hub-vacio">
          Todavía no has creado ninguna. Escribe un nombre arriba y añade los canales que quieras.
        </p>
      ) : (
        <ul className="hub-propias">
          {propias.map(([nombre, ids]) => (
            <li key={nombre} className="hub-fila hub-propia" onKeyDown={teclaEnFila}>
              <CampoNombre
                className="hub-fila-nombre"
                valor={nombre}
                aria-label={`Nombre de «${nombre}»`}
                alConfirmar={(t) => cambiarConfig((c) => renombrarCategoriaPropia(c, nombre, t))}
              />
              <span className="hub-fila-cantidad texto-apagado">{textoCanales(ids.length)}</span>
              <button
                type="button"
                className="boton hub-propia-anadir"
                onClick={() => setEligiendo(nombre)}
              >
                Añadir canales
              </button>
              <button
                type="button"
                className="boton hub-borrar"
                title="Borrar esta categoría (los canales no se tocan)"
                onClick={() => cambiarConfig((c) => borrarCategoriaPropia(c, nombre))}
              >
                Borrar
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
