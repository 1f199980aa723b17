// The page's one list manager. Its removal questions (panel PIN, refusal, "delete anyway?")
// are dialogs inside the page.
import { GestorListas } from "../datos/gestor-listas";
import { dialogosBorrado } from "./comun/dialogos";

export const gestorListas = new GestorListas({ dialogos: dialogosBorrado });
