// @vitest-environment node
import {
  direccionAvisoLegal,
  direccionPanelConCodigos,
  direccionPrivacidad,
  qrDelPanel,
} from "./panel";

afterEach(() => vi.unstubAllEnvs());

describe("maker's pages", () => {
  it("builds the panel address with the codes after the hash", () => {
    vi.stubEnv("VITE_LUMO_WEB_ORIGEN", "https://lumo.example");
    expect(direccionPanelConCodigos("ABCD-EFGH", "JKMN-PQRS")).toBe(
      "https://lumo.example/gestionar-lista.html#d=ABCD-EFGH&c=JKMN-PQRS",
    );
    expect(direccionPrivacidad()).toBe("https://lumo.example/privacidad.html");
    expect(direccionAvisoLegal()).toBe("https://lumo.example/aviso-legal.html");
  });

  it.each([
    ["https://lumo.example", true],
    [`https://${"muy-largo.".repeat(6)}example`, false],
  ])("the QR code of the panel for %s is drawn: %s", (origen, dibujado) => {
    vi.stubEnv("VITE_LUMO_WEB_ORIGEN", origen);
    const svg = qrDelPanel("ABCD-EFGH", "JKMN-PQRS");
    expect(svg === null).toBe(!dibujado);
    if (dibujado) expect(svg).toContain('width="128" height="128"');
    // Its label says what scanning it does, not some other app's code.
    if (dibujado)
      expect(svg).toContain('aria-label="Código QR que abre en el móvil el panel de listas');
  });
});
