// The page's own guide and catch-up code (pagina/src/datos/guia.ts, run here through tsx)
// against this world's panel in another time zone: the address it builds must land on the
// programme the user chose, whatever the device's zone. Only the host's request relay is
// replaced, by a plain fetch of the same address.
import assert from "node:assert/strict";
import { afterEach, describe, it } from "node:test";
import { mundoDePrueba } from "./ayuda.ts";

interface Programa {
  inicio: Date;
  fin: Date;
  titulo: string;
}
interface Credenciales {
  servidor: string;
  usuario: string;
  contrasena: string;
}
interface Guia {
  guiaDeCanal(c: Credenciales, url: string, cantidad?: number): Promise<Programa[]>;
  diasDeArchivo(c: Credenciales, url: string): Promise<number>;
  diferidoDisponible(p: Programa, dias: number, instante: number): boolean;
  urlDiferido(c: Credenciales, url: string, p: Programa): string | null;
  olvidarGuia(): void;
}

// Imported by path at run time so that this package's type check stays out of the page's.
const pagina = new URL("../../../pagina/src/", import.meta.url);
const guia = (await import(new URL("datos/guia.ts", pagina).href)) as Guia;
const { sustituirPuente } = (await import(new URL("plataforma/puente.ts", pagina).href)) as {
  sustituirPuente(f: ((nombre: string, args?: Record<string, unknown>) => Promise<unknown>) | null): void;
};

describe("diferido de la página contra el panel en otra zona", () => {
  const mundo = mundoDePrueba();
  const TZ = process.env.TZ;
  afterEach(() => {
    process.env.TZ = TZ;
    sustituirPuente(null);
  });

  for (const [zona, desfase] of [["UTC", 0], ["America/Bogota", 300], ["Asia/Tokyo", -540]] as const) {
    it(`con el aparato en ${zona}, la dirección del diferido cae en el programa elegido`, async () => {
      process.env.TZ = zona;
      assert.equal(new Date(Date.UTC(2026, 0, 15)).getTimezoneOffset(), desfase, "el reloj del aparato cambia de zona");
      guia.olvidarGuia();
      sustituirPuente(async (nombre, args) => {
        assert.equal(nombre, "peticion_api_xtream");
        return (await fetch(String(args?.url))).text();
      });
      const o = mundo().origen;
      const cred = { servidor: o, usuario: "lejano", contrasena: "lejano" };
      const canal = `${o}/live/lejano/lejano/1.m3u8`;
      const [programas, dias] = await Promise.all([guia.guiaDeCanal(cred, canal, 8), guia.diasDeArchivo(cred, canal)]);
      const elegido = programas.find((p) => guia.diferidoDisponible(p, dias, Date.now()));
      assert.ok(elegido, "un programa ya emitido se ofrece en diferido");

      await fetch(`${o}/__mundo/diferidos`, { method: "DELETE" });
      const url = guia.urlDiferido(cred, canal, elegido);
      assert.ok(url);
      const r = await fetch(url, { headers: { Range: "bytes=0-187" } });
      assert.equal(r.status, 206);
      await r.arrayBuffer();
      const [pedido] = (await (await fetch(`${o}/__mundo/diferidos`)).json()) as {
        zona: string;
        alComienzo: boolean;
        programa: { titulo: string; inicio: string };
      }[];
      assert.deepEqual(
        { zona: pedido!.zona, alComienzo: pedido!.alComienzo, titulo: pedido!.programa.titulo, inicio: pedido!.programa.inicio },
        { zona: "Asia/Kolkata", alComienzo: true, titulo: elegido.titulo, inicio: elegido.inicio.toISOString() },
      );
    });
  }
});
