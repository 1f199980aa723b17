import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./estilos.css";
import { cargarCacheCaratulas } from "./datos/caratulas";
import { gestorListas } from "./pantallas/listas";
import { Raiz } from "./pantallas/Raiz";
import { instalarBancoReproductor } from "./reproductor/banco-pruebas";

// Start-up order: the cover cache starts loading, then the root is drawn (it starts the
// lists loading when first shown). None of the steps waits for another.
void cargarCacheCaratulas().catch(() => {});

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Raiz gestor={gestorListas} />
  </StrictMode>,
);

// Test build only (the release bundle drops it): automation may show the player alone.
if (import.meta.env.VITE_LUMO_PRUEBA === "1") instalarBancoReproductor();
