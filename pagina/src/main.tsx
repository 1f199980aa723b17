import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { instalarNavegacion } from "./navegacion/navegador";
import "./estilos.css";
import { cargarCacheCaratulas } from "./datos/caratulas";
import { CapaDialogos } from "./pantallas/comun/CapaDialogos";
import { gestorListas } from "./pantallas/listas";
import { Raiz } from "./pantallas/raiz/Raiz";

// Start-up order: the arrow-key navigator first (its window listeners must precede every
// other), then the cover cache starts loading, then the root is drawn (it starts the lists
// loading when first shown). None of the steps waits for another.
instalarNavegacion();
void cargarCacheCaratulas().catch(() => {});

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Raiz gestor={gestorListas} />
    <CapaDialogos />
  </StrictMode>,
);
