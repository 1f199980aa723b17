// Stories of the browsing shell on the real test build, driven by the keys of a remote.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { ENTER, ESCAPE, abridorDeApps, focoActual, hasta, muestra, nuevoPerfil, pulsarYEsperarFoco } from "./lib/app.mjs";

const app = abridorDeApps();

/** A profile whose settings store already holds these keys. */
function perfilConAjustes(ajustes) {
  const perfil = nuevoPerfil();
  const dir = join(perfil, "datos", "com.harwick.lumoplayer");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "lumo-player-store.json"), JSON.stringify(ajustes));
  return perfil;
}

const digestoPin = (pin) => createHash("sha256").update(`vqz:${pin}`).digest("hex");

test("sin listas: inicio, «En Vivo» sin lista y atrás hasta «¿Salir de Lumo Player?», con el foco siempre visible", async () => {
  const { s } = await app();
  await hasta(() => muestra(s, "Todavía no has añadido ninguna lista — entra en «Cambiar lista»"), {
    que: "la invitación",
  });
  await hasta(async () => (await focoActual(s))?.texto === "📡 En Vivo", { que: "el foco en «En Vivo»" });
  await pulsarYEsperarFoco(s, ENTER, "En Vivo");
  assert.ok(await muestra(s, "Todavía no has añadido ninguna lista."));
  assert.ok(await muestra(s, "Películas"));
  await pulsarYEsperarFoco(s, ESCAPE, "📡 En Vivo");
  await pulsarYEsperarFoco(s, ESCAPE, "Cancelar");
  assert.ok(await muestra(s, "¿Salir de Lumo Player?"));
  await pulsarYEsperarFoco(s, ESCAPE, "📡 En Vivo");
  assert.equal(await muestra(s, "¿Salir de Lumo Player?"), false);
});
