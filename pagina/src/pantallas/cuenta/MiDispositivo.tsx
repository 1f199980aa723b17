import { useEffect, useRef, useState } from "react";
import { useEffectVigente } from "../usarVigente";
import { obtenerClaveGestion, obtenerDeviceId } from "../../nube/codigos";
import {
  direccionAvisoLegal,
  direccionPanelListas,
  direccionPrivacidad,
  qrDelPanel,
} from "../../nube/panel";
import { abrirUrl } from "../../plataforma";

const COPIADO_MS = 2000;
export const ERROR_CODIGOS =
  "No se han podido leer los códigos de este aparato. Comprueba la conexión e inténtalo de nuevo.";

function BotonCopiar({ texto }: { texto: string | null }) {
  const [copiado, setCopiado] = useState(false);
  const temporizador = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(temporizador.current), []);
  const copiar = () => {
    if (!texto) return;
    navigator.clipboard.writeText(texto).then(
      () => {
        setCopiado(true);
        clearTimeout(temporizador.current);
        temporizador.current = setTimeout(() => setCopiado(false), COPIADO_MS);
      },
      () => {
        // A clipboard that refuses leaves the button as it was.
      },
    );
  };
  return (
    <button type="button" className="boton dispositivo-copiar" onClick={copiar} disabled={!texto}>
      {copiado ? "¡Copiado!" : "Copiar"}
    </button>
  );
}

function Codigo({ etiqueta, valor }: { etiqueta: string; valor: string | null }) {
  return (
    <div className="dispositivo-codigo">
      <span className="dispositivo-etiqueta">{etiqueta}</span>
      <div className="dispositivo-fila">
        <code className="dispositivo-valor">{valor ?? "…"}</code>
        <BotonCopiar texto={valor} />
      </div>
    </div>
  );
}

function Enlace({ url, children }: { url: string; children: React.ReactNode }) {
  return (
    <a
      href={url}
      className="dispositivo-enlace"
      onClick={(ev) => {
        ev.preventDefault();
        abrirUrl(url).catch(() => {});
      }}
    >
      {children}
    </a>
  );
}

/** «Mi dispositivo»: the two codes with their copy buttons, the QR code and the panel links. */
export function MiDispositivo() {
  const [codigos, setCodigos] = useState<{ id: string | null; clave: string | null }>({
    id: null,
    clave: null,
  });
  const [fallo, setFallo] = useState(false);
  // Each «Reintentar» reads the codes again.
  const [intento, setIntento] = useState(0);
  useEffectVigente(
    (si) => {
      const fallar = si(() => setFallo(true));
      obtenerDeviceId().then(
        si((id) => setCodigos((c) => ({ ...c, id }))),
        fallar,
      );
      obtenerClaveGestion().then(
        si((clave) => setCodigos((c) => ({ ...c, clave }))),
        fallar,
      );
    },
    [intento],
  );
  const reintentar = () => {
    setFallo(false);
    setIntento((n) => n + 1);
  };

  const panel = direccionPanelListas();
  const qr = codigos.id && codigos.clave ? qrDelPanel(codigos.id, codigos.clave) : null;

  return (
    <section className="dispositivo" aria-labelledby="titulo-dispositivo">
      <h2 id="titulo-dispositivo" className="cuenta-titulo">
        Mi dispositivo
      </h2>
      {fallo && (
        <div className="dispositivo-fallo">
          <p className="texto-error" role="alert">
            {ERROR_CODIGOS}
          </p>
          <button type="button" className="boton" onClick={reintentar}>
            Reintentar
          </button>
        </div>
      )}
      {codigos.id === null ? (
        !fallo && <p className="texto-apagado">Cargando…</p>
      ) : (
        <>
          <div className="dispositivo-codigos">
            <Codigo etiqueta="Código de activación" valor={codigos.id} />
            <Codigo etiqueta="Clave del panel de listas" valor={codigos.clave} />
          </div>
          {qr && (
            <div className="dispositivo-qr">
              <div className="dispositivo-qr-baldosa" dangerouslySetInnerHTML={{ __html: qr }} />
              <p className="dispositivo-qr-texto">
                Escanea este código con el móvil para abrir el panel de listas de este aparato, con
                el código y la clave ya puestos.
                <span className="dispositivo-aviso">
                  Trátalo como una contraseña: quien lo escanee puede ver y cambiar la lista de este
                  televisor.
                </span>
              </p>
            </div>
          )}
        </>
      )}
      <p className="dispositivo-ordenador">
        ¿Prefieres escribir la URL o las credenciales de tu lista desde el ordenador en vez del
        mando? Entra en <Enlace url={panel}>{panel.replace(/^[a-z]+:\/\//i, "")}</Enlace> con el
        código de activación y la clave del panel de arriba, y luego usa «Desde el panel» al añadir
        la lista en la app.
      </p>
      <p className="dispositivo-pie">
        <Enlace url={direccionPrivacidad()}>Política de privacidad</Enlace>
        <Enlace url={direccionAvisoLegal()}>Aviso legal</Enlace>
      </p>
    </section>
  );
}
