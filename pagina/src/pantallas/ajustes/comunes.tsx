// Small controls the hub's sections share: the section header, a name field that commits
// on leaving it or on Enter, and a checkbox that Enter toggles as well as Space.
import {
  useEffect,
  useRef,
  type ComponentProps,
  type CSSProperties,
  type HTMLAttributes,
  type InputHTMLAttributes,
  type RefObject,
  type ReactNode,
} from "react";
import { List, useListRef, type ListImperativeAPI, type RowComponentProps } from "react-window";
import { todasOcultas } from "./reglas";
import { teclaEnFila } from "./teclas-fila";

export const ALTO_FILA_HUB = 56;

type PropsFilaVirtual = Pick<RowComponentProps<object>, "ariaAttributes" | "style"> & {
  /** A hidden entry's row is dimmed. */
  oculta?: boolean;
  /** Classes besides "hub-fila". */
  clase?: string;
} & Omit<HTMLAttributes<HTMLDivElement>, "style" | "className" | "onKeyDown">;

/**
 * One row of a virtualised list of the hub: the place and role react-window gives it, and
 * left/right walking its controls.
 */
export function FilaVirtual({ ariaAttributes, style, oculta, clase, ...resto }: PropsFilaVirtual) {
  const clases = ["hub-fila", oculta && "hub-fila-oculta", clase].filter(Boolean).join(" ");
  return (
    <div
      {...ariaAttributes}
      {...resto}
      style={style as CSSProperties}
      onKeyDown={teclaEnFila}
      className={clases}
    />
  );
}

interface PropsCabecera {
  titulo: string;
  texto: ReactNode;
  alVolver(): void;
  /** Controls beside "Volver" (the chooser's "Guardar"). */
  acciones?: ReactNode;
  /** The Volver button takes the focus when the section opens. */
  enfocar?: boolean;
}

export function CabeceraSeccion({
  titulo,
  texto,
  alVolver,
  acciones,
  enfocar = true,
}: PropsCabecera) {
  const volver = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (enfocar) volver.current?.focus();
  }, [enfocar]);
  return (
    <header className="hub-seccion-cabecera">
      <div className="hub-seccion-titulos">
        <h1 className="hub-titulo">{titulo}</h1>
        <p className="texto-apagado hub-seccion-texto">{texto}</p>
      </div>
      <div className="hub-seccion-acciones">
        {acciones}
        <button ref={volver} type="button" className="boton" onClick={alVolver}>
          Volver
        </button>
      </div>
    </header>
  );
}

interface PropsCampoNombre extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "defaultValue" | "value" | "onChange" | "onBlur" | "onKeyDown"
> {
  /** The name shown when the field is drawn. */
  valor: string;
  /** Receives the text on leaving the field or on Enter, when it differs from `valor`. */
  alConfirmar(texto: string): void;
}

/**
 * A name field that takes its value when drawn and commits only on blur or Enter. After a
 * commit the stored name may differ from what was typed (trimmed, or the provider's name
 * back after an empty text): the field then shows the stored one.
 */
export function CampoNombre({ valor, alConfirmar, className, ...resto }: PropsCampoNombre) {
  const campo = useRef<HTMLInputElement>(null);
  const ultimo = useRef(valor);
  const confirmarUltimo = useRef(alConfirmar);
  useEffect(() => {
    confirmarUltimo.current = alConfirmar;
  });
  useEffect(() => {
    ultimo.current = valor;
    if (campo.current) campo.current.value = valor;
  }, [valor]);
  // A field that goes away with an edit not yet committed (back pressed while typing, a
  // row scrolled out of the list) commits it: leaving the screen is leaving the field.
  useEffect(() => {
    const el = campo.current;
    return () => {
      if (el && el.value !== ultimo.current) confirmarUltimo.current(el.value);
    };
  }, []);
  const confirmar = () => {
    const el = campo.current;
    if (!el || el.value === ultimo.current) return;
    alConfirmar(el.value);
    // A commit that changes nothing stored shows the stored name again.
    setTimeout(() => {
      if (campo.current) campo.current.value = ultimo.current;
    }, 0);
  };
  return (
    <input
      ref={campo}
      type="text"
      className={className ? `campo ${className}` : "campo"}
      defaultValue={valor}
      spellCheck={false}
      autoComplete="off"
      onBlur={confirmar}
      onKeyDown={(ev) => {
        if (ev.key !== "Enter") return;
        ev.preventDefault();
        confirmar();
      }}
      {...resto}
    />
  );
}

interface PropsCasilla {
  marcada: boolean;
  alCambiar(): void;
  etiqueta?: string;
  titulo?: string;
  /** The name a screen reader (and a test) reads, when the label alone is ambiguous. */
  nombre?: string;
  /** The label before the box (the box then lines up at the right end of a row). */
  textoPrimero?: boolean;
  className?: string;
}

/** A checkbox with its label; Enter toggles it like Space does. */
export function Casilla({
  marcada,
  alCambiar,
  etiqueta,
  titulo,
  nombre,
  textoPrimero = false,
  className,
}: PropsCasilla) {
  return (
    <label className={className ? `hub-casilla ${className}` : "hub-casilla"} title={titulo}>
      {textoPrimero && etiqueta && <span>{etiqueta}</span>}
      <input
        type="checkbox"
        checked={marcada}
        aria-label={nombre ?? (etiqueta ? undefined : titulo)}
        onChange={alCambiar}
        onKeyDown={(ev) => {
          if (ev.key !== "Enter") return;
          ev.preventDefault();
          alCambiar();
        }}
      />
      {!textoPrimero && etiqueta && <span>{etiqueta}</span>}
    </label>
  );
}

/** "Ocultar todas las categorías": ticked when every row is hidden; `alCambiar(ocultar)`. */
export function CasillaTodas({
  filas,
  alCambiar,
  derecha = false,
}: {
  filas: readonly { oculta: boolean }[];
  alCambiar(ocultar: boolean): void;
  /** Above a column of boxes at the right end of the rows. */
  derecha?: boolean;
}) {
  const todas = todasOcultas(filas);
  return (
    <Casilla
      className={derecha ? "hub-todas hub-todas-derecha" : "hub-todas"}
      textoPrimero={derecha}
      marcada={todas}
      etiqueta="Ocultar todas las categorías"
      alCambiar={() => alCambiar(!todas)}
    />
  );
}

interface PropsBotonGrupo {
  abierto: boolean;
  nombre: string;
  alPulsar(): void;
  /** What the row shows on its right (counts). */
  children: ReactNode;
}

/** The header row of a collapsible category: "▸"/"▾", its name and its counts. */
export function BotonGrupo({ abierto, nombre, alPulsar, children }: PropsBotonGrupo) {
  return (
    <button type="button" className="hub-grupo" aria-expanded={abierto} onClick={alPulsar}>
      <span className="hub-grupo-flecha" aria-hidden="true">
        {abierto ? "▾" : "▸"}
      </span>
      <span className="hub-grupo-nombre">{nombre}</span>
      {children}
    </button>
  );
}

type PropsLista<P extends object> = ComponentProps<typeof List<P>>;

interface PropsListaHub<P extends object> {
  filas: number;
  fila: PropsLista<P>["rowComponent"];
  datos: PropsLista<P>["rowProps"];
  /**
   * The row's item identity (stable callback): a row's state, such as a name being typed,
   * follows its item when rows are added or removed above it.
   */
  clave(indice: number): string;
  listRef?: RefObject<ListImperativeAPI | null>;
}

/**
 * The virtualised rows of a section: only the rows near the visible area are drawn. The
 * focused row's neighbours are kept in sight and drawn at once, so that the row the next
 * arrow press goes to is always there (rows say their place with `aria-posinset`).
 */
export function ListaHub<P extends object>({
  filas,
  fila,
  datos,
  clave,
  listRef,
}: PropsListaHub<P>) {
  const propia = useListRef(null);
  const ref = listRef ?? propia;
  return (
    <List
      className="hub-lista"
      listRef={ref}
      rowComponent={fila}
      rowCount={filas}
      rowHeight={ALTO_FILA_HUB}
      rowProps={datos}
      rowKey={clave}
      overscanCount={4}
      onFocus={(ev) => {
        const posicion = Number(
          (ev.target as HTMLElement).closest("[aria-posinset]")?.getAttribute("aria-posinset"),
        );
        if (!posicion) return;
        const api = ref.current;
        api?.scrollToRow({
          index: Math.min(posicion, filas - 1),
          align: "smart",
          behavior: "instant",
        });
        api?.scrollToRow({ index: Math.max(posicion - 2, 0), align: "smart", behavior: "instant" });
        // The page may deliver the scroll event only at its next drawing, and a press that
        // comes before it would find the next row not drawn yet: the rows follow at once.
        ev.currentTarget.dispatchEvent(new Event("scroll"));
      }}
    />
  );
}
