import { useEffect, useRef, useState, type FormEvent } from "react";
import { textoDeError } from "../../datos/errores";
import { construirLista, listaDesdePanel } from "../../datos/listas";
import type { Lista, ListaPanel } from "../../datos/tipos";
import { obtenerListasDispositivo } from "../../nube/listas-panel";
import { direccionPanelListas } from "../../nube/panel";
import {
  ERROR_ANADIR,
  ERROR_PANEL,
  ERROR_TRAER,
  MODOS,
  camposIniciales,
  comprobarCampos,
  descripcionEntrada,
  esLaDeEstaLista,
  modoInicial,
  origenDeCampos,
  type Campos,
  type Modo,
} from "./editor";
import "./listas.css";

/** What the editor needs from outside; tests replace it. */
export interface ServiciosEditor {
  construirLista: typeof construirLista;
  listaDesdePanel: typeof listaDesdePanel;
  obtenerListasDispositivo: typeof obtenerListasDispositivo;
}

const serviciosReales: ServiciosEditor = {
  construirLista,
  listaDesdePanel,
  obtenerListasDispositivo,
};

export interface PropsEditorLista {
  /** The list being edited; absent when adding. */
  lista?: Lista | null;
  /**
   * Receives the built list: the caller adds it (`anadirLista`) or stores the edit
   * (`editarListaActiva`) and leaves the editor. Never called after the editor went away.
   */
  alTerminar(lista: Lista): void;
  /** Shows "Cancelar" beside the title. */
  alCancelar?: () => void;
  servicios?: ServiciosEditor;
}

type EstadoPanel =
  | { fase: "buscando" }
  | { fase: "listo"; entradas: ListaPanel[] }
  | { fase: "error"; mensaje: string };

/** "Añadir lista" / "Editar lista": from an M3U address, Xtream credentials or the web panel. */
export function EditorLista({
  lista = null,
  alTerminar,
  alCancelar,
  servicios = serviciosReales,
}: PropsEditorLista) {
  const editando = lista !== null;
  const [modo, setModo] = useState<Modo>(() => modoInicial(lista));
  const [campos, setCampos] = useState<Campos>(() => camposIniciales(lista));
  const [cargando, setCargando] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [panel, setPanel] = useState<EstadoPanel>({ fase: "buscando" });
  // Each mode change, and leaving, starts a new turn: answers of an older turn are dropped.
  const turno = useRef(0);
  const botonModo = useRef<Partial<Record<Modo, HTMLButtonElement | null>>>({});
  const refCampo = useRef<Partial<Record<keyof Campos, HTMLInputElement | null>>>({});

  useEffect(() => {
    botonModo.current[modoInicial(lista)]?.focus();
    const turnos = turno;
    return () => {
      turnos.current++;
    };
    // Only when the editor opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const { obtenerListasDispositivo: obtener } = servicios;
  useEffect(() => {
    if (modo !== "panel") return;
    const t = turno.current;
    obtener().then(
      (entradas) => {
        if (t === turno.current) setPanel({ fase: "listo", entradas });
      },
      (e: unknown) => {
        if (t === turno.current) setPanel({ fase: "error", mensaje: textoDeError(e, ERROR_PANEL) });
      },
    );
  }, [modo, obtener]);

  const cambiarModo = (m: Modo) => {
    if (m === modo) return;
    turno.current++;
    setModo(m);
    if (m === "panel") setPanel({ fase: "buscando" });
    setError(null);
    setCargando(false);
  };

  /** Builds the list; on success hands it over, on failure shows the message. */
  const construir = async (trabajo: () => Promise<Lista>, respaldo: string) => {
    if (cargando) return;
    const t = ++turno.current;
    setError(null);
    setCargando(true);
    try {
      const hecha = await trabajo();
      if (t === turno.current) alTerminar(hecha);
    } catch (e) {
      if (t === turno.current) setError(textoDeError(e, respaldo));
    } finally {
      if (t === turno.current) setCargando(false);
    }
  };

  const enviar = (ev: FormEvent) => {
    ev.preventDefault();
    if (modo === "panel" || cargando) return;
    const fallo = comprobarCampos(modo, campos);
    if (fallo) {
      setError(fallo.mensaje);
      refCampo.current[fallo.campo]?.focus();
      return;
    }
    const origen = origenDeCampos(modo, campos);
    void construir(() => servicios.construirLista(campos.nombre, origen, lista), ERROR_ANADIR);
  };

  const traer = (entrada: ListaPanel) =>
    void construir(() => servicios.listaDesdePanel(entrada, lista), ERROR_TRAER);

  const campo = (
    clave: keyof Campos,
    etiqueta: string,
    extra: { placeholder?: string; type?: string } = {},
  ) => (
    <label className="editor-campo">
      <span>{etiqueta}</span>
      <input
        ref={(el) => {
          refCampo.current[clave] = el;
        }}
        type={extra.type ?? "text"}
        placeholder={extra.placeholder}
        value={campos[clave]}
        onChange={(e) => setCampos((c) => ({ ...c, [clave]: e.target.value }))}
        autoComplete="off"
        autoCapitalize="none"
        spellCheck={false}
      />
    </label>
  );

  return (
    <section className="editor-lista" aria-labelledby="titulo-editor">
      <div className="editor-columna">
        <header className="editor-cabecera">
          <h2 id="titulo-editor">{editando ? "Editar lista" : "Añadir lista"}</h2>
          {alCancelar && (
            <button type="button" className="boton" onClick={alCancelar}>
              Cancelar
            </button>
          )}
        </header>
        <p className="texto-apagado editor-subtitulo">
          {editando
            ? "Actualiza la URL o las credenciales de esta lista. Tus favoritos, ocultos y renombrados se conservan."
            : "Pega la URL de tu lista M3U/M3U8 o introduce tus credenciales Xtream Codes."}
        </p>

        <div className="editor-modos" role="group" aria-label="Tipo de lista">
          {MODOS.map(({ modo: m, etiqueta }) => (
            <button
              key={m}
              ref={(el) => {
                botonModo.current[m] = el;
              }}
              type="button"
              className={`editor-modo${m === modo ? " activo" : ""}`}
              aria-pressed={m === modo}
              onClick={() => cambiarModo(m)}
            >
              {etiqueta}
            </button>
          ))}
        </div>

        {modo === "panel" ? (
          <div className="editor-panel">
            <p className="editor-intro">
              {editando
                ? "Elige cuál traer. Se meterá en esta misma lista, así que tus favoritos, los canales ocultos y los que hayas renombrado se quedan como están."
                : "Estas son las listas que tienes guardadas en el panel web. Elige cuál traer."}
            </p>
            {panel.fase === "buscando" && <p className="texto-apagado">Buscando tus listas…</p>}
            {panel.fase === "error" && (
              <p className="texto-error" role="alert">
                {panel.mensaje}
              </p>
            )}
            {panel.fase === "listo" && panel.entradas.length === 0 && (
              <p className="texto-apagado editor-vacio">
                No hay ninguna lista guardada para este dispositivo. Guárdala en{" "}
                <span className="editor-direccion">{direccionPanelListas()}</span> con el código de
                activación y la clave del panel (los ves en «Mi cuenta», y ahí también hay un código
                QR para no teclearlos).
              </p>
            )}
            {panel.fase === "listo" && panel.entradas.length > 0 && (
              <ul className="editor-entradas">
                {panel.entradas.map((entrada, i) => {
                  const esEsta = esLaDeEstaLista(entrada, lista);
                  return (
                    <li key={entrada.id ?? `sin-id-${i}`}>
                      <button
                        type="button"
                        className={`editor-entrada${esEsta ? " esta" : ""}`}
                        aria-disabled={cargando}
                        onClick={() => !cargando && traer(entrada)}
                      >
                        <span className="editor-entrada-nombre">
                          {entrada.nombre || "Lista sin nombre"}
                          {esEsta && <span className="editor-etiqueta">es la de esta lista</span>}
                        </span>
                        <span className="editor-entrada-descripcion">
                          {descripcionEntrada(entrada)}
                        </span>
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
            {cargando && <p className="texto-apagado">Cargando lista…</p>}
            {error && (
              <p className="texto-error" role="alert">
                {error}
              </p>
            )}
          </div>
        ) : (
          <form className="editor-formulario" onSubmit={enviar} noValidate>
            {campo("nombre", "Nombre de la lista (opcional)", { placeholder: "Mi lista" })}
            {modo === "m3u" ? (
              campo("url", "URL M3U/M3U8", {
                placeholder: "http://proveedor.example/lista.m3u8",
                type: "url",
              })
            ) : (
              <>
                {campo("servidor", "Servidor", {
                  placeholder: "http://proveedor.example:8080",
                  type: "url",
                })}
                {campo("usuario", "Usuario")}
                {campo("contrasena", "Contraseña", { type: "password" })}
              </>
            )}
            {error && (
              <p className="texto-error" role="alert">
                {error}
              </p>
            )}
            <button
              type="submit"
              className="boton boton-principal editor-enviar"
              aria-disabled={cargando}
            >
              {cargando ? "Cargando lista…" : editando ? "Guardar cambios" : "Añadir lista"}
            </button>
          </form>
        )}
      </div>
    </section>
  );
}
