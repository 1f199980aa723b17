// @vitest-environment node
import fc from "fast-check";
import { ajustes, plazo, textoCualquiera } from "../propiedades";
import { cifrar, descifrar, esSobre, MENSAJE_CLAVE_NO_COINCIDE, type Sobre } from "./sobre";

// Each decryption derives a key with 210000 PBKDF2 rounds, so these runs are few.
const CONTENIDO_ILEGIBLE = "No se ha podido descifrar la lista: su contenido no se entiende.";

async function fallo(p: Promise<unknown>): Promise<string> {
  try {
    await p;
  } catch (e) {
    expect(e).toBeInstanceOf(Error);
    return (e as Error).message;
  }
  return "";
}

const base64 = fc.oneof(
  fc.uint8Array({ maxLength: 40 }).map((b) => btoa(String.fromCharCode(...b))),
  textoCualquiera,
);

describe("encrypted envelope, properties", () => {
  it(
    "gives back any JSON value under any key",
    async () => {
      await fc.assert(
        fc.asyncProperty(fc.jsonValue({ maxDepth: 3 }), textoCualquiera, async (valor, clave) => {
          expect(await descifrar(await cifrar(valor, clave), clave)).toEqual(
            JSON.parse(JSON.stringify(valor)),
          );
        }),
        ajustes(6),
      );
    },
    plazo(20_000),
  );

  it(
    "fails with the key message on any damage to a sealed envelope",
    async () => {
      const sobre = await cifrar({ url: "http://a.tv/l.m3u" }, "CLAVE");
      await fc.assert(
        fc.asyncProperty(
          fc.constantFrom("sal" as const, "iv" as const, "ct" as const),
          fc.nat(),
          fc.integer({ min: 1, max: 255 }),
          async (miembro, posicion, mascara) => {
            const bytes = Uint8Array.from(atob(sobre[miembro]), (c) => c.charCodeAt(0));
            bytes[posicion % bytes.length] ^= mascara;
            const danado = { ...sobre, [miembro]: btoa(String.fromCharCode(...bytes)) };
            expect(await fallo(descifrar(danado, "CLAVE"))).toBe(MENSAJE_CLAVE_NO_COINCIDE);
          },
        ),
        ajustes(6),
      );
    },
    plazo(20_000),
  );

  it(
    "never fails but with its own messages, whatever the members hold",
    async () => {
      const miembro = fc.oneof(base64, fc.jsonValue({ maxDepth: 1 }));
      await fc.assert(
        fc.asyncProperty(
          fc.record({ v: fc.constant(1), sal: miembro, iv: miembro, ct: miembro }),
          async (sobre) => {
            expect(esSobre(sobre)).toBe(true);
            expect([MENSAJE_CLAVE_NO_COINCIDE, CONTENIDO_ILEGIBLE]).toContain(
              await fallo(descifrar(sobre as Sobre, "CLAVE")),
            );
          },
        ),
        ajustes(8),
      );
    },
    plazo(20_000),
  );

  it("tells an envelope from any other value without failing", () => {
    fc.assert(
      fc.property(fc.oneof(fc.jsonValue(), fc.anything()), (v) => {
        expect(typeof esSobre(v)).toBe("boolean");
      }),
      ajustes(300),
    );
  });
});
