import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./estilos.css";
import { cargarCacheCaratulas } from "./datos/caratulas";
import { gestorListas } from "./pantallas/listas";
import { Raiz } from "./pantallas/raiz/Raiz";

// Start-up order: the cover cache starts loading, then the root is drawn (it starts the
// lists loading when first shown). None of the steps waits for another.
void cargarCacheCaratulas().catch(() => {});

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Raiz gestor={gestorListas} />
  </StrictMode>,
);
