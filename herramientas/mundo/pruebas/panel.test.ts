import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { descifrar, type SobreCifrado } from "../src/backend/sobre.ts";
import { textoEnZona } from "../src/xtream/zonas.ts";
import { mundoDePrueba, traerJson } from "./ayuda.ts";

describe("panel Xtream", () => {
  const mundo = mundoDePrueba();
  const api = (accion = "", extra = "", usuario = "demo", clave = "demo") =>
    traerJson(
      `${mundo().origen}/player_api.php?username=${encodeURIComponent(usuario)}&password=${encodeURIComponent(clave)}${accion ? `&action=${accion}` : ""}${extra}`,
    ).then((r) => r.cuerpo);

  it("la cuenta trae exp_date como texto de segundos; sin fecha, null", async () => {
    const demo = await api();
    assert.equal(demo.user_info.auth, 1);
    assert.match(demo.user_info.exp_date, /^\d{10}$/);
    assert.ok(Number(demo.user_info.exp_date) * 1000 > Date.now());
    assert.equal((await api("", "", "sinfecha", "sinfecha")).user_info.exp_date, null);
  });

  it("las credenciales malas se contestan como un panel real: 200 y auth 0", async () => {
    const r = await traerJson(`${mundo().origen}/player_api.php?username=demo&password=mala&action=get_series`);
    assert.deepEqual(r, { estado: 200, cuerpo: { user_info: { auth: 0 } } });
    assert.equal((await fetch(`${mundo().origen}/live/demo/mala/1.ts`)).status, 401);
  });

  it("una contraseña con barra, almohadilla y espacio vale en la API y en las rutas de archivos", async () => {
    assert.equal((await api("", "", "pruebas", "p/s#1 ñ")).user_info.auth, 1);
    const r = await fetch(`${mundo().origen}/movie/pruebas/${encodeURIComponent("p/s#1 ñ")}/1001.mp4`, { headers: { Range: "bytes=0-3" } });
    assert.equal(r.status, 206);
  });

  it("canales, películas y series tienen los campos que lee el programa", async () => {
    const canales = await api("get_live_streams");
    assert.ok(canales.length >= 5);
    for (const c of canales) {
      assert.equal(typeof c.stream_id, "number");
      assert.equal(typeof c.name, "string");
      assert.ok([0, 1].includes(c.tv_archive));
      assert.ok(!Number.isNaN(Number(c.tv_archive_duration)));
    }
    assert.ok(canales.some((c: any) => c.tv_archive === 1 && Number(c.tv_archive_duration) > 0));
    const nombresVod = new Map((await api("get_vod_categories")).map((c: any) => [c.category_id, c.category_name]));
    const peliculas = await api("get_vod_streams");
    for (const p of peliculas) for (const k of ["stream_id", "name", "stream_icon", "category_id", "container_extension"]) assert.ok(k in p, k);
    assert.ok(peliculas.some((p: any) => !nombresVod.has(p.category_id)), "una categoría sin nombre");
    assert.ok(peliculas.some((p: any) => p.container_extension === ""), "una sin extensión");
    const series = await api("get_series");
    for (const s of series) {
      for (const k of ["series_id", "name", "cover", "category_id", "plot"]) assert.ok(k in s, k);
      assert.ok("tmdb_id" in s || "tmdb" in s, "tmdb_id o tmdb");
    }
  });

  it("el detalle de una serie agrupa episodios por temporada, sin ordenar, como los paneles", async () => {
    const info = await api("get_series_info", "&series_id=5");
    assert.deepEqual(Object.keys(info.episodes).sort(), ["1", "10", "2"]);
    const t1 = info.episodes["1"];
    assert.deepEqual(t1.map((e: any) => e.episode_num), [3, 1, 2, 4]);
    for (const e of t1) {
      assert.equal(typeof e.id, "string");
      assert.ok(["mp4", "mkv"].includes(e.container_extension));
      assert.equal((await fetch(`${mundo().origen}/series/demo/demo/${e.id}.${e.container_extension}`, { method: "HEAD" })).status, 200);
    }
    assert.deepEqual((await api("get_series_info", "&series_id=6")).episodes, []);
  });

  it("series en forma de lista, con tmdb en lugar de tmdb_id, y una serie que no existe", async () => {
    const series = await api("get_series");
    const s7 = series.find((s: any) => s.series_id === 7);
    assert.equal(s7.tmdb, "1007");
    assert.ok(!("tmdb_id" in s7));
    const plana = (await api("get_series_info", "&series_id=7")).episodes;
    assert.ok(Array.isArray(plana) && plana.every((e: any) => !Array.isArray(e)));
    assert.deepEqual([...new Set(plana.map((e: any) => e.season))], [1, 2]);
    const porTemporadas = (await api("get_series_info", "&series_id=8")).episodes;
    assert.ok(Array.isArray(porTemporadas) && porTemporadas.every(Array.isArray));
    assert.deepEqual(porTemporadas.map((t: any[]) => t[0].season), [1, 3]);
    const perdida = await api("get_series_info", "&series_id=999");
    assert.ok(!("episodes" in perdida));
    assert.ok(Object.values(perdida.info).every((v) => v === null));
  });

  it("cada cuenta anuncia la zona de su panel y escribe su reloj en ella", async () => {
    for (const [usuario, zona] of [["demo", "Europe/Madrid"], ["lejano", "Asia/Kolkata"]] as const) {
      const { server_info: si } = await api("", "", usuario, usuario);
      assert.equal(si.timezone, zona);
      assert.equal(si.time_now, textoEnZona(si.timestamp_now * 1000, zona));
    }
  });

  it("el diferido se lee en la zona del panel y queda anotado el programa pedido", async () => {
    const o = mundo().origen;
    const lejano = (u: string) => `${o}/timeshift/lejano/lejano/30/${u}/1.ts`;
    const guia = (await api("get_short_epg", "&stream_id=1&limit=4", "lejano", "lejano")).epg_listings;
    const ahora = Date.now() / 1000;
    const emitido = guia.find((p: any) => +p.stop_timestamp <= ahora);
    const inicio = +emitido.start_timestamp * 1000;
    // "YYYY-MM-DD:HH-MM" of an instant in a zone, as timeshift addresses write it.
    const escrito = (t: number, zona: string) => textoEnZona(t, zona).slice(0, 16).replace(" ", ":").replace(/:(\d\d)$/, "-$1");
    const enZona = (zona: string) => escrito(inicio, zona);
    await fetch(`${o}/__mundo/diferidos`, { method: "DELETE" });
    assert.equal((await fetch(lejano(enZona("Asia/Kolkata")), { headers: { Range: "bytes=0-187" } })).status, 206);
    assert.equal((await fetch(lejano(enZona("UTC")), { method: "HEAD" })).status, 200);
    const viejo = escrito(Date.now() - 5 * 86400_000, "Asia/Kolkata");
    assert.equal((await fetch(lejano(viejo), { method: "HEAD" })).status, 404, "fuera de los 3 días de archivo");
    const [bien, mal, fuera] = (await traerJson(`${o}/__mundo/diferidos`)).cuerpo;
    const titulo = Buffer.from(emitido.title, "base64").toString("utf8");
    assert.deepEqual(
      { ...bien.programa, alComienzo: bien.alComienzo, zona: bien.zona },
      { titulo, inicio: new Date(inicio).toISOString(), fin: new Date(+emitido.stop_timestamp * 1000).toISOString(), alComienzo: true, zona: "Asia/Kolkata" },
    );
    // Written in UTC, the same wall-clock numbers are five and a half hours later in Kolkata's clock.
    assert.equal(Date.parse(mal.inicio) - Date.parse(bien.inicio), -5.5 * 3600_000);
    assert.notEqual(mal.programa.inicio, bien.programa.inicio);
    assert.equal(fuera.estado, 404);
  });

  it("la guía corta va en Base64 UTF-8 con horas alrededor de ahora", async () => {
    const { epg_listings: guia } = await api("get_short_epg", "&stream_id=1&limit=6");
    assert.equal(guia.length, 6);
    const ahora = Date.now() / 1000;
    const titulos = guia.map((p: any) => Buffer.from(p.title, "base64").toString("utf8"));
    assert.ok(titulos.some((t: string) => /[áéíóúñÚ]/.test(t)), titulos.join(" | "));
    assert.ok(guia.some((p: any) => +p.start_timestamp <= ahora && ahora < +p.stop_timestamp), "uno en emisión");
    assert.ok(guia.some((p: any) => +p.stop_timestamp <= ahora), "uno ya emitido, para el diferido");
  });

  it("la lista m3u_plus del panel lleva atributos y direcciones que responden", async () => {
    const texto = await (await fetch(`${mundo().origen}/get.php?username=demo&password=demo&type=m3u_plus&output=m3u8`)).text();
    const lineas = texto.trim().split("\n");
    assert.equal(lineas[0], "#EXTM3U");
    assert.match(lineas[1]!, /^#EXTINF:-1 tvg-id="[^"]*" tvg-name="[^"]*" tvg-logo="http[^"]+" group-title="[^"]+",\S/);
    assert.equal((await fetch(lineas[2]!)).status, 200);
    assert.ok(lineas.some((l) => l.includes("/movie/")), "con películas mezcladas");
    assert.equal((await fetch(`${mundo().origen}/get.php?username=demo&password=mala&type=m3u_plus`)).status, 401);
  });
});

describe("backend del panel web", () => {
  const mundo = mundoDePrueba();
  const llamar = (proc: string, args: unknown, clave = mundo().claveBackend) =>
    traerJson(`${mundo().origen}/rest/v1/rpc/${proc}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", apikey: clave, Authorization: `Bearer ${clave}` },
      body: JSON.stringify(args),
    });
  const codigos = { p_device_id: "ABCD-2345", p_clave_gestion: "WXYZ-6789" };

  it("una lista enviada desde el panel llega cifrada con la clave de gestión", async () => {
    await fetch(`${mundo().origen}/__mundo/panel/listas`, {
      method: "POST",
      body: JSON.stringify({ deviceId: codigos.p_device_id, clave: codigos.p_clave_gestion, nombre: "Del panel", tipo: "m3u_url", datos: { url: "http://x/l.m3u" } }),
    });
    const { estado, cuerpo } = await llamar("obtener_listas_dispositivo", codigos);
    assert.equal(estado, 200);
    assert.equal(cuerpo[0].nombre, "Del panel");
    assert.deepEqual(descifrar(cuerpo[0].datos as SobreCifrado, codigos.p_clave_gestion), { url: "http://x/l.m3u" });
  });

  it("los rechazos son un objeto con message y un estado de error", async () => {
    const casos: [string, unknown, number, RegExp, string?][] = [
      ["obtener_listas_dispositivo", { ...codigos, p_clave_gestion: "WXYZ-6788" }, 400, /clave de gestión/],
      ["eliminar_lista_dispositivo", { ...codigos, p_id: "x" }, 404, /Could not find the function/],
      ["hay_pin_borrado", codigos, 401, /Invalid API key/, "otra-clave"],
    ];
    for (const [proc, args, estado, mensaje, clave] of casos) {
      const r = await llamar(proc, args, clave);
      assert.equal(r.estado, estado, proc);
      assert.match(r.cuerpo.message, mensaje);
    }
  });

  it("con el PIN de borrado encendido, borrar pide ese PIN", async () => {
    const { cuerpo: id } = await llamar("guardar_lista_dispositivo_id", { ...codigos, p_id: null, p_nombre: "L", p_tipo: "xtream", p_datos: { v: 1, sal: "", iv: "", ct: "" } });
    await fetch(`${mundo().origen}/__mundo/panel/pin`, { method: "POST", body: JSON.stringify({ deviceId: codigos.p_device_id, pin: "1234" }) });
    assert.equal((await llamar("hay_pin_borrado", codigos)).cuerpo, true);
    const malo = await llamar("eliminar_lista_dispositivo", { ...codigos, p_id: id, p_pin: "0000" });
    assert.equal(malo.estado, 400);
    const bueno = await fetch(`${mundo().origen}/rest/v1/rpc/eliminar_lista_dispositivo`, {
      method: "POST",
      headers: { apikey: mundo().claveBackend },
      body: JSON.stringify({ ...codigos, p_id: id, p_pin: "1234" }),
    });
    assert.equal(bueno.status, 204);
    assert.equal(await bueno.text(), "");
  });
});

describe("AllDebrid", () => {
  const mundo = mundoDePrueba();
  const ad = (ruta: string, apikey?: string, form?: Record<string, string>) =>
    traerJson(`${mundo().origen}${ruta}`, {
      method: form ? "POST" : "GET",
      headers: apikey ? { Authorization: `Bearer ${apikey}` } : {},
      body: form ? new URLSearchParams(form) : undefined,
    }).then((r) => r.cuerpo);

  it("el PIN se confirma con el gancho y da una clave que sirve", async () => {
    const { data: pin } = await ad("/v4.1/pin/get?agent=lumoplayer");
    const comprobar = `/v4/pin/check?agent=lumoplayer&pin=${pin.pin}&check=${pin.check}`;
    assert.deepEqual((await ad(comprobar)).data.activated, false);
    assert.equal((await fetch(`${mundo().origen}/__mundo/alldebrid/confirmar`, { method: "POST", body: JSON.stringify({ pin: pin.pin }) })).status, 200);
    const { data } = await ad(comprobar);
    assert.equal(data.activated, true);
    const cuenta = await ad("/v4/user", data.apikey);
    assert.equal(cuenta.data.user.isPremium, true);
  });

  it("un magnet pasa por sus estados hasta Ready y da un árbol de archivos desbloqueables", async () => {
    await fetch(`${mundo().origen}/__mundo/alldebrid/paso`, { method: "POST", body: JSON.stringify({ ms: 150 }) });
    const clave = "adpruebas-premium";
    const subida = await ad("/v4/magnet/upload", clave, { "magnets[]": "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=Pelicula.Demo.2019" });
    const id = String(subida.data.magnets[0].id);
    const vistos = new Set<number>();
    for (let i = 0; i < 40 && !vistos.has(4); i++) {
      vistos.add((await ad("/v4.1/magnet/status", clave, { id })).data.magnets.statusCode);
      await new Promise((r) => setTimeout(r, 60));
    }
    assert.ok(vistos.has(0) && vistos.has(4) && vistos.size >= 3, [...vistos].join(","));
    const { data } = await ad("/v4/magnet/files", clave, { "id[]": id });
    const [carpeta, suelto] = data.magnets[0].files;
    assert.ok(Array.isArray(carpeta.e) && carpeta.e.some((n: any) => Array.isArray(n.e)), "una carpeta anidada");
    assert.equal(suelto.n, undefined);
    assert.equal((await fetch(carpeta.e[0].l)).status, 403, "el enlace del árbol no es el archivo");
    const abierto = await ad("/v4/link/unlock", clave, { link: carpeta.e[0].l });
    assert.equal(abierto.status, "success");
    const video = await fetch(abierto.data.link, { headers: { Range: "bytes=0-99" } });
    assert.equal(video.status, 206);
  });

  it("un enlace diferido se genera tras unos pasos; con «fallo» acaba en el estado 3", async () => {
    await fetch(`${mundo().origen}/__mundo/alldebrid/paso`, { method: "POST", body: JSON.stringify({ ms: 100 }) });
    const clave = "adpruebas-premium";
    for (const [nombre, final] of [["peli.mp4", 2], ["fallo.mp4", 3]] as const) {
      const { data } = await ad("/v4/link/unlock", clave, { link: `${mundo().origen}/hoster/diferido/${nombre}` });
      assert.equal(data.link, "");
      const estado = async () => (await ad("/v4/link/delayed", clave, { id: String(data.delayed) })).data;
      assert.equal((await estado()).status, 1);
      await new Promise((r) => setTimeout(r, 250));
      const fin = await estado();
      assert.equal(fin.status, final);
      if (final === 2) assert.equal((await fetch(fin.link, { headers: { Range: "bytes=0-9" } })).status, 206);
    }
    assert.equal((await ad("/v4/link/delayed", clave, { id: "1" })).error.code, "DELAYED_INVALID_ID");
  });

  it("una clave mala o un enlace de otro sitio dan el sobre de error", async () => {
    assert.equal((await ad("/v4/user", "mala")).error.code, "AUTH_BAD_APIKEY");
    assert.equal((await ad("/v4/link/unlock", "adpruebas-premium", { link: "https://otro.example/x" })).error.code, "LINK_HOST_NOT_SUPPORTED");
  });
});
