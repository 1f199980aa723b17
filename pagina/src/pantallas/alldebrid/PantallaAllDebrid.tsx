import { useEffect, useRef, useState } from "react";
import { useEffectVigente } from "../usarVigente";
import { apiAllDebrid, type ApiAllDebrid } from "../../alldebrid/api";
import { claveTmdbEfectiva, claveTmdbGuardada, guardarClaveTmdb } from "../../datos/caratulas";
import { useAtras } from "../../navegacion/atras";
import { abrirUrl } from "../../plataforma";
import { useNavegador } from "../raiz/contexto";
import { RejillaPosters } from "../vod/RejillaPosters";
import { TarjetaPoster } from "../vod/TarjetaPoster";
import { useResolucion } from "./usarResolucion";
import { useSesion } from "./usarSesion";
import "./alldebrid.css";

export const AVISO_SIN_CUENTA =
  "Para reproducir lo que pegues aquí, conecta antes tu cuenta de AllDebrid: es quien desbloquea los enlaces y magnets.";
export const ERROR_GUARDAR_TMDB =
  "No se ha podido guardar la clave de TMDb: se usará solo mientras sigas en esta pantalla.";

/** Unlocks links and magnets through the user's AllDebrid account and plays them. */
export function PantallaAllDebrid({ api = apiAllDebrid }: { api?: ApiAllDebrid }) {
  const { irA, elegirAllDebrid } = useNavegador();
  const sesion = useSesion(api);
  const tmdb = useClaveTmdb();
  const r = useResolucion(api, sesion.clave, tmdb.efectiva, elegirAllDebrid);
  const volver = () => irA("inicio");

  useAtras(true, () => {
    if (r.resultados.length || r.fallos.length) r.cerrarResultados();
    else if (r.archivos) r.cerrarArchivos();
    else if (r.resolviendo) r.cancelar();
    else if (sesion.pin) sesion.cancelarPin();
    else volver();
  });

  const conectado = typeof sesion.clave === "string";
  // Once the stored key is read, the focus goes to the screen's main control.
  const raiz = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (sesion.clave !== undefined)
      raiz.current?.querySelector<HTMLElement>("[data-autofoco]")?.focus();
  }, [sesion.clave]);
  // When the answer brings files or results, the focus moves onto the first of them, so a
  // remote user is not left on the form above (only while the focus is on this screen).
  const hayArchivos = r.archivos !== null && r.archivos.length > 0;
  const hayResultados = r.resultados.length > 0;
  useEffect(() => {
    const cont = raiz.current;
    if (!cont || (!hayArchivos && !hayResultados)) return;
    if (
      document.activeElement &&
      document.activeElement !== document.body &&
      !cont.contains(document.activeElement)
    )
      return;
    const selector = hayArchivos ? ".alldebrid-archivo" : ".alldebrid-resultados .tarjeta-poster";
    cont.querySelector<HTMLElement>(selector)?.focus();
  }, [hayArchivos, hayResultados]);
  // While links resolve, the button that started it is disabled: the focus goes to
  // «Cancelar», the one thing to do meanwhile, unless the user already moved elsewhere.
  // When it ends with nothing to choose, the focus comes back to «Reproducir».
  const refCancelar = useRef<HTMLButtonElement>(null);
  const refReproducir = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const a = document.activeElement;
    const libre = !a || a === document.body;
    if (r.resolviendo && (libre || a === refReproducir.current)) refCancelar.current?.focus();
    else if (!r.resolviendo && libre) refReproducir.current?.focus();
  }, [r.resolviendo]);
  const textoBoton = !r.resolviendo
    ? "Reproducir"
    : r.progreso
      ? `Resolviendo (${r.progreso})…`
      : "Resolviendo…";

  return (
    <div className="alldebrid" ref={raiz}>
      <header className="alldebrid-cabecera">
        <h2>AllDebrid</h2>
        <button type="button" className="boton" onClick={volver}>
          ← Inicio
        </button>
      </header>

      {sesion.clave === undefined ? (
        <p className="texto-apagado">Cargando…</p>
      ) : !conectado ? (
        <section className="alldebrid-tarjeta">
          <p>
            Conecta tu cuenta de AllDebrid para desbloquear enlaces o magnets que ya tengas y
            reproducirlos aquí mismo.
          </p>
          {sesion.pin ? (
            <div className="alldebrid-pin">
              <p>Introduce este código en</p>
              <button
                type="button"
                className="boton alldebrid-enlace"
                onClick={() => void abrirUrl(sesion.pin!.user_url).catch(() => {})}
              >
                {sesion.pin.user_url}
              </button>
              <p className="alldebrid-codigo" aria-label="Código">
                {sesion.pin.pin}
              </p>
              <p className="texto-apagado">Esperando confirmación…</p>
              <button type="button" className="boton" onClick={sesion.cancelarPin}>
                Cancelar
              </button>
            </div>
          ) : (
            <button
              type="button"
              className="boton boton-principal"
              data-autofoco=""
              onClick={() => void sesion.conectar()}
            >
              Conectar con AllDebrid
            </button>
          )}
          {sesion.errorLogin && <p className="texto-error">{sesion.errorLogin}</p>}
        </section>
      ) : (
        <section className="alldebrid-tarjeta alldebrid-cuenta">
          <div>
            {sesion.cuenta === null ? (
              <p className="texto-apagado">Comprobando cuenta…</p>
            ) : "error" in sesion.cuenta ? (
              <p className="texto-error">{sesion.cuenta.error}</p>
            ) : (
              <>
                <p className="alldebrid-usuario">{sesion.cuenta.cuenta.username}</p>
                <p className="texto-apagado">
                  {sesion.cuenta.cuenta.es_premium ? "Cuenta premium" : "Sin premium activo"}
                </p>
              </>
            )}
          </div>
          <button type="button" className="boton" onClick={() => void sesion.desconectar()}>
            Desconectar
          </button>
          {sesion.errorGuardado && (
            <p className="texto-error alldebrid-aviso-guardado" role="alert">
              {sesion.errorGuardado}
            </p>
          )}
        </section>
      )}

      <section className="alldebrid-tarjeta">
        <label className="alldebrid-etiqueta" htmlFor="alldebrid-tmdb">
          Clave de API de TMDb (opcional — para ver póster y sinopsis)
        </label>
        <div className="alldebrid-fila">
          <input
            id="alldebrid-tmdb"
            className="campo alldebrid-campo"
            placeholder="Tu clave de API de themoviedb.org"
            value={tmdb.texto}
            onChange={(e) => tmdb.setTexto(e.target.value)}
          />
          <button type="button" className="boton" onClick={() => void tmdb.guardar()}>
            Guardar
          </button>
        </div>
        {tmdb.error && (
          <p className="texto-error" role="alert">
            {tmdb.error}
          </p>
        )}
      </section>

      {sesion.clave !== undefined && (
        <section className="alldebrid-tarjeta">
          <label className="alldebrid-etiqueta" htmlFor="alldebrid-texto">
            Enlace o magnet (uno por línea, o pega varios de golpe)
          </label>
          {!conectado && <p className="texto-apagado">{AVISO_SIN_CUENTA}</p>}
          <textarea
            id="alldebrid-texto"
            data-autofoco={conectado ? "" : undefined}
            className="campo alldebrid-campo"
            rows={4}
            placeholder={"https://...\nmagnet:?xt=..."}
            value={r.texto}
            onChange={(e) => r.setTexto(e.target.value)}
          />
          <div className="alldebrid-fila">
            <button
              type="button"
              ref={refReproducir}
              className="boton boton-principal"
              disabled={!conectado || r.resolviendo || !r.texto.trim()}
              onClick={() => void r.resolver()}
            >
              {textoBoton}
            </button>
            {r.resolviendo && (
              <button type="button" className="boton" ref={refCancelar} onClick={r.cancelar}>
                Cancelar
              </button>
            )}
          </div>
          {r.error && <p className="texto-error">{r.error}</p>}
        </section>
      )}

      {r.archivos && (
        <section className="alldebrid-tarjeta">
          <p>Este magnet tiene varios archivos — elige cuál reproducir:</p>
          <div className="alldebrid-archivos">
            {r.archivos.map((a, i) => (
              <button
                key={`${a.enlace}:${i}`}
                type="button"
                className="boton alldebrid-archivo"
                data-autofoco={i === 0 ? "" : undefined}
                onClick={() => void r.elegirArchivo(a)}
              >
                {a.nombre}
              </button>
            ))}
          </div>
        </section>
      )}

      {r.resultados.length > 0 && (
        <section className="alldebrid-tarjeta alldebrid-resultados">
          <p>Elige cuál reproducir:</p>
          <RejillaPosters
            items={r.resultados}
            clave={(x) => x.canal.id}
            tarjeta={(x) => (
              <TarjetaPoster
                titulo={x.canal.nombre}
                subtitulo={x.sinopsis}
                poster={x.canal.logo}
                alElegir={() => elegirAllDebrid(x.canal)}
              />
            )}
          />
        </section>
      )}

      {r.fallos.length > 0 && (
        <section className="alldebrid-tarjeta">
          <p className="texto-error">No se han podido resolver {r.fallos.length} enlace(s):</p>
          <ul className="alldebrid-fallos">
            {r.fallos.map((f, i) => (
              <li key={i} title={f.entrada}>
                {f.entrada} — {f.error}
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

/** The TMDB key field: the stored key as typed text, and the key lookups use. */
function useClaveTmdb() {
  const [texto, setTexto] = useState("");
  const [efectiva, setEfectiva] = useState<string | null>(null);
  useEffectVigente((si) => {
    void claveTmdbGuardada().then(si(setTexto));
    void claveTmdbEfectiva().then(si(setEfectiva));
  }, []);
  const [error, setError] = useState<string | null>(null);
  const guardar = async () => {
    const limpia = texto.trim();
    // Used for this visit even if it could not be stored, and the user is told so.
    try {
      await guardarClaveTmdb(limpia);
      setError(null);
    } catch {
      setError(ERROR_GUARDAR_TMDB);
    }
    setTexto(limpia);
    setEfectiva(limpia || null);
  };
  return { texto, setTexto, efectiva, guardar, error };
}
