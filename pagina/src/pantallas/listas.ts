// The page's one list manager, with the native dialogs of the removal flow.
import { GestorListas } from "../datos/gestor-listas";
import { serviciosPanel } from "../nube/listas-panel";

export const gestorListas = new GestorListas({
  servicios: serviciosPanel,
  dialogos: {
    pedirTexto: (mensaje) => window.prompt(mensaje),
    avisar: (mensaje) => window.alert(mensaje),
    confirmar: (mensaje) => window.confirm(mensaje),
  },
});
