// @vitest-environment node
import {
  alEmpezar,
  leerNovedad,
  mensajeError,
  pasoDelBoton,
  textoBoton,
  textoExtra,
  textoTamano,
  trasComprobar,
  trasDescargar,
  type EstadoActualizaciones,
  type Novedad,
} from "./reglas-actualizaciones";

const NOVEDAD: Novedad = {
  hayActualizacion: true,
  version: "0.2.0",
  versionActual: "0.1.16",
  notas: "Uno\nDos",
  bytes: 5242880,
};
const LISTA: EstadoActualizaciones = { fase: "lista", novedad: NOVEDAD, ruta: "/d/x-setup.exe" };

describe("panel de actualizaciones", () => {
  it.each<
    [EstadoActualizaciones, string, ReturnType<typeof textoExtra>, ReturnType<typeof pasoDelBoton>]
  >([
    [{ fase: "quieto" }, "Comprobar actualizaciones", null, "comprobar"],
    [{ fase: "buscando" }, "Comprobando…", null, null],
    [
      { fase: "hay", novedad: NOVEDAD },
      "Descargar la versión 0.2.0",
      { texto: "Uno\nDos", error: false },
      "descargar",
    ],
    [
      { fase: "hay", novedad: { ...NOVEDAD, notas: "" } },
      "Descargar la versión 0.2.0",
      null,
      "descargar",
    ],
    [
      { fase: "aldia", version: "0.1.16" },
      "Comprobar actualizaciones",
      { texto: "Ya tienes la última versión (0.1.16).", error: false },
      "comprobar",
    ],
    // After an error the next press checks again, never downloads.
    [
      { fase: "error", mensaje: "La firma no es válida." },
      "Comprobar actualizaciones",
      { texto: "La firma no es válida.", error: true },
      "comprobar",
    ],
    [{ fase: "descargando", novedad: NOVEDAD }, "Descargando 5.0 MB…", null, null],
    [
      LISTA,
      "Instalar la versión 0.2.0",
      {
        texto: "Descargada y comprobada. Al instalar, el sistema pedirá confirmación.",
        error: false,
      },
      "instalar",
    ],
  ])("%j", (estado, boton, extra, paso) => {
    expect(textoBoton(estado)).toBe(boton);
    expect(textoExtra(estado)).toEqual(extra);
    expect(pasoDelBoton(estado)).toBe(paso);
  });

  it.each([
    [5242880, "5.0 MB"],
    [12897484, "12.3 MB"],
    [0, "0.0 MB"],
    [-3, "0.0 MB"],
    [Number.NaN, "0.0 MB"],
  ])("%d bytes se leen %s", (bytes, texto) => {
    expect(textoTamano(bytes)).toBe(texto);
  });

  it.each<[unknown, string]>([
    [
      "El fichero descargado no coincide con el que anuncia el manifiesto.",
      "El fichero descargado no coincide con el que anuncia el manifiesto.",
    ],
    [new Error("roto"), "roto"],
    [42, "No se ha podido comprobar si hay actualizaciones."],
    ["", "No se ha podido comprobar si hay actualizaciones."],
  ])("error %j se muestra %j", (e, texto) => {
    expect(mensajeError(e)).toBe(texto);
  });

  it("la comprobación va a «hay» o a «aldia» con la versión del programa", () => {
    expect(trasComprobar(NOVEDAD)).toEqual({ fase: "hay", novedad: NOVEDAD });
    expect(trasComprobar({ ...NOVEDAD, hayActualizacion: false })).toEqual({
      fase: "aldia",
      version: "0.1.16",
    });
  });

  it.each<[unknown, Partial<Novedad> | "falla"]>([
    [
      { hayActualizacion: false, versionActual: "0.1.16" },
      { version: "", notas: "", bytes: 0 },
    ],
    [{ ...NOVEDAD, bytes: "mucho" }, { bytes: 0 }],
    [null, "falla"],
    [{ hayActualizacion: "sí", versionActual: "1" }, "falla"],
  ])("lee la respuesta %j", (valor, esperado) => {
    if (esperado === "falla") expect(() => leerNovedad(valor)).toThrow();
    else expect(leerNovedad(valor)).toMatchObject(esperado);
  });

  it("descargar lleva a instalar exactamente la ruta devuelta; una respuesta vacía es un error", () => {
    const descargando = alEmpezar({ fase: "hay", novedad: NOVEDAD }, "descargar");
    expect(descargando).toEqual({ fase: "descargando", novedad: NOVEDAD });
    expect(trasDescargar(descargando, "/d/x-setup.exe")).toEqual(LISTA);
    expect(trasDescargar(descargando, "")).toMatchObject({ fase: "error" });
    expect(alEmpezar(LISTA, "instalar")).toBe(LISTA);
    expect(alEmpezar(LISTA, "comprobar")).toEqual({ fase: "buscando" });
  });
});
