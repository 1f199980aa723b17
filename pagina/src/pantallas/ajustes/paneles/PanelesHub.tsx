// The panels of the list settings hub, between the "Visto hace poco" card and the tiles:
// the configuration backup, the settings PIN, the player diagnostics and the updates.
import type { Lista } from "../../../datos/tipos";
import { useNavegador } from "../../raiz/contexto";
import { PanelActualizaciones } from "./PanelActualizaciones";
import { PanelDiagnostico } from "./PanelDiagnostico";
import { PanelPin } from "./PanelPin";
import { TarjetaCopia } from "./TarjetaCopia";

export interface PropsPanelesHub {
  /** The list whose hub is shown. */
  lista: Lista;
}

export function PanelesHub({ lista }: PropsPanelesHub) {
  // The hub always shows the active list, whose configuration the shell changes.
  const { listas, cambiarConfig } = useNavegador();
  return (
    <>
      <TarjetaCopia key={lista.id} config={listas.configActiva} cambiarConfig={cambiarConfig} />
      <PanelPin />
      <PanelDiagnostico />
      <PanelActualizaciones />
    </>
  );
}
