import assert from "node:assert/strict";
import { get } from "node:http";
import { describe, it } from "node:test";
import { parsearFallos } from "../src/http/fallos.ts";
import { mundoDePrueba } from "./ayuda.ts";

interface Recepcion {
  estado: number;
  /** [milliseconds since the request, bytes so far] per chunk. */
  llegadas: [number, number][];
  error?: string;
}

function recibir(url: string): Promise<Recepcion> {
  return new Promise((resolver) => {
    const inicio = Date.now();
    const r: Recepcion = { estado: 0, llegadas: [] };
    let total = 0;
    const req = get(url, (res) => {
      r.estado = res.statusCode ?? 0;
      res.on("data", (c: Buffer) => {
        total += c.length;
        r.llegadas.push([Date.now() - inicio, total]);
      });
      res.on("end", () => resolver(r));
      res.on("error", (e) => resolver({ ...r, error: (e as NodeJS.ErrnoException).code ?? e.message }));
    });
    req.on("error", (e) => resolver({ ...r, error: (e as NodeJS.ErrnoException).code ?? e.message }));
  });
}

async function hasta<T>(f: () => Promise<T | undefined>, ms = 5000): Promise<T> {
  const fin = Date.now() + ms;
  for (;;) {
    const v = await f();
    if (v !== undefined) return v;
    if (Date.now() > fin) throw new Error("no se cumplió a tiempo");
    await new Promise((r) => setTimeout(r, 50));
  }
}

function mayorPausa(llegadas: [number, number][]): { ms: number; tras: number } {
  let mejor = { ms: 0, tras: 0 };
  for (let i = 1; i < llegadas.length; i++) {
    const ms = llegadas[i]![0] - llegadas[i - 1]![0];
    if (ms > mejor.ms) mejor = { ms, tras: llegadas[i - 1]![1] };
  }
  return mejor;
}

describe("mandos de fallo", () => {
  const mundo = mundoDePrueba();
  const pelicula = () => `${mundo().origen}/movie/demo/demo/1001.mp4`;

  it("rechaza un mando desconocido o sin valor", () => {
    for (const malo of ["volar", "estado", "estancar:x", "lento:0"]) assert.throws(() => parsearFallos(malo), malo);
  });

  it("estancar detiene el cuerpo el tiempo pedido tras los bytes pedidos y luego lo termina", async () => {
    const r = await recibir(`${mundo().origen}/__fallo/estancar:2500@20000/movie/demo/demo/1001.mp4`);
    assert.equal(r.error, undefined);
    const pausa = mayorPausa(r.llegadas);
    assert.ok(pausa.ms >= 2300, `pausa de ${pausa.ms} ms`);
    assert.equal(pausa.tras, 20000);
    assert.ok(r.llegadas.at(-1)![1] > 1_000_000, "el cuerpo sigue tras la pausa");
  });

  it("estancar en un canal en directo corta el silencio a mitad del flujo", async () => {
    const inicio = Date.now();
    const r = await new Promise<[number, number][]>((resolver) => {
      const llegadas: [number, number][] = [];
      let total = 0;
      const req = get(`${mundo().origen}/live/demo/demo/2.ts?__fallo=estancar:3000@100000`, (res) => {
        res.on("data", (c: Buffer) => {
          total += c.length;
          llegadas.push([Date.now() - inicio, total]);
          if (Date.now() - inicio > 6000) {
            req.destroy();
            resolver(llegadas);
          }
        });
      });
    });
    const pausa = mayorPausa(r);
    assert.ok(pausa.ms >= 2800, `pausa de ${pausa.ms} ms`);
    assert.equal(pausa.tras, 100000);
  });

  it("cortar reinicia la conexión a mitad del cuerpo", async () => {
    const r = await recibir(`${pelicula()}?__fallo=cortar:30000`);
    assert.equal(r.estado, 200);
    assert.equal(r.error, "ECONNRESET");
    assert.ok(r.llegadas.at(-1)![1] <= 30000);
  });

  it("redirigir encadena saltos y el último lleva a la respuesta real", async () => {
    let url = `${pelicula()}?__fallo=redirigir:2,redirigir-relativo:1,otro-puerto`;
    const saltos: string[] = [];
    for (;;) {
      const r = await fetch(url, { redirect: "manual", headers: { Range: "bytes=0-9" } });
      if (r.status !== 302) {
        assert.equal(r.status, 206);
        break;
      }
      url = new URL(r.headers.get("location")!, url).href;
      saltos.push(r.headers.get("location")!);
    }
    assert.equal(saltos.length, 4);
    assert.ok(saltos.some((s) => s.startsWith("/")), "uno relativo");
    assert.ok(url.startsWith(mundo().origenSecundario), url);
  });

  it("una regla por ruta se aplica las veces pedidas y deja de aplicarse", async () => {
    const o = mundo().origen;
    const api = `${o}/player_api.php?username=demo&password=demo&action=get_series`;
    const alta = await fetch(`${o}/__mundo/fallos`, {
      method: "POST",
      body: JSON.stringify({ ruta: "/player_api.php", consulta: { action: "get_series" }, fallo: "estado:503", veces: 2 }),
    });
    assert.equal(alta.status, 200);
    const otra = await fetch(`${o}/player_api.php?username=demo&password=demo&action=get_vod_streams`);
    assert.equal(otra.status, 200, "otra acción no coincide");
    assert.deepEqual([(await fetch(api)).status, (await fetch(api)).status, (await fetch(api)).status], [503, 503, 200]);
  });

  it("bucle redirige a la misma dirección una y otra vez", async () => {
    let url = `${mundo().origen}/__fallo/bucle/listas/basica.m3u`;
    for (let i = 0; i < 15; i++) {
      const r = await fetch(url, { redirect: "manual" });
      assert.equal(r.status, 302);
      const siguiente = new URL(r.headers.get("location")!, url).href;
      assert.equal(siguiente, url);
      url = siguiente;
    }
  });

  it("sin-fin repite el cuerpo sin longitud y sin acabar", async () => {
    const r = await new Promise<{ cabeceras: Record<string, unknown>; total: number; texto: string }>((resolver) => {
      let total = 0;
      let texto = "";
      const req = get(`${mundo().origen}/listas/basica.m3u?__fallo=sin-fin`, (res) => {
        res.on("data", (c: Buffer) => {
          if (texto.length < 4000) texto += c.toString();
          total += c.length;
          if (total > 20 * 1024 * 1024) {
            req.destroy();
            resolver({ cabeceras: res.headers, total, texto });
          }
        });
      });
    });
    assert.equal(r.cabeceras["content-length"], undefined);
    assert.equal(r.cabeceras["transfer-encoding"], "chunked");
    assert.ok(r.texto.split("#EXTM3U").length > 3, "la lista se repite");
  });

  it("cabecera-larga añade una línea de cabecera del tamaño pedido", async () => {
    const r = await new Promise<string>((resolver, rechazar) => {
      const req = get(`${mundo().origen}/listas/basica.m3u?__fallo=cabecera-larga:1048576`, { maxHeaderSize: 2 << 20 }, (res) => {
        resolver(String(res.headers["x-relleno"]));
        res.resume();
      });
      req.on("error", rechazar);
    });
    assert.equal(r.length, 1048576);
  });

  it("el registro dice cuándo se cerró la conexión de cada respuesta, también la de un directo abandonado", async () => {
    const o = mundo().origen;
    await fetch(`${o}/__mundo/peticiones`, { method: "DELETE" });
    const corte = await new Promise<number>((resolver) => {
      const req = get(`${o}/live/demo/demo/2.ts`, (res) => {
        res.once("data", () => {
          req.destroy();
          resolver(Date.now());
        });
      });
    });
    const registro = await hasta(async () => {
      const r = (await (await fetch(`${o}/__mundo/peticiones?ruta=/live/`)).json()) as { cerrada?: string }[];
      return r[0]?.cerrada ? r[0] : undefined;
    });
    const cerrada = Date.parse(registro.cerrada!);
    assert.ok(cerrada >= corte - 5 && cerrada - corte < 1000, `${cerrada - corte} ms`);
  });

  it("una regla de redirección no vuelve a aplicarse a su propio destino", async () => {
    const o = mundo().origen;
    await fetch(`${o}/__mundo/fallos`, { method: "POST", body: JSON.stringify({ ruta: "/listas/basica.m3u", fallo: "redirigir:2" }) });
    const r = await fetch(`${o}/listas/basica.m3u`);
    assert.equal(r.status, 200);
    assert.match(await r.text(), /^#EXTM3U/);
    await fetch(`${o}/__mundo/fallos`, { method: "DELETE" });
  });
});
