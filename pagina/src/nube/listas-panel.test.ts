// @vitest-environment node
import type { Lista } from "../datos/tipos";
import { CLAVE_GESTION, DEVICE_ID, instalarBackendFalso } from "./backend-falso";
import {
  eliminarListaDispositivo,
  hayPinBorrado,
  obtenerListasDispositivo,
  subirListaAlPanel,
} from "./listas-panel";
import { cifrar, descifrar, esSobre } from "./sobre";

const CODIGOS = { p_device_id: DEVICE_ID, p_clave_gestion: CLAVE_GESTION };
const XTREAM = { servidor: "panel.tv:8080", usuario: "ana", contrasena: "sécret" };

function lista(cambios: Partial<Lista> = {}): Lista {
  return {
    id: "0b8f8c1e-6f7a-4d1e-9b1a-3c2d1e0f9a8b",
    nombre: "Casa",
    origen: { tipo: "m3u_url", url: "http://ejemplo.tv/lista.m3u" },
    canales: [],
    creadaEn: "2026-01-31T18:04:05.123Z",
    actualizadaEn: "2026-01-31T18:04:05.123Z",
    ...cambios,
  };
}

describe("obtenerListasDispositivo", () => {
  it("decrypts envelopes, passes plain data through, and reads odd rows safely", async () => {
    const filas = [
      {
        id: "a1",
        tipo: "m3u_url",
        nombre: "Salón",
        datos: await cifrar({ url: "http://x/l.m3u" }, CLAVE_GESTION),
      },
      { tipo: "xtream", nombre: "Viejo", datos: { ...XTREAM, epg: "http://x/epg.xml" } },
      { id: 42, tipo: "xtream", nombre: "Cifrada", datos: await cifrar(XTREAM, CLAVE_GESTION) },
      { id: "a4", tipo: "m3u_url", nombre: "Rota", datos: { url: 7 } },
      { id: "a5", tipo: "xtream", datos: await cifrar({ servidor: "s" }, CLAVE_GESTION) },
      { id: "a6", tipo: "rss", nombre: "Desconocida", datos: { url: "x" } },
      { id: "a7", tipo: "m3u_url", nombre: "Sin datos", datos: null },
      "fila rara",
    ];
    const backend = instalarBackendFalso({ obtener_listas_dispositivo: () => filas });
    expect(await obtenerListasDispositivo()).toEqual([
      { id: "a1", tipo: "m3u_url", nombre: "Salón", datos: { url: "http://x/l.m3u" } },
      { id: null, tipo: "xtream", nombre: "Viejo", datos: { ...XTREAM, epg: "http://x/epg.xml" } },
      { id: 42, tipo: "xtream", nombre: "Cifrada", datos: XTREAM },
      { id: "a4", tipo: "m3u_url", nombre: "Rota", datos: { url: 7 } },
      { id: "a5", tipo: "xtream", nombre: "", datos: { servidor: "s" } },
      { id: "a7", tipo: "m3u_url", nombre: "Sin datos", datos: {} },
    ]);
    expect(backend.cuerpos("obtener_listas_dispositivo")).toEqual([CODIGOS]);
  });

  it("fails as a whole when one row was encrypted with another key", async () => {
    const filas = [
      {
        id: "a1",
        tipo: "m3u_url",
        nombre: "Buena",
        datos: await cifrar({ url: "x" }, CLAVE_GESTION),
      },
      {
        id: "a2",
        tipo: "m3u_url",
        nombre: "Ajena",
        datos: await cifrar({ url: "y" }, "ZZZZ-ZZZZ"),
      },
    ];
    instalarBackendFalso({ obtener_listas_dispositivo: () => filas });
    await expect(obtenerListasDispositivo()).rejects.toThrow(
      "No se ha podido descifrar la lista: la clave del panel no coincide.",
    );
  });

  it.each([{ message: "oops" }, "texto", 3])(
    "a reply %j that is no list fails clearly",
    async (respuesta) => {
      instalarBackendFalso({ obtener_listas_dispositivo: () => respuesta });
      await expect(obtenerListasDispositivo()).rejects.toThrow(
        "El servidor ha devuelto una respuesta que no se ha podido interpretar.",
      );
    },
  );
});

describe("subirListaAlPanel", () => {
  it.each([
    ["a new M3U list", lista(), null, { url: "http://ejemplo.tv/lista.m3u" }],
    [
      "an uploaded Xtream list",
      lista({ panelId: "p9", origen: { tipo: "xtream", credenciales: XTREAM } }),
      "p9",
      XTREAM,
    ],
  ])("%s travels encrypted, with its name and kind in clear", async (_, l, pId, datos) => {
    const backend = instalarBackendFalso({ guardar_lista_dispositivo_id: () => "p9" });
    expect(await subirListaAlPanel(l)).toBe("p9");
    const [cuerpo] = backend.cuerpos("guardar_lista_dispositivo_id");
    expect(cuerpo).toMatchObject({
      ...CODIGOS,
      p_id: pId,
      p_nombre: "Casa",
      p_tipo: l.origen.tipo,
    });
    expect(esSobre(cuerpo.p_datos)).toBe(true);
    expect(JSON.stringify(cuerpo.p_datos)).not.toContain("ejemplo.tv");
    expect(JSON.stringify(cuerpo.p_datos)).not.toContain("ana");
    expect(await descifrar(cuerpo.p_datos as never, CLAVE_GESTION)).toEqual(datos);
  });

  it("keeps a numeric identifier as the backend wrote it", async () => {
    const backend = instalarBackendFalso({ guardar_lista_dispositivo_id: () => 17 });
    expect(await subirListaAlPanel(lista())).toBe(17);
    await subirListaAlPanel(lista({ panelId: 17 }));
    expect(backend.cuerpos("guardar_lista_dispositivo_id")[1].p_id).toBe(17);
  });
});

describe("removal procedures", () => {
  it.each([
    [true, true],
    [false, false],
    [null, false],
  ])("hay_pin_borrado answering %j → %s", async (respuesta, esperado) => {
    instalarBackendFalso({ hay_pin_borrado: () => respuesta });
    expect(await hayPinBorrado()).toBe(esperado);
  });

  it("sends the entry and the PIN, and a wrong PIN is the backend's rejection", async () => {
    const backend = instalarBackendFalso({
      eliminar_lista_dispositivo: (args) => {
        if (args.p_pin !== "1234") throw JSON.stringify({ message: "El PIN no es correcto." });
      },
    });
    await eliminarListaDispositivo("p9", "1234");
    await expect(eliminarListaDispositivo("p9", "0000")).rejects.toMatchObject({
      name: "RechazoDelServidor",
      message: "El PIN no es correcto.",
    });
    expect(backend.cuerpos("eliminar_lista_dispositivo")).toEqual([
      { ...CODIGOS, p_id: "p9", p_pin: "1234" },
      { ...CODIGOS, p_id: "p9", p_pin: "0000" },
    ]);
  });
});
