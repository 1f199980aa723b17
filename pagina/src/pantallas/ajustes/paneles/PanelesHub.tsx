// The panels of the list settings hub, between the "Visto hace poco" card and the tiles:
// the configuration backup, the settings PIN, the player diagnostics and the updates.
import type { Lista } from "../../../datos/tipos";
import { PanelPin } from "./PanelPin";

export interface PropsPanelesHub {
  /** The list whose hub is shown. */
  lista: Lista;
}

export function PanelesHub({ lista }: PropsPanelesHub) {
  void lista;
  return <PanelPin />;
}
