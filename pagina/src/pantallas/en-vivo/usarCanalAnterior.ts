// The previous-channel action shared by the lone 0 of the number entry and the overlay's
// button: the channel and its category are selected as a typed number selects them, and the
// channel starts as a zap does, so full screen stays as it is.
import { useNavegador } from "../raiz/contexto";
import { mostrarAviso } from "./rotulos";
import { destinoAnterior } from "./canal-anterior";
import { useDatosVivo } from "./usarVivo";

export const SIN_CANAL_ANTERIOR = "No hay canal anterior";

export function useCanalAnterior(): () => void {
  const { vistos, fijarCategoria, zapear } = useNavegador();
  const { grupos } = useDatosVivo();
  return () => {
    const destino = destinoAnterior(vistos, grupos);
    if (!destino) {
      mostrarAviso(SIN_CANAL_ANTERIOR);
      return;
    }
    fijarCategoria("canales", destino.categoria);
    zapear(destino.canal);
  };
}
