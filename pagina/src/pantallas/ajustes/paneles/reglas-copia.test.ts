// @vitest-environment node
import type { CopiaConfiguracion } from "../../../nube/copia";
import {
  fechaCopia,
  lineaEstado,
  lineaResultado,
  mensajeFallo,
  puedeGuardar,
  puedeRestaurar,
  textoBotonGuardar,
  type EstadoCopia,
} from "./reglas-copia";

const CUANDO = new Date(2026, 11, 14, 11, 38).toISOString();
const COPIA: CopiaConfiguracion = { configuracion: {}, guardadaEn: CUANDO };
const ULTIMA = "Última copia: 14 de diciembre de 2026, 11:38";
const NINGUNA = "Todavía no has guardado ninguna copia.";

describe("tarjeta de copia", () => {
  it.each<[string, EstadoCopia, string, string, boolean, boolean]>([
    // name, state, status line, first button, can save, can restore
    ["mirando", { fase: "mirando" }, "Mirando si hay copia…", "Guardar copia ahora", false, false],
    [
      "lista sin copia",
      { fase: "lista", copia: null },
      NINGUNA,
      "Guardar copia ahora",
      true,
      false,
    ],
    ["lista con copia", { fase: "lista", copia: COPIA }, ULTIMA, "Guardar copia ahora", true, true],
    ["guardando", { fase: "trabajando", texto: "Guardando…" }, NINGUNA, "Guardando…", false, false],
    [
      "restaurando",
      { fase: "trabajando", texto: "Restaurando…" },
      NINGUNA,
      "Restaurando…",
      false,
      false,
    ],
    [
      "hecho",
      { fase: "hecho", texto: "Copia guardada.", copia: COPIA },
      ULTIMA,
      "Guardar copia ahora",
      true,
      true,
    ],
    // After a failed save the restore stays closed until a backup is seen again.
    ["error", { fase: "error", texto: "x" }, NINGUNA, "Guardar copia ahora", true, false],
  ])("%s", (_n, estado, linea, boton, guardar, restaurar) => {
    expect(lineaEstado(estado)).toBe(linea);
    expect(textoBotonGuardar(estado)).toBe(boton);
    expect(puedeGuardar(estado)).toBe(guardar);
    expect(puedeRestaurar(estado)).toBe(restaurar);
  });

  it.each<[EstadoCopia, ReturnType<typeof lineaResultado>]>([
    [
      { fase: "error", texto: "Sin red" },
      { texto: "Sin red", tono: "error" },
    ],
    [
      { fase: "hecho", texto: "Configuración restaurada.", copia: COPIA },
      { texto: "Configuración restaurada.", tono: "bien" },
    ],
    [{ fase: "lista", copia: COPIA }, null],
    [{ fase: "mirando" }, null],
  ])("línea de resultado de %j", (estado, esperado) => {
    expect(lineaResultado(estado)).toEqual(esperado);
  });

  it.each([
    [CUANDO, "14 de diciembre de 2026, 11:38"],
    [new Date(2027, 0, 3, 9, 5).toISOString(), "3 de enero de 2027, 09:05"],
    ["ayer", "ayer"],
    ["", "sin fecha"],
  ])("fecha %j se lee %j", (texto, esperado) => {
    expect(fechaCopia(texto)).toBe(esperado);
  });

  it.each<[unknown, string]>([
    [
      new Error("No se ha podido descifrar la lista: la clave del panel no coincide."),
      "No se ha podido descifrar la lista: la clave del panel no coincide.",
    ],
    ["texto del host", "texto del host"],
    [new Error(""), "No se ha podido contactar con el servidor."],
    [{ raro: 1 }, "No se ha podido contactar con el servidor."],
  ])("mensaje de %j", (e, esperado) => {
    expect(mensajeFallo(e)).toBe(esperado);
  });
});
