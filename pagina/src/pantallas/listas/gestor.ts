// The page's one list manager. Its removal questions (panel PIN, refusal, "delete anyway?")
// are dialogs inside the page; its web panel procedures are the cloud layer's.
import { GestorListas } from "../../datos/gestor-listas";
import { serviciosPanel } from "../../nube/listas-panel";
import { dialogosBorrado } from "../comun/dialogos";

export const gestorListas = new GestorListas({
  dialogos: dialogosBorrado,
  servicios: serviciosPanel,
});
