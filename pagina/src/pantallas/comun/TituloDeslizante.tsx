import { useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { deslizamiento, type Deslizamiento } from "./deslizante";
import "./titulo-deslizante.css";

export interface PropsTituloDeslizante {
  texto: string;
  /** Whether it should slide now (its row or card is hovered or focused). */
  deslizar: boolean;
  className?: string;
}

/**
 * One line of text cut with an ellipsis; while `deslizar` is true and the text overflows
 * its box by more than 4 px, it moves back and forth to show the hidden part.
 */
export function TituloDeslizante({ texto, deslizar, className }: PropsTituloDeslizante) {
  const caja = useRef<HTMLSpanElement>(null);
  const interior = useRef<HTMLSpanElement>(null);
  const [mov, setMov] = useState<Deslizamiento | null>(null);

  // Measured only when asked to slide, so that long lists never measure their rows. The
  // width of the inner text is not changed by its translation.
  useLayoutEffect(() => {
    const c = caja.current;
    const i = interior.current;
    setMov(
      deslizar && c && i ? deslizamiento(i.getBoundingClientRect().width, c.clientWidth) : null,
    );
  }, [deslizar, texto]);

  const estilo = mov
    ? ({ "--recorrido": `${mov.recorrido}px`, "--duracion": `${mov.duracion}s` } as CSSProperties)
    : undefined;
  return (
    <span
      ref={caja}
      className={`titulo-deslizante${mov ? " desliza" : ""}${className ? ` ${className}` : ""}`}
      style={estilo}
    >
      <span ref={interior} className="titulo-deslizante-texto">
        {texto}
      </span>
    </span>
  );
}
