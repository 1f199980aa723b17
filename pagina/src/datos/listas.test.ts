import { instalarPuenteFalso } from "../plataforma/puente-falso";
import { construirLista, debeRefrescarse, listaDesdePanel, origenM3U } from "./listas";
import type { Lista } from "./tipos";

const AHORA = new Date("2026-01-31T12:00:00.000Z");
const antes = (h: number) => new Date(AHORA.getTime() - h * 3_600_000).toISOString();

describe("debeRefrescarse", () => {
  it.each([
    ["diario", antes(23), false],
    ["diario", antes(24), true],
    ["cada2Dias", antes(47.9), false],
    ["cada2Dias", antes(48), true],
    [undefined, antes(47), false],
    [undefined, antes(48), true],
    ["cadaVez", antes(0), true],
    ["manual", antes(10_000), false],
    ["diario", "", true],
    ["cada2Dias", "ayer", true],
    ["cadaVez", undefined, true],
    ["manual", "ilegible", false],
  ] as const)("%s con %s → %s", (politica, actualizada, esperado) => {
    expect(debeRefrescarse(politica, actualizada, AHORA)).toBe(esperado);
  });
});

describe("construir listas", () => {
  const m3u = "#EXTINF:-1,Uno\nhttp://s/live/1.ts";
  const opciones = { ahora: () => AHORA, nuevoId: () => "id-nuevo" };

  it("nueva: nombre en blanco → «Lista sin nombre», dirección recortada, fechas de ahora", async () => {
    const puente = instalarPuenteFalso({ descargar_texto: () => m3u });
    const l = await construirLista("   ", origenM3U("  http://s/l.m3u  "), null, opciones);
    expect(l).toMatchObject({
      id: "id-nuevo",
      nombre: "Lista sin nombre",
      origen: { tipo: "m3u_url", url: "http://s/l.m3u" },
      creadaEn: AHORA.toISOString(),
      actualizadaEn: AHORA.toISOString(),
    });
    expect(l.canales).toHaveLength(1);
    expect(puente.llamadas[0].args.url).toBe("http://s/l.m3u");
  });

  it("un fallo de descarga no construye nada y trae el mensaje", async () => {
    instalarPuenteFalso({
      descargar_texto: () =>
        Promise.reject("No se ha podido conectar con la URL indicada: tiempo agotado"),
    });
    await expect(construirLista("x", origenM3U("http://s"), null, opciones)).rejects.toThrow(
      "tiempo agotado",
    );
  });

  const existente: Lista = {
    id: "viejo",
    nombre: "Vieja",
    origen: { tipo: "m3u_url", url: "http://antes" },
    canales: [],
    creadaEn: "2025-01-01T00:00:00.000Z",
    actualizadaEn: "2025-01-01T00:00:00.000Z",
    panelId: 41,
  };

  it("editada: conserva id, creadaEn y panelId", async () => {
    instalarPuenteFalso({ descargar_texto: () => m3u });
    const origen = {
      tipo: "xtream" as const,
      credenciales: { servidor: "s", usuario: "u", contrasena: "c" },
    };
    const l = await construirLista(" Nueva ", origen, existente, opciones);
    expect(l).toMatchObject({
      id: "viejo",
      nombre: "Nueva",
      origen,
      creadaEn: existente.creadaEn,
      panelId: 41,
      actualizadaEn: AHORA.toISOString(),
    });
  });

  it.each([
    ["con id: lo toma, también al editar", 77, existente, 77],
    ["sin id: no tiene panelId", null, existente, undefined],
  ])("desde el panel %s", async (_, id, base, panelId) => {
    instalarPuenteFalso({ descargar_texto: () => m3u });
    const l = await listaDesdePanel(
      { id, tipo: "m3u_url", nombre: "", datos: { url: " http://p/l.m3u " } },
      base,
      opciones,
    );
    expect(l.panelId).toBe(panelId);
    expect(l).toMatchObject({
      id: "viejo",
      nombre: "Lista sin nombre",
      origen: { url: "http://p/l.m3u" },
    });
  });

  it("desde el panel, Xtream con datos incompletos", async () => {
    const puente = instalarPuenteFalso({ descargar_texto: () => m3u });
    await listaDesdePanel(
      { id: "x", tipo: "xtream", nombre: "X", datos: { servidor: "p:80" } as never },
      null,
      opciones,
    );
    expect(puente.llamadas[0].args.url).toBe(
      "http://p:80/get.php?username=&password=&type=m3u_plus&output=m3u8",
    );
  });
});
