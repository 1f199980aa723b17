import { useEffect, useReducer, useRef } from "react";
import { useEffectVigente } from "../usarVigente";
import { comprobarPin } from "../../nube/pin";
import { LONGITUD_PIN, TECLAS, TECLADO_VACIO, pinCompleto, teclado } from "./teclado-pin";
import "./entrada-pin.css";

interface Props {
  alAcertar: () => void;
  alSalir: () => void;
  /** Tests: the check (the stored PIN by default). */
  comprobar?: (pin: string) => Promise<boolean>;
}

/** "Ajustes protegidos": four dots and a keypad; four digits are checked at once. */
export function EntradaPin({ alAcertar, alSalir, comprobar = comprobarPin }: Props) {
  const [estado, enviar] = useReducer(teclado, TECLADO_VACIO);
  const uno = useRef<HTMLButtonElement>(null);
  useEffect(() => uno.current?.focus(), []);

  const pin = pinCompleto(estado);
  const { intento } = estado;
  const acertar = useRef(alAcertar);
  useEffect(() => {
    acertar.current = alAcertar;
  });
  useEffectVigente(
    (si) => {
      if (pin === null) return;
      // An unreadable store leaves the screen waiting: the settings stay closed.
      comprobar(pin).then(
        si((correcto) => {
          if (correcto) acertar.current();
          else enviar({ tipo: "respuesta", intento, correcto });
        }),
        () => {},
      );
    },
    [pin, intento, comprobar],
  );

  const pulsar = (tecla: (typeof TECLAS)[number]) => {
    if (tecla === "Salir") alSalir();
    else if (tecla === "⌫") enviar({ tipo: "borrar" });
    else enviar({ tipo: "digito", digito: tecla });
  };

  return (
    <div className="entrada-pin">
      <p className="entrada-pin-titulo">Ajustes protegidos</p>
      <p className="entrada-pin-texto">Escribe el PIN para entrar.</p>
      <div
        className="entrada-pin-puntos"
        aria-label={`${estado.digitos.length} de ${LONGITUD_PIN}`}
      >
        {Array.from({ length: LONGITUD_PIN }, (_, i) => (
          <span
            key={i}
            className={i < estado.digitos.length ? "entrada-pin-punto lleno" : "entrada-pin-punto"}
          />
        ))}
      </div>
      <p className="entrada-pin-error texto-error" aria-live="polite">
        {estado.incorrecto ? "PIN incorrecto." : " "}
      </p>
      <div className="entrada-pin-teclado">
        {TECLAS.map((t) => (
          <button
            key={t}
            ref={t === "1" ? uno : undefined}
            type="button"
            className={
              t.length > 1 || t === "⌫" ? "entrada-pin-tecla secundaria" : "entrada-pin-tecla"
            }
            aria-label={t === "⌫" ? "Borrar" : undefined}
            onClick={() => pulsar(t)}
          >
            {t}
          </button>
        ))}
      </div>
    </div>
  );
}
