// Stories of the store files on the real test build: a damaged file at start is set aside
// and said, the rest of the data stays as it was; a read-only data folder is said and
// nothing there changes. One app start per case, each on a fresh profile.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { closeSync, existsSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync, writeSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { lanzarMundo } from "../herramientas/mundo/lanzar.mjs";
import { ABAJO, BINARIO, ENTER, abrirApp, focoActual, hasta, pulsarYEsperarFoco } from "./lib/app.mjs";
import { categoriaActiva, filasCanales, irAEnVivo } from "./lib/en-vivo.mjs";
import {
  BALDOSAS,
  CARPETA_DATOS,
  capturar,
  enfocarBaldosa,
  listaGuardada,
  perfilConListas,
  pulsarHasta,
} from "./lib/listas.mjs";

const AJUSTES = "lumo-player-store.json";
const CANALES = "lumo-player-canales.json";
const CARATULAS = "lumo-player-caratulas.json";
const DISPOSITIVO = { deviceId: "ALM1-TEST", claveGestionPanel: "K3Y1-ALMA" };

const leerJson = (ruta) => JSON.parse(readFileSync(ruta, "utf8"));
const apartados = (perfil, archivo) => readdirSync(datos(perfil)).filter((n) => n.startsWith(`${archivo}.danado-`));

const datos = (perfil) => join(perfil, ...CARPETA_DATOS);

/**
 * Removes a profile. The files set aside go first (one is 200 MB); the rest is best effort,
 * as the web processes may still be writing their cache for a moment after the app ends.
 */
function borrarPerfil(perfil) {
  const dir = datos(perfil);
  for (const n of existsSync(dir) ? readdirSync(dir) : [])
    if (n.includes(".danado-")) rmSync(join(dir, n), { force: true });
  try {
    rmSync(perfil, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch {
    // Left in the temporary folder.
  }
}

/** The notices above the page, as they read. */
const avisos = (s) =>
  s.executeScript("return [...document.querySelectorAll('.avisos p')].map((p) => p.textContent)", []);

/** A profile with the list «Buena» (3 channels), the device codes and a covers store. */
function perfilBueno() {
  const perfil = perfilConListas([listaGuardada("buena", "Buena", 3)], "buena", DISPOSITIVO);
  writeFileSync(join(datos(perfil), CARATULAS), JSON.stringify({ porTmdbId: { 1399: "http://p/1399.jpg" } }));
  return perfil;
}

/** Once the page has written the lists state at start (the stored config gets its defaults). */
const estadoGuardado = (perfil) =>
  hasta(
    () => {
      const e = leerJson(join(datos(perfil), AJUSTES)).estadoListas;
      return e?.listas?.buena?.config?.refrescoAutomatico ? e : null;
    },
    { que: "el estado de las listas guardado tras arrancar" },
  );

/** A valid JSON object of exactly `bytes` bytes, written in pieces. */
function objetoEnorme(ruta, bytes) {
  const fd = openSync(ruta, "w");
  const trozo = Buffer.alloc(1 << 20, "a");
  writeSync(fd, '{"x":"');
  let quedan = bytes - 8;
  while (quedan > 0) quedan -= writeSync(fd, trozo, 0, Math.min(trozo.length, quedan));
  writeSync(fd, '"}');
  closeSync(fd);
}

const casos = [
  {
    nombre: "el almacén de canales cortado a la mitad",
    archivo: CANALES,
    estropear(dir) {
      const texto = readFileSync(join(dir, CANALES), "utf8");
      writeFileSync(join(dir, CANALES), texto.slice(0, texto.length >> 1));
    },
    aviso: /^Un archivo de datos estaba dañado: se ha apartado como «lumo-player-canales\.json\.danado-[\d-]+» y se ha empezado de nuevo\.$/,
    quedanAjustes: true,
  },
  {
    nombre: "los ajustes no son JSON",
    archivo: AJUSTES,
    estropear: (dir) => writeFileSync(join(dir, AJUSTES), "esto no es JSON {"),
    aviso: /^Un archivo de datos estaba dañado: se ha apartado como «lumo-player-store\.json\.danado-/,
    quedanAjustes: false,
  },
  {
    nombre: "los ajustes son un array",
    archivo: AJUSTES,
    estropear: (dir) => writeFileSync(join(dir, AJUSTES), "[1,2,3]"),
    aviso: /^Un archivo de datos estaba dañado: se ha apartado como «lumo-player-store\.json\.danado-/,
    quedanAjustes: false,
  },
  {
    nombre: "una lista, el historial y las carátulas con otra forma",
    archivo: null,
    estropear(dir) {
      const ajustes = leerJson(join(dir, AJUSTES));
      ajustes.estadoListas.listas.rota = { lista: { id: 5, nombre: ["x"] }, config: 3 };
      ajustes.historialReproduccionV2 = "texto";
      writeFileSync(join(dir, AJUSTES), JSON.stringify(ajustes));
      writeFileSync(join(dir, CARATULAS), JSON.stringify({ porTmdbId: [1, 2] }));
    },
    aviso: /^Una lista guardada no se ha podido leer: se conserva en el archivo, pero no se muestra\.$/,
    quedanAjustes: true,
    despues(dir) {
      const ajustes = leerJson(join(dir, AJUSTES));
      assert.deepEqual(ajustes.estadoListas.listas.rota, { lista: { id: 5, nombre: ["x"] }, config: 3 });
      assert.equal(ajustes.historialReproduccionV2, "texto");
    },
  },
  {
    nombre: "un almacén de canales de 200 MB",
    archivo: CANALES,
    estropear: (dir) => objetoEnorme(join(dir, CANALES), 200_000_000),
    aviso: /^Un archivo de datos era demasiado grande \(200 MB\): se ha apartado como «lumo-player-canales\.json\.danado-/,
    quedanAjustes: true,
    despues(dir, perfil) {
      const [aparte] = apartados(perfil, CANALES);
      assert.equal(readFileSync(join(dir, aparte)).length, 200_000_000);
    },
  },
];

for (const caso of casos)
  test(`al arrancar con ${caso.nombre}: se aparta, se dice y lo demás queda como estaba`, async () => {
    const perfil = perfilBueno();
    const dir = datos(perfil);
    caso.estropear(dir);
    const originales = Object.fromEntries([AJUSTES, CANALES, CARATULAS].map((n) => [n, readFileSync(join(dir, n))]));
    const inicio = Date.now();
    const app = await abrirApp({ perfil });
    try {
      const vistos = await hasta(
        async () => {
          const a = await avisos(app.s);
          return a.some((t) => caso.aviso.test(t)) ? a : null;
        },
        { que: `el aviso de ${caso.nombre}` },
      );
      const segundos = (Date.now() - inicio) / 1000;
      const pico = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${app.pid()}/status`, "utf8"))?.[1];
      console.log(`# ${caso.nombre}: aviso a los ${segundos.toFixed(1)} s, pico de memoria del anfitrión ${Math.round(pico / 1024)} MiB`);
      assert.equal(vistos.length, 1, `un solo aviso: ${JSON.stringify(vistos)}`);
      await capturar(app.s, `almacen-${casos.indexOf(caso) + 1}`);
      if (caso.archivo) {
        // The damaged file is kept aside byte for byte (the 200 MB one is checked by size).
        const [aparte, ...otros] = apartados(perfil, caso.archivo);
        assert.equal(otros.length, 0);
        if (originales[caso.archivo].length < 1e6)
          assert.deepEqual(readFileSync(join(dir, aparte)), originales[caso.archivo]);
      }
      const estado = caso.quedanAjustes ? await estadoGuardado(perfil) : null;
      if (estado) {
        assert.equal(estado.listaActivaId, "buena");
        assert.equal(estado.listas.buena.lista.nombre, "Buena");
        const ajustes = leerJson(join(dir, AJUSTES));
        assert.equal(ajustes.deviceId, DISPOSITIVO.deviceId);
        assert.equal(ajustes.claveGestionPanel, DISPOSITIVO.claveGestionPanel);
      }
      if (caso.archivo !== CANALES && caso.quedanAjustes)
        assert.equal(leerJson(join(dir, CANALES)).buena.length, 3);
      if (caso.archivo === AJUSTES) {
        // The settings start again; the channels and covers files are not touched.
        await hasta(() => existsSync(join(dir, AJUSTES)), { que: "los ajustes nuevos" });
        assert.deepEqual(readFileSync(join(dir, CANALES)), originales[CANALES]);
      }
      assert.deepEqual(readFileSync(join(dir, CARATULAS)), originales[CARATULAS]);
      caso.despues?.(dir, perfil);
    } finally {
      await app.cerrar();
      borrarPerfil(perfil);
    }
  });

/** Whether this system lets the test mount the data folder read-only in a namespace. */
function puedeMontar() {
  try {
    const ns = process.getuid() === 0 ? ["-m"] : ["-r", "-m"];
    execFileSync("unshare", [...ns, "true"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

test(
  "con la carpeta de datos de solo lectura se dice al guardar y no cambia nada",
  { skip: !puedeMontar() && "este sistema no deja montar la carpeta de datos de solo lectura" },
  async () => {
    const perfil = perfilBueno();
    const dir = datos(perfil);
    const antes = Object.fromEntries(readdirSync(dir).map((n) => [n, readFileSync(join(dir, n))]));
    const app = await abrirApp({
      perfil,
      entorno: {
        LUMO_BINARIO: join(import.meta.dirname, "lib/solo-lectura.sh"),
        LUMO_BINARIO_REAL: BINARIO,
        LUMO_SOLO_LECTURA: dir,
      },
    });
    try {
      // Every start writes the lists state once: that save is refused and said.
      const alerta = await hasta(
        () => app.s.executeScript("return document.querySelector('.avisos [role=alert]')?.textContent ?? ''", []),
        { que: "el aviso de que no se ha podido guardar" },
      );
      assert.equal(
        alerta,
        "No se ha podido guardar: la carpeta de datos es de solo lectura. Tus cambios siguen aquí y se volverán a guardar con el próximo cambio.",
      );
      await capturar(app.s, "almacen-solo-lectura");
    } finally {
      await app.cerrar();
    }
    const despues = Object.fromEntries(readdirSync(dir).map((n) => [n, readFileSync(join(dir, n))]));
    assert.deepEqual(despues, antes);
    borrarPerfil(perfil);
  },
);

test("una lista grande descargada se guarda en columnas y el arranque siguiente la lee igual", async () => {
  const mundo = await lanzarMundo({ puerto: 0 });
  const url = `${mundo.origen}/listas/generada.m3u?canales=6000`;
  // Stored without channels: a download that keeps none of the stored ones would be refused.
  const perfil = perfilConListas([listaGuardada("grande", "Grande", 0, { url })], "grande");
  const dir = datos(perfil);
  const politica = (p) => {
    const ajustes = leerJson(join(dir, AJUSTES));
    ajustes.estadoListas.listas.grande.config = { refrescoAutomatico: p };
    writeFileSync(join(dir, AJUSTES), JSON.stringify(ajustes));
  };
  try {
    // First start: the list is downloaded again at start and its 6 000 channels are saved.
    politica("cadaVez");
    let app = await abrirApp({ perfil });
    try {
      await hasta(() => leerJson(join(dir, CANALES)).grande?.n === 6000, { que: "los 6 000 canales guardados" });
    } finally {
      await app.cerrar();
    }
    const guardado = readFileSync(join(dir, CANALES));
    const valor = JSON.parse(guardado).grande;
    assert.equal(valor.formato, "lumo-canales-columnas-1");
    assert.ok(guardado.length < 6000 * 60, `${guardado.length} bytes`);

    // Second start, without a download: the channels are read back from the stored columns.
    politica("manual");
    app = await abrirApp({ perfil });
    try {
      await irAEnVivo(app.s);
      await hasta(async () => (await categoriaActiva(app.s))?.startsWith("Grupo 2"), { que: "«Grupo 2», la primera" });
      const filas = await hasta(async () => ((await filasCanales(app.s)).length >= 3 ? filasCanales(app.s) : null), {
        que: "las filas de «Grupo 2»",
      });
      assert.deepEqual(
        filas.slice(0, 3).map((t) => /Canal generado \d+/.exec(t)?.[0]),
        ["Canal generado 1", "Canal generado 51", "Canal generado 101"],
      );
      await capturar(app.s, "almacen-columnas");
    } finally {
      await app.cerrar();
    }
    assert.deepEqual(readFileSync(join(dir, CANALES)), guardado);
  } finally {
    await mundo.parar();
    borrarPerfil(perfil);
  }
});

/** The rows of «Tus listas» as they read. */
const filasListas = (s) =>
  s.executeScript("return [...document.querySelectorAll('.fila-lista-elegir')].map((b) => b.innerText.replace(/\\s+/g, ' ').trim())", []);

/** From the home screen, once the lists are loaded, to «Tus listas»; returns its rows. */
async function abrirTusListas(s, activa) {
  await hasta(async () => BALDOSAS.includes((await focoActual(s))?.texto), { ms: 120000, que: "el inicio, con las listas leídas" });
  await enfocarBaldosa(s, "📃 Cambiar lista");
  await pulsarYEsperarFoco(s, ENTER, activa);
  return filasListas(s);
}

test("con 20 listas grandes guardadas todas se leen, y un cambio se guarda y sigue tras volver a abrir", async () => {
  // 20 lists of 20 000 channels: each value is about 3 MB, so each is handed over by path,
  // more than the 16 hand-overs the host keeps at once.
  const n = 20;
  const listas = Array.from({ length: n }, (_, i) => listaGuardada(`l${i + 1}`, `Grande ${i + 1}`, 20_000));
  const perfil = perfilConListas(listas, "l1", DISPOSITIVO);
  const dir = datos(perfil);
  const canalesAntes = readFileSync(join(dir, CANALES));
  const esperadas = listas.map((l) => `${l.nombre} (20000 canales)`);
  try {
    let app = await abrirApp({ perfil });
    try {
      assert.deepEqual(await abrirTusListas(app.s, esperadas[0]), esperadas);
      assert.deepEqual(await avisos(app.s), []);
      await capturar(app.s, "almacen-20-listas");
      // Another active list: the lists state is saved.
      await pulsarHasta(app.s, ABAJO, esperadas[n - 1], n + 2);
      await pulsarYEsperarFoco(app.s, ENTER, /^(📃 Cambiar lista|.+ ▾)$/);
      await hasta(() => leerJson(join(dir, AJUSTES)).estadoListas.listaActivaId === `l${n}`, {
        que: "la lista activa nueva guardada",
      });
    } finally {
      await app.cerrar();
    }
    app = await abrirApp({ perfil });
    try {
      assert.deepEqual(await abrirTusListas(app.s, esperadas[n - 1]), esperadas);
    } finally {
      await app.cerrar();
    }
    // Nothing in the channels store needed writing again.
    assert.deepEqual(readFileSync(join(dir, CANALES)), canalesAntes);
  } finally {
    borrarPerfil(perfil);
  }
});
