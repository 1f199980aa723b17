import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type PointerEvent,
} from "react";
import type { RowComponentProps } from "react-window";
import type { CanalMostrado } from "../../datos/tipos";
import { TituloDeslizante } from "../comun/TituloDeslizante";
import type { Numeros } from "../../datos/en-vivo";

export const PULSACION_LARGA_MS = 900;
export const AYUDA_FAVORITO = "Mantén pulsado (o flecha derecha) para marcar como favorito";

/** What every row of the channel list shares. */
export interface DatosFilas {
  canales: readonly CanalMostrado[];
  idActivo: string | null;
  numeros: Numeros;
  favoritos: ReadonlySet<string>;
  alElegir(c: CanalMostrado): void;
  alAlternarFavorito(id: string): void;
  tactil: boolean;
  /** Moves the focus from the row at `indice` to the next (+1) or previous (−1) one;
   * false when there is none (the key is then left to the page's navigator). */
  moverFoco(indice: number, paso: 1 | -1): boolean;
  /** Whether the row at `indice`, just drawn, is the one a move is waiting for (once). */
  reclamarFoco(indice: number): boolean;
}

/** One channel row: number, logo, sliding name and "★"; long press or → marks a favourite. */
export function FilaCanal({
  index,
  style,
  ariaAttributes,
  canales,
  idActivo,
  numeros,
  favoritos,
  alElegir,
  alAlternarFavorito,
  tactil,
  moverFoco,
  reclamarFoco,
}: RowComponentProps<DatosFilas>) {
  const c = canales[index];
  const [encima, setEncima] = useState(false);
  const [enfocada, setEnfocada] = useState(false);
  const [logoRoto, setLogoRoto] = useState<string | null>(null);
  const pulsacion = useRef<{ temporizador: number | null; disparada: boolean }>({
    temporizador: null,
    disparada: false,
  });

  const boton = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (reclamarFoco(index)) boton.current?.focus();
  }, [reclamarFoco, index]);

  useEffect(() => {
    const p = pulsacion.current;
    return () => {
      if (p.temporizador !== null) clearTimeout(p.temporizador);
    };
  }, []);

  const cancelar = () => {
    if (pulsacion.current.temporizador !== null) clearTimeout(pulsacion.current.temporizador);
    pulsacion.current.temporizador = null;
  };

  const alPulsarPuntero = () => {
    cancelar();
    pulsacion.current.disparada = false;
    pulsacion.current.temporizador = window.setTimeout(() => {
      pulsacion.current.temporizador = null;
      pulsacion.current.disparada = true;
      alAlternarFavorito(c.id);
    }, PULSACION_LARGA_MS);
  };

  const alSalir = (ev: PointerEvent) => {
    cancelar();
    setEncima(false);
    // A fired press that ends outside the row gives no click to swallow. A finger leaves
    // the row as it lifts, before its click: that click is still the press's own.
    if (ev.pointerType !== "touch") pulsacion.current.disparada = false;
  };

  const alHacerClic = () => {
    if (pulsacion.current.disparada) {
      pulsacion.current.disparada = false;
      return;
    }
    alElegir(c);
  };

  const alPulsarTecla = (ev: KeyboardEvent) => {
    // A key's click is never a long press's (a finger that lifted elsewhere left the mark).
    pulsacion.current.disparada = false;
    if (
      (ev.key === "ArrowDown" || ev.key === "ArrowUp") &&
      !ev.altKey &&
      !ev.ctrlKey &&
      !ev.metaKey
    ) {
      if (moverFoco(index, ev.key === "ArrowDown" ? 1 : -1)) {
        ev.preventDefault();
        ev.stopPropagation();
      }
      return;
    }
    if (ev.key !== "ArrowRight" || ev.repeat) return;
    ev.preventDefault();
    ev.stopPropagation();
    alAlternarFavorito(c.id);
  };

  const numero = numeros.get(c.id);
  const activa = c.id === idActivo;
  const logoVisible = c.logo && logoRoto !== c.logo;
  return (
    <div style={style as CSSProperties} {...ariaAttributes} className="fila-canal-caja">
      <button
        ref={boton}
        type="button"
        className={`fila-canal${activa ? " activa" : ""}`}
        data-canal-activo={activa ? "true" : undefined}
        data-canal-id={c.id}
        title={tactil ? undefined : AYUDA_FAVORITO}
        onClick={alHacerClic}
        onKeyDown={alPulsarTecla}
        onPointerDown={alPulsarPuntero}
        onPointerUp={cancelar}
        onPointerCancel={cancelar}
        onPointerLeave={alSalir}
        onMouseEnter={() => setEncima(true)}
        onFocus={() => setEnfocada(true)}
        onBlur={() => setEnfocada(false)}
        onContextMenu={(ev) => {
          if (pulsacion.current.disparada || pulsacion.current.temporizador !== null)
            ev.preventDefault();
        }}
      >
        <span className="fila-canal-numero">{numero ?? ""}</span>
        {c.logo ? (
          <img
            className="fila-canal-logo"
            src={c.logo}
            alt=""
            loading="lazy"
            decoding="async"
            draggable={false}
            style={logoVisible ? undefined : { visibility: "hidden" }}
            onError={() => setLogoRoto(c.logo)}
          />
        ) : (
          <span className="fila-canal-logo sin-logo" aria-hidden="true" />
        )}
        <TituloDeslizante
          className="fila-canal-nombre"
          texto={c.nombreMostrado}
          deslizar={encima || enfocada}
        />
        {favoritos.has(c.id) && (
          <span className="fila-canal-favorito" aria-label="Favorito">
            ★
          </span>
        )}
      </button>
    </div>
  );
}
