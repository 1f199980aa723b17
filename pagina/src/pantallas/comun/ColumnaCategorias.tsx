import { memo, useState, type ReactNode } from "react";
import { CLAVE_FAVORITOS, type ElementoCategoria } from "../../datos/tipos";
import { TituloDeslizante } from "./TituloDeslizante";
import "./barra-fina.css";
import "./columna-categorias.css";

export const SIN_CATEGORIAS = "No hay categorías que mostrar.";

export interface PropsColumnaCategorias {
  elementos: readonly ElementoCategoria[];
  /** Key of the selected category; its row is highlighted and marked `data-activo`. */
  seleccionada: string | null;
  alElegir(clave: string): void;
  /** Drawn at the top of the column (the list switcher). */
  cabecera?: ReactNode;
  /** A catalogue's loading error, shown in red in place of the rows. */
  error?: string | null;
}

/**
 * The category column of the browsing sections: one row per category with its name as a
 * sliding title and its count. Carries `data-columna="categorias"` for the spatial navigation.
 */
export function ColumnaCategorias({
  elementos,
  seleccionada,
  alElegir,
  cabecera,
  error,
}: PropsColumnaCategorias) {
  return (
    <nav className="columna-categorias" data-columna="categorias" aria-label="Categorías">
      {cabecera}
      {error ? (
        <p className="columna-categorias-error">{error}</p>
      ) : elementos.length === 0 ? (
        <p className="columna-categorias-vacia">{SIN_CATEGORIAS}</p>
      ) : (
        <div className="columna-categorias-filas barra-fina">
          {elementos.map((e) => (
            <FilaCategoria
              key={e.clave}
              elemento={e}
              activa={e.clave === seleccionada}
              alElegir={alElegir}
            />
          ))}
        </div>
      )}
    </nav>
  );
}

const FilaCategoria = memo(function FilaCategoria({
  elemento,
  activa,
  alElegir,
}: {
  elemento: ElementoCategoria;
  activa: boolean;
  alElegir(clave: string): void;
}) {
  const [encima, setEncima] = useState(false);
  const [enfocada, setEnfocada] = useState(false);
  const clases = ["fila-categoria"];
  if (activa) clases.push("activa");
  if (elemento.clave === CLAVE_FAVORITOS) clases.push("favoritos");
  return (
    <button
      type="button"
      className={clases.join(" ")}
      data-activo={activa ? "true" : undefined}
      aria-current={activa ? "true" : undefined}
      onClick={() => alElegir(elemento.clave)}
      onMouseEnter={() => setEncima(true)}
      onMouseLeave={() => setEncima(false)}
      onFocus={() => setEnfocada(true)}
      onBlur={() => setEnfocada(false)}
    >
      <TituloDeslizante texto={elemento.nombre} deslizar={encima || enfocada} />
      <span className="fila-categoria-cantidad">{elemento.cantidad}</span>
    </button>
  );
});
