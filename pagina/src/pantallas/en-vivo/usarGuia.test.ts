import { renderHook, waitFor } from "@testing-library/react";
import { olvidarGuia } from "../../datos/guia";
import { instalarPuenteFalso } from "../../plataforma/puente-falso";
import { useGuia } from "./usarGuia";

const cred = { servidor: "panel.ejemplo", usuario: "u", contrasena: "p" };
const canal = { id: "c55", url: "http://panel.ejemplo/live/u/p/55.ts" };
const H = 3_600_000;
const s = (ms: number) => String(Math.floor(ms / 1000));
const b64 = (t: string) => btoa(t);

beforeEach(() => olvidarGuia());

/**
 * A panel whose guide answers at once while the live list (the archive lookup) and the
 * account answer only when the test says so.
 */
function panelLento() {
  const ahora = Date.now();
  let soltar: () => void = () => {};
  const listas = new Promise<void>((r) => (soltar = r));
  instalarPuenteFalso({
    peticion_api_xtream: async (args) => {
      const accion = new URL(String(args.url)).searchParams.get("action");
      if (accion === "get_short_epg")
        return JSON.stringify({
          epg_listings: [
            {
              start_timestamp: s(ahora - 2 * H),
              stop_timestamp: s(ahora - H),
              title: b64("Antes"),
            },
            { start_timestamp: s(ahora - H), stop_timestamp: s(ahora + H), title: b64("Ahora") },
          ],
        });
      await listas;
      if (accion === "get_live_streams")
        return JSON.stringify([{ stream_id: 55, tv_archive: 1, tv_archive_duration: 2 }]);
      return JSON.stringify({ server_info: { timezone: "Europe/Madrid" } });
    },
  });
  return { soltar };
}

describe("guía de la franja", () => {
  it("se muestra en cuanto llega, sin esperar a la consulta del archivo, que la completa después", async () => {
    const { soltar } = panelLento();
    const { result } = renderHook(() => useGuia(cred, canal, 8, true));
    await waitFor(() =>
      expect(result.current.programas.map((p) => p.titulo)).toEqual(["Antes", "Ahora"]),
    );
    expect(result.current).toMatchObject({ id: "c55", cargando: false, dias: 0 });
    soltar();
    await waitFor(() => expect(result.current.dias).toBe(2));
    expect(result.current.programas).toHaveLength(2);
  });
});
