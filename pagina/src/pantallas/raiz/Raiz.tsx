import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import type { GestorListas } from "../../datos/gestor-listas";
import { useAtras, useTeclaAtras } from "../../navegacion/atras";
import { incidenciasAlmacen, type IncidenciaAlmacen } from "../../plataforma";
import { useConsultaMedios } from "../usarConsulta";
import { Cabecera } from "./Cabecera";
import type { Seccion } from "./contexto";
import { textoIncidencia, textoListasIlegibles } from "./avisos";
import { DialogoSalir } from "./DialogoSalir";
import { EditorLista } from "../listas/EditorLista";
import { Navegador } from "./Navegador";
import "./raiz.css";

type VistaRaiz = "principal" | "anadir";

/** The page's root: the header, the list editor or the browsing shell, and the exit dialog. */
export function Raiz({ gestor }: { gestor: GestorListas }) {
  const [vista, setVista] = useState<VistaRaiz>("principal");
  // Where the browsing shell starts again after the editor: the section it was left from
  // when the editor is cancelled, home after a list was added.
  const [volverA, setVolverA] = useState<Seccion>("inicio");
  const [salirAbierto, setSalirAbierto] = useState(false);
  const [enInicio, setEnInicio] = useState(true);
  const estrecha = useConsultaMedios("(max-width: 767px)");
  const listas = useSyncExternalStore(gestor.suscribir, gestor.obtenerInstantanea);
  const [apartados, setApartados] = useState<IncidenciaAlmacen[]>([]);

  // The lists start loading when the root is first shown.
  useEffect(() => {
    void gestor.iniciar().then(
      () => incidenciasAlmacen().then(setApartados, () => {}),
      () => {},
    );
  }, [gestor]);

  // The back action: the top handler of the stack, or else the exit dialog.
  useTeclaAtras(() => setSalirAbierto(true));

  const cerrarSalir = useCallback(() => setSalirAbierto(false), []);
  const volverAPrincipal = useCallback(() => setVista("principal"), []);
  const anadirLista = useCallback((desde: Seccion) => {
    setVolverA(desde);
    setVista("anadir");
  }, []);
  useAtras(vista === "anadir", volverAPrincipal);

  const conCabecera = vista === "anadir" || listas.cargando || enInicio;

  let principal: React.ReactNode;
  if (listas.cargando) principal = <p className="cargando">Cargando…</p>;
  else if (vista === "anadir")
    principal = (
      <EditorLista
        alTerminar={(lista) => {
          gestor.anadirLista(lista);
          setVolverA("inicio");
          volverAPrincipal();
        }}
        alCancelar={volverAPrincipal}
      />
    );
  else
    principal = (
      <Navegador
        gestor={gestor}
        listas={listas}
        estrecha={estrecha}
        alAnadirLista={anadirLista}
        alCambiarInicio={setEnInicio}
        seccionInicial={volverA}
      />
    );

  const ilegibles = textoListasIlegibles(listas.listasIlegibles);
  const hayAvisos = listas.errorCarga || listas.errorGuardado || ilegibles || apartados.length > 0;
  const avisos = !listas.cargando && hayAvisos && (
    <div className="avisos">
      {listas.errorCarga && <p className="texto-error">{listas.errorCarga}</p>}
      {listas.errorGuardado && (
        <p className="texto-error" role="alert">
          {listas.errorGuardado}
        </p>
      )}
      {apartados.map((a) => (
        <p key={a.apartadoComo} className="texto-apagado">
          {textoIncidencia(a)}
        </p>
      ))}
      {ilegibles && <p className="texto-apagado">{ilegibles}</p>}
    </div>
  );

  return (
    <div className={estrecha ? "raiz raiz-estrecha" : "raiz"}>
      <div className="raiz-contenido" inert={salirAbierto}>
        {conCabecera && <Cabecera estrecha={estrecha} />}
        {avisos}
        <main className="raiz-principal">{principal}</main>
      </div>
      {salirAbierto && <DialogoSalir onCerrar={cerrarSalir} />}
    </div>
  );
}
