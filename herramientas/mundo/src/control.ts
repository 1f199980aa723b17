import type { AllDebrid } from "./alldebrid.ts";
import { VARIANTES, type Variante } from "./actualizaciones/sitio.ts";
import { cifrar } from "./backend/sobre.ts";
import type { Backend } from "./backend/procedimientos.ts";
import type { RegistroDiferido } from "./contexto.ts";
import type { RegistroDiferidoM3u } from "./diferido-m3u.ts";
import { ErrorDeFallo, type ReglasDeFallo } from "./http/fallos.ts";
import type { Enrutador, RegistroPeticion } from "./http/servidor.ts";
import { json, texto, type Manejador, type Peticion } from "./http/tipos.ts";

/** Test hooks under "/__mundo/": state, request log, fault rules and the outside users' actions. */
export interface Controlable {
  reglas: ReglasDeFallo;
  backend: Backend;
  alldebrid: AllDebrid;
  peticiones: RegistroPeticion[];
  diferidos: RegistroDiferido[];
  diferidosM3u: RegistroDiferidoM3u[];
  estado(): unknown;
  variante: Variante;
  reiniciar(): void;
}

async function cuerpoJson(pet: Peticion): Promise<Record<string, unknown>> {
  const t = (await pet.leerCuerpo()).toString("utf8").trim();
  if (!t) return {};
  const v: unknown = JSON.parse(t);
  if (typeof v !== "object" || v === null || Array.isArray(v)) throw new SyntaxError("se esperaba un objeto JSON");
  return v as Record<string, unknown>;
}

function malo(m: string) {
  return texto(`${m}\n`, 400);
}

export function registrarControl(enrutador: Enrutador, m: Controlable): void {
  // A malformed body or knob is the caller's mistake: 400 with the reason.
  const e = {
    agregar: (metodos: string | string[], ruta: string, h: Manejador) =>
      enrutador.agregar(metodos, ruta, async (pet) => {
        try {
          return await h(pet);
        } catch (err) {
          if (err instanceof SyntaxError || err instanceof ErrorDeFallo) return malo(err.message);
          throw err;
        }
      }),
  };
  e.agregar("GET", "/__mundo/estado", () => json(m.estado()));
  e.agregar("POST", "/__mundo/reiniciar", () => {
    m.reiniciar();
    return json({ ok: true });
  });

  e.agregar("GET", "/__mundo/peticiones", (pet) => {
    const ruta = pet.url.searchParams.get("ruta") ?? "";
    const limite = Number(pet.url.searchParams.get("limite") ?? "200");
    return json(m.peticiones.filter((p) => p.ruta.startsWith(ruta)).slice(-limite));
  });
  e.agregar("DELETE", "/__mundo/peticiones", () => {
    m.peticiones.length = 0;
    return json({ ok: true });
  });
  // Timeshift requests as the panel read them: which programme each one landed on.
  e.agregar("GET", "/__mundo/diferidos", () => json(m.diferidos));
  e.agregar("DELETE", "/__mundo/diferidos", () => {
    m.diferidos.length = 0;
    return json({ ok: true });
  });
  // Archive requests of the catch-up M3U's stream servers: the address, and what it landed on.
  e.agregar("GET", "/__mundo/diferidos-m3u", () => json(m.diferidosM3u));
  e.agregar("DELETE", "/__mundo/diferidos-m3u", () => {
    m.diferidosM3u.length = 0;
    return json({ ok: true });
  });

  e.agregar("GET", "/__mundo/fallos", () => json(m.reglas.listar()));
  e.agregar("DELETE", "/__mundo/fallos", () => {
    m.reglas.quitarTodas();
    return json({ ok: true });
  });
  e.agregar("POST", "/__mundo/fallos", async (pet) => {
    const b = await cuerpoJson(pet);
    return json(
      m.reglas.agregar({
        metodo: typeof b.metodo === "string" ? b.metodo : undefined,
        ruta: typeof b.ruta === "string" ? b.ruta : undefined,
        patron: typeof b.patron === "string" ? b.patron : undefined,
        consulta: (b.consulta as Record<string, string> | undefined) ?? undefined,
        fallo: String(b.fallo ?? ""),
        veces: typeof b.veces === "number" ? b.veces : undefined,
      }),
    );
  });

  const confirmar = async (pet: Peticion) => {
    const b = pet.metodo === "POST" ? await cuerpoJson(pet) : {};
    const pin = String(b.pin ?? pet.url.searchParams.get("pin") ?? "");
    const premium = b.premium !== false && pet.url.searchParams.get("premium") !== "no";
    return m.alldebrid.confirmarPin(pin, premium) ? json({ ok: true }) : texto("PIN desconocido o caducado\n", 404);
  };
  e.agregar(["GET", "POST"], "/__mundo/alldebrid/confirmar", confirmar);
  e.agregar("POST", "/__mundo/alldebrid/paso", async (pet) => {
    const ms = Number((await cuerpoJson(pet)).ms);
    if (!Number.isInteger(ms) || ms < 0) return malo("«ms» debe ser un entero no negativo");
    m.alldebrid.pasoMs = ms;
    return json({ ok: true });
  });

  e.agregar("POST", "/__mundo/actualizaciones", async (pet) => {
    const v = (await cuerpoJson(pet)).variante;
    if (!(VARIANTES as readonly unknown[]).includes(v)) return malo(`Variante desconocida; hay: ${VARIANTES.join(", ")}`);
    m.variante = v as Variante;
    return json({ ok: true, variante: v });
  });

  e.agregar("POST", "/__mundo/panel/pin", async (pet) => {
    const b = await cuerpoJson(pet);
    const id = String(b.deviceId ?? "");
    let d = m.backend.dispositivos.get(id);
    try {
      d ??= typeof b.clave === "string" ? m.backend.dispositivo(id, b.clave, true) : undefined;
    } catch (err) {
      return malo((err as Error).message);
    }
    if (!d) return texto("Dispositivo desconocido\n", 404);
    d.pinBorrado = typeof b.pin === "string" && b.pin !== "" ? b.pin : null;
    return json({ ok: true });
  });
  // A list "sent from the panel" to a device, encrypted with its key unless `cifrar` is false.
  e.agregar("POST", "/__mundo/panel/listas", async (pet) => {
    const b = await cuerpoJson(pet);
    const clave = String(b.clave ?? "");
    const datos = b.cifrar === false ? b.datos : cifrar(b.datos, clave);
    try {
      const d = m.backend.dispositivo(b.deviceId, clave, true)!;
      const id = crypto.randomUUID();
      d.listas.set(id, { id, tipo: String(b.tipo), nombre: String(b.nombre ?? "Lista del panel"), datos, creada_en: new Date().toISOString() });
      return json({ id });
    } catch (err) {
      return malo((err as Error).message);
    }
  });
  e.agregar("GET", "/__mundo/panel/dispositivos/:id", (pet) => {
    const d = m.backend.dispositivos.get(pet.params.id!);
    if (!d) return texto("Dispositivo desconocido\n", 404);
    return json({ clave: d.clave, pinBorrado: d.pinBorrado, listas: [...d.listas.values()], copia: d.copia });
  });
}
