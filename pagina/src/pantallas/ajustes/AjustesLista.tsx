// The list settings hub «Ajustes de «…»»: the hub itself and its six sections. Its back
// handler returns from a section to the hub and from the hub to whoever opened it.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAtras } from "../../navegacion/atras";
import { EditorLista } from "../listas/EditorLista";
import { useNavegador } from "../raiz/contexto";
import { Hub } from "./Hub";
import { SeccionCanales } from "./SeccionCanales";
import { SeccionCatalogo } from "./SeccionCatalogo";
import { SeccionCategorias } from "./SeccionCategorias";
import { SeccionMisCategorias } from "./SeccionMisCategorias";
import type { SeccionHub } from "./reglas";
import "./hub.css";

export function AjustesLista({ alVolver }: { alVolver: () => void }) {
  const { listas, gestor } = useNavegador();
  const lista = listas.listaActiva;
  const [seccion, setSeccion] = useState<SeccionHub>("hub");
  // The tile to focus when coming back to the hub.
  const [desde, setDesde] = useState<SeccionHub | null>(null);
  const volverAlHub = () => {
    setDesde(seccion);
    setSeccion("hub");
  };
  // A section with a step of its own (the channel chooser) takes the back action first.
  const pasoAtras = useRef<(() => void) | null>(null);
  const fijarPasoAtras = useCallback((paso: (() => void) | null) => {
    pasoAtras.current = paso;
  }, []);
  useAtras(true, () => {
    if (pasoAtras.current) pasoAtras.current();
    else if (seccion === "hub") alVolver();
    else volverAlHub();
  });

  if (!lista) return null;
  const abrir = (s: SeccionHub) => {
    setDesde(null);
    setSeccion(s);
  };

  switch (seccion) {
    case "hub":
      return <Hub lista={lista} abrir={abrir} enfocar={desde} />;
    case "editar":
      return (
        <div className="hub-seccion">
          <EnfocarAlEntrar />
          <EditorLista
            lista={lista}
            alTerminar={(editada) => {
              gestor.editarListaActiva(editada);
              volverAlHub();
            }}
            alCancelar={volverAlHub}
          />
        </div>
      );
    case "categorias":
      return <SeccionCategorias lista={lista} alVolver={volverAlHub} />;
    case "canales":
      return <SeccionCanales lista={lista} alVolver={volverAlHub} />;
    case "misCategorias":
      return (
        <SeccionMisCategorias
          lista={lista}
          alVolver={volverAlHub}
          fijarPasoAtras={fijarPasoAtras}
        />
      );
    case "categoriasVod":
      return <SeccionCatalogo tipo="peliculas" lista={lista} alVolver={volverAlHub} />;
    case "categoriasSeries":
      return <SeccionCatalogo tipo="series" lista={lista} alVolver={volverAlHub} />;
  }
}

/** The editor focuses nothing by itself: its first control takes the focus. */
function EnfocarAlEntrar() {
  const marca = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const seccion = marca.current?.parentElement;
    seccion?.querySelector<HTMLElement>("button, input")?.focus();
  }, []);
  return <span ref={marca} hidden />;
}
