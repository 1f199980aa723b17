import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { canalesDeM3u, escribirPerfilDemo, idDeCanal } from "../src/perfil-demo.ts";
import { mundoDePrueba } from "./ayuda.ts";

describe("perfil de demostración", () => {
  const mundo = mundoDePrueba();
  const datos = mkdtempSync(join(tmpdir(), "perfil-demo-"));
  after(() => rmSync(datos, { recursive: true, force: true }));

  it("el id de canal es el del programa", () => {
    assert.equal(idDeCanal("abc"), "22ci");
  });

  it("la lista rara da los canales anotados en ella", async () => {
    const canales = canalesDeM3u(await (await fetch(`${mundo().origen}/listas/rara.m3u`)).text());
    assert.deepEqual(
      canales.map((c) => [c.nombre, c.grupo]),
      [
        ["Canal con coma, en el título", "Noticias, Actualidad"],
        ["Solo tvg-name", "Sin categoría"],
        ["Atributos en mayúsculas", "Música"],
        ["Segunda cabecera", "Sin categoría"],
        ["Comilla sin cerrar", "Sin categoría"],
        ["Canal sin nombre", "Sin categoría"],
      ],
    );
  });

  it("escribe la lista Xtream activa y la lista M3U al lado, con sus canales bajo el id de cada lista, solo para el usuario", async () => {
    await escribirPerfilDemo(datos, mundo().origen);
    const carpeta = join(datos, "com.harwick.lumoplayer");
    const { estadoListas } = JSON.parse(readFileSync(join(carpeta, "lumo-player-store.json"), "utf8"));
    const id = estadoListas.listaActivaId;
    const { lista, config } = estadoListas.listas[id];
    assert.equal(lista.id, id);
    assert.deepEqual(lista.origen, { tipo: "xtream", credenciales: { servidor: mundo().origen, usuario: "demo", contrasena: "demo" } });
    assert.equal(lista.canales, undefined);
    assert.equal(config.refrescoAutomatico, "cada2Dias");
    const canales = JSON.parse(readFileSync(join(carpeta, "lumo-player-canales.json"), "utf8"))[id];
    assert.equal(canales.length, 12);
    assert.equal(canales[0].id, idDeCanal(canales[0].url));
    assert.equal(statSync(join(carpeta, "lumo-player-store.json")).mode & 0o077, 0);
    // The world's plain M3U list waits beside the panel account, with its own channels.
    const ids = Object.keys(estadoListas.listas);
    assert.deepEqual(ids[0], id);
    assert.equal(ids.length, 2);
    const m3u = estadoListas.listas[ids[1]].lista;
    assert.deepEqual(m3u.origen, { tipo: "m3u_url", url: `${mundo().origen}/listas/basica.m3u` });
    const canalesM3u = JSON.parse(readFileSync(join(carpeta, "lumo-player-canales.json"), "utf8"))[ids[1]];
    assert.equal(canalesM3u.length, 5);
    assert.equal(canalesM3u[4].id, idDeCanal(canalesM3u[4].url));
    assert.match(await escribirPerfilDemo(datos, mundo().origen), /ya existe/);
  });
});
