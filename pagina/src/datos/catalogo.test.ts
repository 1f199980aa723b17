import { instalarPuenteFalso, type Manejador } from "../plataforma/puente-falso";
import { CargadorCatalogo, InfoCuentaPanel, formatearExpiracion } from "./catalogo";
import type { OrigenLista, Serie } from "./tipos";

const xtream = (usuario: string): OrigenLista => ({
  tipo: "xtream",
  credenciales: { servidor: "p", usuario, contrasena: "c" },
});

/** A panel answering by action; `retener` holds answers until released. */
function panel(respuestas: Record<string, unknown>) {
  const pendientes: (() => void)[] = [];
  let retener = false;
  const manejador: Manejador = ({ url }) => {
    const u = new URL(String(url));
    const accion = u.searchParams.get("action") ?? "";
    const usuario = u.searchParams.get("username");
    const r = respuestas[accion];
    const cuerpo = () =>
      r instanceof Error
        ? Promise.reject(r.message)
        : JSON.stringify(typeof r === "function" ? r(usuario) : r);
    if (!retener) return cuerpo();
    return new Promise((res) => pendientes.push(() => res(cuerpo())));
  };
  return {
    manejador,
    retener: (v: boolean) => (retener = v),
    soltar: () => pendientes.splice(0).forEach((f) => f()),
  };
}

const respuestas = {
  get_vod_categories: [{ category_id: 1, category_name: "Acción" }],
  get_vod_streams: (u: string) => [{ stream_id: 1, name: `Peli de ${u}`, category_id: 1 }],
  get_series_categories: [],
  get_series: [{ series_id: 9, name: "S" }],
  get_series_info: { episodes: { "1": [{ id: 5, episode_num: 1 }] } },
  "": { user_info: { exp_date: "1769882645" } },
};

describe("cargador de catálogo", () => {
  it("carga películas y series; una carga sin forzar no repite", async () => {
    const p = panel(respuestas);
    const puente = instalarPuenteFalso({ peticion_api_xtream: p.manejador });
    const c = new CargadorCatalogo(xtream("ana"));
    await Promise.all([c.cargarPeliculas(), c.cargarSeries()]);
    const s = c.obtenerInstantanea();
    expect(s.peliculas).toMatchObject({
      cargado: true,
      cargando: false,
      error: null,
      nombresCategorias: { "1": "Acción" },
    });
    expect(s.peliculas.items[0].nombre).toBe("Peli de ana");
    expect(s.series.items[0].id).toBe("9");
    const n = puente.llamadas.length;
    await c.cargarPeliculas();
    expect(puente.llamadas.length).toBe(n);
    await c.cargarPeliculas(true);
    expect(puente.llamadas.length).toBe(n + 2);
  });

  it("sin credenciales no hace nada y el detalle falla con su mensaje", async () => {
    const puente = instalarPuenteFalso({});
    const c = new CargadorCatalogo({ tipo: "m3u_url", url: "http://s/l.m3u?username=u" });
    await c.cargarPeliculas();
    expect(c.obtenerInstantanea()).toMatchObject({
      disponible: false,
      peliculas: { cargado: false },
    });
    await expect(c.obtenerDetalleSerie({ id: "1" } as Serie)).rejects.toThrow(
      "Esta lista no da acceso al catálogo de Xtream.",
    );
    expect(puente.llamadas).toEqual([]);
  });

  it("un fallo guarda el mensaje y conserva lo cargado; se reintenta después", async () => {
    const r: Record<string, unknown> = { ...respuestas };
    instalarPuenteFalso({ peticion_api_xtream: panel(r).manejador });
    const c = new CargadorCatalogo(xtream("ana"));
    await c.cargarPeliculas();
    r.get_vod_streams = { user_info: { auth: 0 } };
    await c.cargarPeliculas(true);
    expect(c.obtenerInstantanea().peliculas).toMatchObject({
      cargado: true,
      cargando: false,
      error: "El panel no ha aceptado el usuario o la contraseña.",
    });
    expect(c.obtenerInstantanea().peliculas.items).toHaveLength(1);
    r.get_series = new Error("");
    await c.cargarSeries();
    expect(c.obtenerInstantanea().series.error).toBe("No se ha podido conectar con el panel.");
  });

  it("una carga del origen anterior no pisa el nuevo", async () => {
    const p = panel(respuestas);
    instalarPuenteFalso({ peticion_api_xtream: p.manejador });
    const c = new CargadorCatalogo(xtream("vieja"));
    p.retener(true);
    const vieja = c.cargarPeliculas();
    c.fijarOrigen(xtream("nueva"));
    p.retener(false);
    await c.cargarPeliculas();
    p.soltar();
    await vieja;
    expect(c.obtenerInstantanea().peliculas.items.map((x) => x.nombre)).toEqual(["Peli de nueva"]);
  });

  it("el detalle se guarda por serie y se olvida al cambiar de origen; los fallos no", async () => {
    const r: Record<string, unknown> = { ...respuestas, get_series_info: new Error("caído") };
    const puente = instalarPuenteFalso({ peticion_api_xtream: panel(r).manejador });
    const c = new CargadorCatalogo(xtream("ana"));
    const serie = { id: "9", nombre: "S", poster: null, categoriaId: "", plot: "", tmdbId: null };
    await expect(c.obtenerDetalleSerie(serie)).rejects.toThrow("caído");
    r.get_series_info = respuestas.get_series_info;
    const d = await c.obtenerDetalleSerie(serie);
    expect(d.temporadas[0].episodios[0].id).toBe("5");
    expect(await c.obtenerDetalleSerie(serie)).toBe(d);
    c.fijarOrigen(xtream("otra"));
    expect(await c.obtenerDetalleSerie(serie)).not.toBe(d);
    expect(
      puente.llamadas.filter((l) => String(l.args.url).includes("get_series_info")),
    ).toHaveLength(3);
  });
});

describe("caducidad de la cuenta", () => {
  it("vacía sin credenciales; fecha, sin fecha o error; una respuesta vieja se tira", async () => {
    const r: Record<string, unknown> = { ...respuestas };
    const p = panel(r);
    instalarPuenteFalso({ peticion_api_xtream: p.manejador });
    const info = new InfoCuentaPanel();
    await info.seguir(null);
    expect(info.obtenerInstantanea()).toEqual({ cargando: false, expiracion: null, error: null });

    const c1 = { servidor: "p", usuario: "a", contrasena: "c" };
    const c2 = { ...c1, usuario: "b" };
    p.retener(true);
    const vieja = info.seguir(c1);
    expect(info.obtenerInstantanea().cargando).toBe(true);
    r[""] = { user_info: { exp_date: null } };
    const nueva = info.seguir(c2);
    p.soltar();
    await Promise.all([vieja, nueva]);
    expect(info.obtenerInstantanea()).toEqual({ cargando: false, expiracion: null, error: null });

    p.retener(false);
    r[""] = new Error("No se ha podido conectar con el panel: rechazada");
    await info.seguir(c1);
    expect(info.obtenerInstantanea().error).toBe(
      "No se ha podido conectar con el panel: rechazada",
    );
  });

  it("formato largo en español", () => {
    expect(formatearExpiracion(new Date(2026, 0, 31))).toBe("31 de enero de 2026");
  });
});
