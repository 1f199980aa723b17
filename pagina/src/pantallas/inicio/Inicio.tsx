import { useEffect, useRef } from "react";
import { useNavegador, type Seccion } from "../raiz/contexto";
import { lineaInicio } from "../raiz/reglas-navegador";
import "./inicio.css";

const BALDOSAS: { emoji: string; nombre: string; seccion: Seccion }[] = [
  { emoji: "📡", nombre: "En Vivo", seccion: "canales" },
  { emoji: "🎬", nombre: "Películas", seccion: "peliculas" },
  { emoji: "🎞", nombre: "Series", seccion: "series" },
  { emoji: "📃", nombre: "Cambiar lista", seccion: "cambiarLista" },
  { emoji: "⚙", nombre: "Ajustes", seccion: "ajustes" },
  { emoji: "👤", nombre: "Mi cuenta", seccion: "cuenta" },
];

// The section the user came back from, so that its tile gets the focus again.
let ultimaSeccion: Seccion = "canales";

/** The home screen: the expiry line (or the invitation) and the six section tiles. */
export function Inicio() {
  const { irA, listas, cuenta } = useNavegador();
  const linea = lineaInicio(listas.listaActiva !== null, cuenta);
  const enfocada = useRef<HTMLButtonElement>(null);
  const volverA = BALDOSAS.some((b) => b.seccion === ultimaSeccion) ? ultimaSeccion : "canales";
  useEffect(() => enfocada.current?.focus(), []);

  return (
    <div className="inicio">
      {linea && (
        <p className={listas.listaActiva ? "inicio-linea" : "inicio-linea inicio-invitacion"}>
          {linea}
        </p>
      )}
      <div className="inicio-baldosas">
        {BALDOSAS.map((b) => (
          <button
            key={b.seccion}
            ref={b.seccion === volverA ? enfocada : undefined}
            type="button"
            className="inicio-baldosa"
            onClick={() => {
              ultimaSeccion = b.seccion;
              irA(b.seccion);
            }}
          >
            <span className="inicio-emoji" aria-hidden="true">
              {b.emoji}
            </span>
            <span className="inicio-nombre">{b.nombre}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
