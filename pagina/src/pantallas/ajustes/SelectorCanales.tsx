// The channel chooser of an own category: tick channels by category or by search, then
// "Guardar" stores the selection and "Cancelar" drops it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { RowComponentProps } from "react-window";
import type { Canal, ConfigLista } from "../../datos/tipos";
import { Logo } from "./SeccionCanales";
import { BotonGrupo, FilaVirtual, ListaHub } from "./comunes";
import {
  alternarGrupo,
  claveFilaDesplegable,
  filasDesplegables,
  filtrarElegibles,
  gruposElegibles,
  normalizarBusqueda,
  resumenGrupo,
  seleccionOrdenada,
  cuantosMarcados,
  textoMarcados,
  type FilaDesplegable,
} from "./reglas";

interface DatosFilas {
  filas: FilaDesplegable[];
  marcados: ReadonlySet<string>;
  abrir(clave: string): void;
  marcarGrupo(fila: FilaDesplegable & { tipo: "grupo" }): void;
  marcar(id: string): void;
}

function FilaSelector({
  index,
  style,
  ariaAttributes,
  filas,
  marcados,
  abrir,
  marcarGrupo,
  marcar,
}: RowComponentProps<DatosFilas>) {
  const f = filas[index];
  if (f.tipo === "grupo") {
    const r = resumenGrupo(f.grupo, marcados);
    return (
      <FilaVirtual ariaAttributes={ariaAttributes} style={style}>
        <BotonGrupo
          abierto={f.abierto}
          nombre={f.grupo.nombreMostrado}
          alPulsar={() => abrir(f.grupo.clave)}
        >
          {r.marcados > 0 ? (
            <span className="hub-grupo-cuenta acento">
              {r.marcados}/{r.total}
            </span>
          ) : (
            <span className="hub-grupo-cuenta texto-apagado">{r.total}</span>
          )}
        </BotonGrupo>
        <button type="button" className="boton hub-marcar-todos" onClick={() => marcarGrupo(f)}>
          {r.todos ? "Quitar todos" : "Marcar todos"}
        </button>
      </FilaVirtual>
    );
  }
  const c = f.canal;
  const si = marcados.has(c.id);
  return (
    <FilaVirtual ariaAttributes={ariaAttributes} style={style}>
      <button
        type="button"
        role="checkbox"
        aria-checked={si}
        className={si ? "hub-elegible marcado" : "hub-elegible"}
        onClick={() => marcar(c.id)}
      >
        <span className="hub-elegible-casilla" aria-hidden="true">
          {si ? "☑" : "☐"}
        </span>
        <Logo key={c.logo ?? ""} src={c.logo} />
        <span className="hub-elegible-nombre">{c.nombreMostrado}</span>
      </button>
    </FilaVirtual>
  );
}

interface Props {
  nombre: string;
  canales: readonly Canal[];
  config: ConfigLista;
  iniciales: readonly string[];
  alCancelar(): void;
  alGuardar(ids: string[]): void;
}

export function SelectorCanales({
  nombre,
  canales,
  config,
  iniciales,
  alCancelar,
  alGuardar,
}: Props) {
  const [marcados, setMarcados] = useState<ReadonlySet<string>>(() => new Set(iniciales));
  const [busqueda, setBusqueda] = useState("");
  const [abiertos, setAbiertos] = useState<ReadonlySet<string>>(new Set());
  const buscar = useRef<HTMLInputElement>(null);
  useEffect(() => buscar.current?.focus(), []);

  const grupos = useMemo(() => gruposElegibles(canales, config), [canales, config]);
  const termino = normalizarBusqueda(busqueda);
  const visibles = useMemo(() => filtrarElegibles(grupos, termino), [grupos, termino]);
  const filas = useMemo(
    () => filasDesplegables(visibles, (clave) => termino !== "" || abiertos.has(clave)),
    [visibles, abiertos, termino],
  );
  const clave = useCallback((i: number) => claveFilaDesplegable(filas[i]), [filas]);
  const datos: DatosFilas = useMemo(
    () => ({
      filas,
      marcados,
      abrir: (clave) =>
        setAbiertos((a) => {
          const r = new Set(a);
          if (!r.delete(clave)) r.add(clave);
          return r;
        }),
      marcarGrupo: (f) => setMarcados((m) => alternarGrupo(f.grupo, m)),
      marcar: (id) =>
        setMarcados((m) => {
          const r = new Set(m);
          if (!r.delete(id)) r.add(id);
          return r;
        }),
    }),
    [filas, marcados],
  );

  const guardar = () =>
    alGuardar(
      seleccionOrdenada(
        iniciales,
        marcados,
        grupos.flatMap((g) => g.canales),
      ),
    );

  return (
    <div className="hub-seccion hub-seccion-lista hub-selector">
      <header className="hub-seccion-cabecera">
        <div className="hub-seccion-titulos">
          <h1 className="hub-titulo">Canales de «{nombre}»</h1>
          <p className="hub-seccion-texto" role="status">
            {textoMarcados(cuantosMarcados(marcados, canales))}
          </p>
        </div>
        <div className="hub-seccion-acciones">
          <button type="button" className="boton" onClick={alCancelar}>
            Cancelar
          </button>
          <button type="button" className="boton boton-principal" onClick={guardar}>
            Guardar
          </button>
        </div>
      </header>
      <input
        ref={buscar}
        className="campo hub-buscar"
        type="search"
        placeholder="Buscar canal o categoría…"
        aria-label="Buscar canal o categoría"
        value={busqueda}
        onChange={(ev) => setBusqueda(ev.target.value)}
      />
      {filas.length === 0 ? (
        <p className="texto-apagado hub-vacio">
          {termino
            ? `Ningún canal coincide con «${busqueda.trim()}».`
            : "Esta lista no tiene canales."}
        </p>
      ) : (
        <ListaHub filas={filas.length} fila={FilaSelector} datos={datos} clave={clave} />
      )}
    </div>
  );
}
