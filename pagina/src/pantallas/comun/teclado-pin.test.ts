import { describe, expect, it } from "vitest";
import {
  TECLADO_VACIO,
  pinCompleto,
  teclado,
  type AccionTeclado,
  type EstadoTeclado,
} from "./teclado-pin";

const pulsar = (e: EstadoTeclado, teclas: string) =>
  [...teclas].reduce<EstadoTeclado>(
    (s, t) => teclado(s, t === "<" ? { tipo: "borrar" } : { tipo: "digito", digito: t }),
    e,
  );

describe("teclado del PIN", () => {
  it.each([
    ["12", "12"],
    ["123456", "1234"],
    ["12<3", "13"],
    ["<<1", "1"],
    ["1a2", "12"],
  ])("«%s» deja «%s»", (teclas, digitos) => {
    expect(pulsar(TECLADO_VACIO, teclas).digitos).toBe(digitos);
  });

  it("con cuatro dígitos hay un PIN que comprobar", () => {
    expect(pinCompleto(pulsar(TECLADO_VACIO, "123"))).toBeNull();
    expect(pinCompleto(pulsar(TECLADO_VACIO, "1234"))).toBe("1234");
  });

  it("un PIN incorrecto vacía los puntos, marca el error y el siguiente se comprueba igual", () => {
    const lleno = pulsar(TECLADO_VACIO, "1234");
    const mal = teclado(lleno, { tipo: "respuesta", intento: lleno.intento, correcto: false });
    expect(mal).toMatchObject({ digitos: "", incorrecto: true });
    const otra = pulsar(mal, "5678");
    expect(otra.incorrecto).toBe(true);
    expect(pinCompleto(otra)).toBe("5678");
  });

  it.each<[string, (e: EstadoTeclado) => AccionTeclado]>([
    [
      "de un intento anterior",
      (e) => ({ tipo: "respuesta", intento: e.intento - 1, correcto: false }),
    ],
    ["correcta", (e) => ({ tipo: "respuesta", intento: e.intento, correcto: true })],
  ])("una respuesta %s no cambia nada", (_, accion) => {
    const lleno = pulsar(TECLADO_VACIO, "1234");
    expect(teclado(lleno, accion(lleno))).toBe(lleno);
  });

  it("una respuesta que llega después de borrar un dígito se descarta", () => {
    const lleno = pulsar(TECLADO_VACIO, "1234");
    const borrado = teclado(lleno, { tipo: "borrar" });
    expect(teclado(borrado, { tipo: "respuesta", intento: lleno.intento, correcto: false })).toBe(
      borrado,
    );
  });
});
