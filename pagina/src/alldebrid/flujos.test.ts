import type { ApiAllDebrid, EstadoMagnet } from "./api";
import {
  ERROR_DIFERIDO,
  ERROR_DIFERIDO_TARDA,
  ERROR_ENLACE_VACIO,
  ESPERAS_DIFERIDO,
  INTERVALO_DIFERIDO_MS,
  PROGRESO_DIFERIDO,
  ERROR_SIN_ARCHIVOS,
  INTERVALO_MAGNET_MS,
  INTERVALO_PIN_MS,
  esMagnet,
  esperarPin,
  extraerEntradas,
  resolverLote,
  resolverMagnet,
  resolverUnica,
} from "./flujos";

const M1 = "magnet:?xt=urn:btih:aaaa&dn=Uno";
const M2 = "magnet:?xt=urn:btih:bbbb&dn=Dos.fallo";

describe("extraerEntradas", () => {
  it.each([
    ["nada útil aquí", []],
    [`mira ${M1} y otra vez ${M1} fin`, [M1]],
    [`${M1}\n${M1}`, [M1]],
    ['<a href="https://h.example/x?a=1">y</a>', ["https://h.example/x?a=1"]],
    ["'http://a.example/b' fin", ["http://a.example/b"]],
    [
      `HTTPS://A.example/1 MAGNET:?XT=abc http://b.example/2`,
      ["HTTPS://A.example/1", "MAGNET:?XT=abc", "http://b.example/2"],
    ],
    ["ftp://x.example/y magnet: suelto", []],
  ])("%j → %j", (texto, esperado) => {
    expect(extraerEntradas(texto)).toEqual(esperado);
  });

  it.each([
    [" MAGNET:?xt=1", true],
    ["magnet:?", true],
    ["https://magnet.example/", false],
  ])("esMagnet(%j) = %s", (e, r) => expect(esMagnet(e)).toBe(r));
});

/** A fake AllDebrid: magnets walk through the given states; unlocking names the link's tail. */
function api(estados: Record<string, EstadoMagnet[]>, archivos: Record<string, string[]> = {}) {
  const llamadas: string[] = [];
  const ids = new Map<number, string>();
  const pasos = new Map<number, number>();
  const a: ApiAllDebrid = {
    pinObtener: async () => ({ pin: "ABCD", check: "c", user_url: "u", expires_in: 10 }),
    pinComprobar: async () => ({ activado: false, apikey: null }),
    cuenta: async () => ({ username: "u", es_premium: true, premium_hasta: 0 }),
    subirMagnet: async (_k, magnet) => {
      llamadas.push(`subir ${magnet}`);
      if (!estados[magnet]) throw "This magnet is not valid";
      const id = ids.size + 1;
      ids.set(id, magnet);
      return { id };
    },
    estadoMagnet: async (_k, id) => {
      const lista = estados[ids.get(id)!]!;
      const i = pasos.get(id) ?? 0;
      pasos.set(id, i + 1);
      llamadas.push(`estado ${id}`);
      return lista[Math.min(i, lista.length - 1)]!;
    },
    archivosMagnet: async (_k, id) =>
      (archivos[ids.get(id)!] ?? ["https://f.example/a.mkv"]).map((enlace) => ({
        nombre: enlace.split("/").pop()!,
        enlace,
      })),
    desbloquearEnlace: async (_k, enlace) => {
      llamadas.push(`desbloquear ${enlace}`);
      if (enlace.includes("caido")) throw "This link is not available";
      const nombre = enlace.split("/").pop()!;
      if (enlace.includes("diferido"))
        return { enlace: "", nombre_archivo: nombre, diferido: "d1" };
      return { enlace: `https://dl.example/${nombre}`, nombre_archivo: nombre, diferido: null };
    },
    enlaceDiferido: async (_k, id) => {
      llamadas.push(`diferido ${id}`);
      return { estado: 1, enlace: "" };
    },
  };
  return { a, llamadas };
}

const esperando: EstadoMagnet = { listo: false, fallido: false, estado: "Downloading" };
const listo: EstadoMagnet = { listo: true, fallido: false, estado: "Ready" };
const fallido: EstadoMagnet = { listo: false, fallido: true, estado: "Upload fail" };

function control() {
  const c = {
    esperas: [] as number[],
    cancelar: false,
    reloj: 0,
    ahora: () => c.reloj,
    cancelado: () => c.cancelar,
    esperar: async (ms: number) => {
      c.esperas.push(ms);
      c.reloj += ms;
    },
  };
  return c;
}

describe("resolverMagnet", () => {
  it("sondea cada 5 s con el estado como progreso hasta que está listo", async () => {
    const { a } = api({ [M1]: [esperando, esperando, listo] });
    const c = control();
    const progreso: string[] = [];
    const archivos = await resolverMagnet(a, "k", M1, (e) => progreso.push(e), c);
    expect(archivos).toEqual([{ nombre: "a.mkv", enlace: "https://f.example/a.mkv" }]);
    expect(progreso).toEqual(["Downloading", "Downloading"]);
    expect(c.esperas).toEqual([INTERVALO_MAGNET_MS, INTERVALO_MAGNET_MS]);
  });

  it("un magnet fallido da el mensaje con su estado", async () => {
    const { a } = api({ [M1]: [esperando, fallido] });
    await expect(resolverMagnet(a, "k", M1, () => {}, control())).rejects.toThrow(
      "AllDebrid no ha podido descargar este magnet (Upload fail).",
    );
  });

  it("cancelar durante el sondeo para en el paso siguiente, sin error ni archivos", async () => {
    const { a, llamadas } = api({ [M1]: [esperando] });
    const c = control();
    c.esperar = async () => {
      c.cancelar = true;
    };
    expect(await resolverMagnet(a, "k", M1, () => {}, c)).toEqual([]);
    expect(llamadas.filter((l) => l.startsWith("estado"))).toHaveLength(1);
  });
});

describe("resolverUnica", () => {
  it.each([
    [
      "un enlace se desbloquea",
      "https://h.example/hoster/peli.mp4",
      { tipo: "reproducir", nombre: "peli.mp4" },
    ],
    ["un magnet de un archivo desbloquea ese archivo", M1, { tipo: "reproducir", nombre: "a.mkv" }],
  ])("%s", async (_d, entrada, esperado) => {
    const { a, llamadas } = api({ [M1]: [listo] });
    const r = await resolverUnica(a, "k", entrada, () => {}, control());
    expect(r.tipo).toBe(esperado.tipo);
    if (r.tipo !== "reproducir") return;
    expect(r.canal).toEqual({
      id: `alldebrid-https://dl.example/${esperado.nombre}`,
      nombre: esperado.nombre,
      logo: null,
      grupo: "AllDebrid",
      url: `https://dl.example/${esperado.nombre}`,
    });
    expect(llamadas.at(-1)).toMatch(/^desbloquear https:\/\/(h|f)\.example\//);
  });

  it("varios archivos se ofrecen para elegir y no se desbloquea nada aún", async () => {
    const { a, llamadas } = api(
      { [M1]: [listo] },
      { [M1]: ["https://f.example/1.mkv", "https://f.example/2.mp4"] },
    );
    const r = await resolverUnica(a, "k", M1, () => {}, control());
    expect(r).toEqual({
      tipo: "elegir",
      archivos: [
        { nombre: "1.mkv", enlace: "https://f.example/1.mkv" },
        { nombre: "2.mp4", enlace: "https://f.example/2.mp4" },
      ],
    });
    expect(llamadas.some((l) => l.startsWith("desbloquear"))).toBe(false);
  });

  it("un magnet sin archivos da su mensaje", async () => {
    const { a } = api({ [M1]: [listo] }, { [M1]: [] });
    await expect(resolverUnica(a, "k", M1, () => {}, control())).rejects.toThrow(
      ERROR_SIN_ARCHIVOS,
    );
  });

  it("una dirección desbloqueada vacía nunca llega al reproductor", async () => {
    const { a } = api({});
    a.desbloquearEnlace = async () => ({ enlace: "", nombre_archivo: "x", diferido: null });
    await expect(resolverUnica(a, "k", "https://h.example/x", () => {}, control())).rejects.toThrow(
      ERROR_ENLACE_VACIO,
    );
  });
});

describe("enlaces diferidos", () => {
  const diferido = "https://h.example/hoster/diferido/peli.mp4";

  it("se pregunta cada 5 s, con su progreso, hasta que el enlace está listo", async () => {
    const { a, llamadas } = api({});
    const estados = [1, 1, 2];
    a.enlaceDiferido = async (_k, id) => {
      llamadas.push(`diferido ${id}`);
      const estado = estados.shift()!;
      return { estado, enlace: estado === 2 ? "https://dl.example/lista.mp4" : "" };
    };
    const c = control();
    const progreso: string[] = [];
    const r = await resolverUnica(a, "k", diferido, (t) => progreso.push(t), c);
    expect(r).toEqual({
      tipo: "reproducir",
      canal: expect.objectContaining({ nombre: "peli.mp4", url: "https://dl.example/lista.mp4" }),
    });
    expect(llamadas.filter((l) => l === "diferido d1")).toHaveLength(3);
    expect(c.esperas).toEqual([
      INTERVALO_DIFERIDO_MS,
      INTERVALO_DIFERIDO_MS,
      INTERVALO_DIFERIDO_MS,
    ]);
    expect(progreso).toEqual(Array(3).fill(PROGRESO_DIFERIDO));
  });

  it.each([
    ["un error de AllDebrid (estado 3) da su mensaje", 3, ERROR_DIFERIDO],
    ["un enlace que nunca llega se abandona a los 5 minutos", 1, ERROR_DIFERIDO_TARDA],
  ])("%s", async (_d, estado, mensaje) => {
    const { a } = api({});
    a.enlaceDiferido = vi.fn(async () => ({ estado, enlace: "" }));
    const c = control();
    await expect(resolverUnica(a, "k", diferido, () => {}, c)).rejects.toThrow(mensaje);
    expect(a.enlaceDiferido).toHaveBeenCalledTimes(estado === 1 ? ESPERAS_DIFERIDO : 1);
    expect(c.reloj).toBe((estado === 1 ? ESPERAS_DIFERIDO : 1) * INTERVALO_DIFERIDO_MS);
  });

  it("cancelar la espera para sin preguntar más", async () => {
    const { a, llamadas } = api({});
    const c = control();
    c.esperar = async () => {
      c.cancelar = true;
    };
    expect(await resolverUnica(a, "k", diferido, () => {}, c)).toEqual({ tipo: "cancelado" });
    expect(llamadas.some((l) => l.startsWith("diferido"))).toBe(false);
  });

  it("en un lote el progreso lleva la posición", async () => {
    const { a } = api({});
    a.enlaceDiferido = async () => ({ estado: 2, enlace: "https://dl.example/ok.mp4" });
    const progreso: string[] = [];
    const r = await resolverLote(a, "k", ["https://h.example/1.mp4", diferido], {
      progreso: (t) => progreso.push(t),
      control: control(),
      claveTmdb: null,
    });
    expect(progreso).toEqual(["1/2", "2/2", `2/2 — ${PROGRESO_DIFERIDO}`]);
    expect(r.resultados.map((x) => x.canal.url)).toEqual([
      "https://dl.example/1.mp4",
      "https://dl.example/ok.mp4",
    ]);
  });
});

describe("resolverLote", () => {
  it("de tres con el segundo fallido da dos resultados y un fallo, con el progreso por posición", async () => {
    const { a } = api({ [M1]: [esperando, listo], [M2]: [fallido] });
    const progreso: string[] = [];
    const buscadas: string[] = [];
    const r = await resolverLote(
      a,
      "k",
      [M1, M2, "https://h.example/hoster/Mi.Peli.2019.1080p.mkv"],
      {
        progreso: (t) => progreso.push(t),
        control: control(),
        claveTmdb: "t",
        buscar: async (q) => {
          buscadas.push(q);
          return { poster: `https://img.example/${q}.png`, sinopsis: q === "a" ? "" : `De ${q}` };
        },
      },
    );
    expect(progreso).toEqual(["1/3", "1/3 — Downloading", "2/3", "3/3"]);
    expect(buscadas).toEqual(["a", "Mi Peli"]);
    expect(r.resultados.map((x) => [x.canal.nombre, x.canal.logo, x.sinopsis])).toEqual([
      ["a.mkv", "https://img.example/a.png", null],
      ["Mi.Peli.2019.1080p.mkv", "https://img.example/Mi Peli.png", "De Mi Peli"],
    ]);
    expect(r.fallos).toEqual([
      { entrada: M2, error: "AllDebrid no ha podido descargar este magnet (Upload fail)." },
    ]);
  });

  it.each([
    ["sin clave de TMDB no se busca", null],
    ["con la búsqueda fallando no hay póster", "t"],
  ])("%s", async (_d, claveTmdb) => {
    const { a } = api({});
    const buscar = vi.fn(async () => {
      throw new Error("red");
    });
    const r = await resolverLote(a, "k", ["https://h.example/x.mp4", "https://h.example/caido/y"], {
      progreso: () => {},
      control: control(),
      claveTmdb,
      buscar,
    });
    expect(buscar).toHaveBeenCalledTimes(claveTmdb ? 1 : 0);
    expect(r.resultados).toEqual([
      { canal: expect.objectContaining({ nombre: "x.mp4", logo: null }), sinopsis: null },
    ]);
    expect(r.fallos).toEqual([
      { entrada: "https://h.example/caido/y", error: "This link is not available" },
    ]);
  });

  it("cancelar para antes de la entrada siguiente", async () => {
    const { a, llamadas } = api({});
    const c = control();
    const r = await resolverLote(a, "k", ["https://h.example/1", "https://h.example/2"], {
      progreso: () => {},
      control: c,
      claveTmdb: "t",
      buscar: async () => {
        c.cancelar = true;
        return { poster: null, sinopsis: "" };
      },
    });
    expect(llamadas).toEqual(["desbloquear https://h.example/1"]);
    expect(r.resultados).toHaveLength(1);
  });
});

describe("esperarPin", () => {
  const pin = { pin: "ABCD", check: "c", user_url: "https://x.example/pin", expires_in: 10 };

  it("un PIN que nadie confirma caduca tras expires_in, comprobando cada 3 s", async () => {
    const { a } = api({});
    const comprobar = vi.spyOn(a, "pinComprobar");
    const c = control();
    expect(await esperarPin(a, pin, c)).toEqual({ tipo: "caducado" });
    expect(c.esperas.every((ms) => ms === INTERVALO_PIN_MS)).toBe(true);
    expect(comprobar).toHaveBeenCalledTimes(4); // at 3, 6, 9 and 12 s
  });

  it.each([
    [
      "la confirmación entrega la clave",
      { activado: true, apikey: "clave" },
      { tipo: "clave", apikey: "clave" },
    ],
    ["activado sin clave sigue esperando", { activado: true, apikey: "" }, { tipo: "caducado" }],
  ])("%s", async (_d, estado, esperado) => {
    const { a } = api({});
    a.pinComprobar = async () => estado;
    expect(await esperarPin(a, pin, control())).toEqual(esperado);
  });

  it("un error al comprobar para el sondeo con su mensaje", async () => {
    const { a } = api({});
    a.pinComprobar = vi.fn(async () => {
      throw "The pin has expired";
    });
    expect(await esperarPin(a, pin, control())).toEqual({
      tipo: "error",
      mensaje: "The pin has expired",
    });
    expect(a.pinComprobar).toHaveBeenCalledTimes(1);
  });

  it("cancelar durante la espera acaba en silencio sin comprobar", async () => {
    const { a } = api({});
    const comprobar = vi.spyOn(a, "pinComprobar");
    const c = control();
    c.esperar = async () => {
      c.cancelar = true;
    };
    expect(await esperarPin(a, pin, c)).toEqual({ tipo: "cancelado" });
    expect(comprobar).not.toHaveBeenCalled();
  });
});
