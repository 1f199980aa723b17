import { useEffect, useRef } from "react";
import { diferidoDisponible, enEmision, progresoPrograma } from "../../datos/guia";
import type { Programa } from "../../datos/tipos";
import { useNavegador } from "../raiz/contexto";
import { horaCorta } from "./reglas";
import { useAhora, useGuia } from "./usarGuia";
import "./franja-programas.css";

const GUIA_FRANJA = 8;
const RELOJ_MS = 30_000;

/**
 * The programme strip under the live player: the channel's short guide, the programme on
 * the air highlighted, and past programmes of an archived channel offered for catch-up.
 */
export function FranjaProgramas() {
  const { reproduccion, credenciales, elegirDiferido } = useNavegador();
  const vivo = reproduccion?.tipo === "vivo" ? reproduccion.canal : null;
  const guia = useGuia(credenciales, vivo, GUIA_FRANJA, true);
  const ahora = useAhora(RELOJ_MS);
  const caja = useRef<HTMLDivElement>(null);
  const id = vivo?.id;

  useEffect(() => {
    caja.current?.scrollTo({ top: 0 });
  }, [id]);

  if (!vivo || !credenciales) return null;
  if (guia.programas.length === 0)
    return guia.cargando ? (
      <p className="franja-programas-cargando">Cargando programación…</p>
    ) : null;

  return (
    <div className="franja-programas" ref={caja} aria-label="Programación">
      {guia.programas.map((p) => (
        <Entrada
          key={p.inicio.getTime()}
          p={p}
          ahora={ahora}
          diferido={guia.id === vivo.id && diferidoDisponible(p, guia.dias, ahora)}
          alElegir={elegirDiferido}
        />
      ))}
    </div>
  );
}

function Entrada({
  p,
  ahora,
  diferido,
  alElegir,
}: {
  p: Programa;
  ahora: number;
  diferido: boolean;
  alElegir(p: Programa): void;
}) {
  const enAire = enEmision(p, ahora);
  const contenido = (
    <>
      <span className="franja-hora">{horaCorta(p.inicio)}</span>
      {diferido && (
        <span className="franja-diferido" aria-label="Disponible en diferido">
          ↺
        </span>
      )}
      <span className="franja-titulo">{p.titulo}</span>
      <span className="franja-hora franja-fin">{horaCorta(p.fin)}</span>
      {enAire && (
        <>
          <span className="franja-progreso" aria-hidden="true">
            <span style={{ width: `${progresoPrograma(p, ahora) * 100}%` }} />
          </span>
          {p.descripcion && <span className="franja-descripcion">{p.descripcion}</span>}
        </>
      )}
    </>
  );
  const clase = `franja-entrada${enAire ? " en-aire" : ""}`;
  return diferido ? (
    <button
      type="button"
      className={`${clase} con-diferido`}
      title="Ver desde el principio"
      onClick={() => alElegir(p)}
    >
      {contenido}
    </button>
  ) : (
    <div className={clase} data-en-aire={enAire ? "true" : undefined}>
      {contenido}
    </div>
  );
}
