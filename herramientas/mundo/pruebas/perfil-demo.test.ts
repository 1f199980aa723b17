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

  it("escribe la lista Xtream activa y sus canales bajo el id de la lista, solo para el usuario", async () => {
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
    assert.match(await escribirPerfilDemo(datos, mundo().origen), /ya existe/);
  });
});
