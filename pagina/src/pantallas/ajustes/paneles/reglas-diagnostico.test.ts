// @vitest-environment node
import {
  textoBotonDatos,
  textoErrorReproduccion,
  textoPantalla,
  valorEvento,
  versionDeRespuesta,
} from "./reglas-diagnostico";

const CUANDO = new Date(2026, 11, 14, 11, 38, 5).getTime();

describe("filas del diagnóstico", () => {
  it.each([
    [1280, 720, 1.5, "1280×720 ×1.5"],
    [1200, 760, 1, "1200×760 ×1"],
    [390, 844, 3, "390×844 ×3"],
  ])("pantalla %d×%d a %d", (ancho, alto, p, texto) => {
    expect(textoPantalla(ancho, alto, p)).toBe(texto);
  });

  it.each([
    [undefined, { texto: "no ha hecho falta", hora: null, fallo: false }],
    [
      { cuando: CUANDO, bien: true, detalle: "«Casa» subida al panel" },
      { texto: "bien · «Casa» subida al panel", hora: "(11:38:05)", fallo: false },
    ],
    [
      { cuando: CUANDO, bien: false, detalle: "No se ha podido contactar con el panel." },
      { texto: "falló · No se ha podido contactar con el panel.", hora: "(11:38:05)", fallo: true },
    ],
    // A server's error body ends with a line break that would push the time to a new line.
    [
      { cuando: CUANDO, bien: false, detalle: "Error del servidor (503)\n" },
      { texto: "falló · Error del servidor (503)", hora: "(11:38:05)", fallo: true },
    ],
  ])("evento %j", (evento, esperado) => {
    expect(valorEvento(evento)).toEqual(esperado);
  });

  it.each([
    [null, "Ninguno desde que se abrió la app."],
    [
      { cuando: CUANDO, texto: "No se ha podido reproducir el canal." },
      "No se ha podido reproducir el canal. — 14/12/2026, 11:38:05",
    ],
  ])("error de reproducción %j", (error, texto) => {
    expect(textoErrorReproduccion(error)).toBe(texto);
  });

  it.each<[unknown, string]>([
    [{ versionActual: "0.1.16", hayActualizacion: false }, "0.1.16"],
    [{ versionActual: "" }, "desconocida"],
    ["0.1.16", "desconocida"],
    [null, "desconocida"],
  ])("versión de %j", (valor, texto) => {
    expect(versionDeRespuesta(valor)).toBe(texto);
  });

  it("el botón dice si abre u oculta", () => {
    expect(textoBotonDatos(false)).toBe("Ver datos del aparato");
    expect(textoBotonDatos(true)).toBe("Ocultar datos del aparato");
  });
});
