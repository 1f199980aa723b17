import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { instalarNavegacion } from "./navegacion/navegador";
import "./estilos.css";
import { cargarCacheCaratulas } from "./datos/caratulas";
import { CapaDialogos } from "./pantallas/comun/CapaDialogos";
import { canalesEnVivo } from "./pantallas/en-vivo/usarVivo";
import { gestorListas } from "./pantallas/listas/gestor";
import { Raiz } from "./pantallas/raiz/Raiz";
import { instalarBancoReproductor } from "./reproductor/banco-pruebas";

// Start-up order: the arrow-key navigator first (its key layers take their turn from the
// table in `navegacion/capas-teclas.ts`), then the lists and the cover cache start loading (the lists before the first
// render: reading a large list is the longest step of the start), then the root is drawn.
// None of the steps waits for another.
instalarNavegacion();
canalesEnVivo.seguir(gestorListas);
void gestorListas.iniciar().catch(() => {});
void cargarCacheCaratulas().catch(() => {});

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Raiz gestor={gestorListas} />
    <CapaDialogos />
  </StrictMode>,
);

// Test build only (the release bundle drops it): automation may show the player alone.
if (import.meta.env.VITE_LUMO_PRUEBA === "1") instalarBancoReproductor();
