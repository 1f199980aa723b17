// @vitest-environment node
import { instalarPuenteFalso } from "../plataforma/puente-falso";
import { esRechazoDelServidor } from "../datos/errores";
import { LLAMADA_COPIA, LLAMADA_PANEL, llamarBackend } from "./backend";

const CLAVE_ANONIMA = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.firma";

beforeEach(() => {
  vi.stubEnv("VITE_LUMO_BACKEND_ORIGEN", "https://backend.example");
  vi.stubEnv("VITE_LUMO_BACKEND_CLAVE", CLAVE_ANONIMA);
});
afterEach(() => vi.unstubAllEnvs());

/** The host answering with `respuesta`, or rejecting with `rechazo`. */
function host(respuesta: { texto: string } | { rechazo: unknown }) {
  return instalarPuenteFalso({
    peticion_post_json: () => {
      if ("rechazo" in respuesta) throw respuesta.rechazo;
      return respuesta.texto;
    },
  });
}

describe("llamarBackend", () => {
  it("posts the arguments as JSON to the procedure with the anonymous key", async () => {
    const puente = host({ texto: "[]" });
    await llamarBackend("hay_pin_borrado", { p_device_id: "ABCD-EFGH", p_pin: null });
    expect(puente.llamadas).toEqual([
      {
        nombre: "peticion_post_json",
        args: {
          url: "https://backend.example/rest/v1/rpc/hay_pin_borrado",
          headers: {
            "Content-Type": "application/json",
            apikey: CLAVE_ANONIMA,
            Authorization: `Bearer ${CLAVE_ANONIMA}`,
          },
          cuerpo: '{"p_device_id":"ABCD-EFGH","p_pin":null}',
        },
      },
    ]);
  });

  it.each([
    ['[{"id":"7"}]', [{ id: "7" }]],
    ["true", true],
    ['"a1b2"', "a1b2"],
    ["", null],
  ])("a reply of %j resolves with %j", async (texto, esperado) => {
    host({ texto });
    expect(await llamarBackend("p", {})).toEqual(esperado);
  });

  it("a reply that is not JSON fails with a message of ours", async () => {
    host({ texto: "<html>proxy</html>" });
    await expect(llamarBackend("p", {})).rejects.toThrow(
      "El servidor ha devuelto una respuesta que no se ha podido interpretar.",
    );
  });

  const rechazo = '{"code":"P0001","details":null,"hint":null,"message":"PIN incorrecto"}';
  it.each([
    [
      "the backend's rejection (panel)",
      rechazo,
      LLAMADA_PANEL,
      "PIN incorrecto",
      "RechazoDelServidor",
    ],
    ["the backend's rejection (backup)", rechazo, LLAMADA_COPIA, "PIN incorrecto", "Error"],
    [
      "a transport failure",
      "No se ha podido conectar: Connection refused",
      LLAMADA_PANEL,
      "No se ha podido conectar: Connection refused",
      "Error",
    ],
    ["JSON without a message", '{"code":"42501"}', LLAMADA_PANEL, '{"code":"42501"}', "Error"],
    ["a message that is not text", '{"message":7}', LLAMADA_PANEL, '{"message":7}', "Error"],
    ["an empty error body", "", LLAMADA_PANEL, "", "Error"],
    [
      "a non-string error (panel)",
      { raro: true },
      LLAMADA_PANEL,
      "No se ha podido contactar con el panel.",
      "Error",
    ],
    [
      "a non-string error (backup)",
      undefined,
      LLAMADA_COPIA,
      "No se ha podido contactar con el servidor.",
      "Error",
    ],
  ])("%s", async (_, error, opciones, mensaje, nombre) => {
    host({ rechazo: error });
    const fallo = await llamarBackend("p", {}, opciones).then(
      () => null,
      (e: unknown) => e,
    );
    expect(fallo).toBeInstanceOf(Error);
    expect((fallo as Error).message).toBe(mensaje);
    expect((fallo as Error).name).toBe(nombre);
    expect(esRechazoDelServidor(fallo)).toBe(nombre === "RechazoDelServidor");
  });
});
