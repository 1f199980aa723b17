// The hub: the refresh card, the recents card, the panels and the tiles of the sections.
import { useEffect, useRef } from "react";
import { fijarRefresco, vaciarRecientes } from "../../datos/configuracion";
import { actualizarAhora } from "../../datos/gestor-listas";
import type { Lista } from "../../datos/tipos";
import { useNavegador } from "../raiz/contexto";
import { PanelesHub } from "./paneles/PanelesHub";
import {
  POLITICAS,
  VACIAR,
  baldosas,
  politicaActual,
  textoActualizar,
  textoGuardados,
  type SeccionHub,
} from "./reglas";

interface Props {
  lista: Lista;
  abrir(seccion: SeccionHub): void;
  /** The section the user comes back from: its tile takes the focus. */
  enfocar: SeccionHub | null;
}

export function Hub({ lista, abrir, enfocar }: Props) {
  const { listas, gestor, cambiarConfig, catalogo, credenciales } = useNavegador();
  const config = listas.configActiva;
  const politica = politicaActual(config);
  const raiz = useRef<HTMLDivElement>(null);

  useEffect(() => {
    // On the way in, the screen around the hub places the focus.
    if (enfocar) raiz.current?.querySelector<HTMLElement>(`[data-seccion="${enfocar}"]`)?.focus();
    // Only when the hub is drawn anew.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <div className="hub" ref={raiz}>
      <header className="hub-cabecera">
        <h1 className="hub-titulo">Ajustes de «{lista.nombre}»</h1>
        <p className="texto-apagado">Gestiona qué se ve, cómo se llama y dónde está cada cosa.</p>
      </header>

      <section className="hub-tarjeta" aria-labelledby="titulo-actualizar">
        <div className="hub-tarjeta-fila">
          <div>
            <h2 id="titulo-actualizar" className="hub-tarjeta-titulo">
              Actualizar la lista
            </h2>
            <p className="texto-apagado hub-tarjeta-texto">
              {textoActualizar(lista.actualizadaEn)}
            </p>
          </div>
          <button
            type="button"
            className="boton boton-principal hub-actualizar-boton"
            disabled={listas.refrescando}
            onClick={() => void actualizarAhora(gestor, catalogo)}
          >
            {listas.refrescando ? "Actualizando…" : "⟳ Actualizar ahora"}
          </button>
        </div>
        {listas.refrescoRechazado?.listaId === lista.id && (
          <p className="texto-error hub-refresco-rechazado" role="alert">
            {listas.refrescoRechazado.texto}
          </p>
        )}
        <div className="hub-politicas" role="group" aria-label="Actualizar sola">
          {POLITICAS.map((p) => (
            <button
              key={p.valor}
              type="button"
              title={p.ayuda}
              aria-pressed={p.valor === politica.valor}
              className={
                p.valor === politica.valor ? "boton hub-politica activa" : "boton hub-politica"
              }
              onClick={() => cambiarConfig((c) => fijarRefresco(c, p.valor))}
            >
              {p.etiqueta}
            </button>
          ))}
        </div>
        <p className="texto-apagado hub-ayuda">{politica.ayuda}</p>
      </section>

      <section className="hub-tarjeta" aria-labelledby="titulo-recientes">
        <h2 id="titulo-recientes" className="hub-tarjeta-titulo">
          Visto hace poco
        </h2>
        <p className="texto-apagado hub-tarjeta-texto">
          Lo que vas abriendo aparece en una categoría al principio de cada sección. Basta con
          abrirlo, no hace falta terminarlo.
        </p>
        <div className="hub-vaciar">
          {VACIAR.map((v) => (
            <button
              key={v.tipo}
              type="button"
              className="boton hub-vaciar-boton"
              onClick={() => cambiarConfig((c) => vaciarRecientes(c, v.tipo))}
            >
              <span>{v.etiqueta}</span>
              <span className="texto-apagado">{textoGuardados(config, v.tipo)}</span>
            </button>
          ))}
        </div>
      </section>

      <PanelesHub lista={lista} />

      <nav className="hub-baldosas" aria-label="Secciones de ajustes">
        {baldosas(credenciales !== null).map((b) => (
          <button
            key={b.seccion}
            type="button"
            className="hub-baldosa"
            data-seccion={b.seccion}
            onClick={() => abrir(b.seccion)}
          >
            <span className="hub-baldosa-icono" aria-hidden="true">
              {b.icono}
            </span>
            <span className="hub-baldosa-titulo">{b.titulo}</span>
            <span className="hub-baldosa-texto">{b.texto}</span>
          </button>
        ))}
      </nav>
    </div>
  );
}
