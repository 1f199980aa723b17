import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./estilos.css";
import { Raiz } from "./pantallas/Raiz";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Raiz />
  </StrictMode>,
);
