import { randomBytes } from "node:crypto";
import type { Contexto } from "./contexto.ts";
import { servirArchivo } from "./http/archivos.ts";
import type { Enrutador } from "./http/servidor.ts";
import { escaparHtml, html, json, noEncontrado, type Peticion, type Respuesta } from "./http/tipos.ts";

/**
 * AllDebrid's API: PIN login (confirmed on the user_url page or by the test hook), account,
 * magnets that move through their states with time, nested file trees, link unlocking.
 */

interface Pin {
  pin: string;
  check: string;
  expiraMs: number;
  apikey?: string;
}

interface Usuario {
  username: string;
  isPremium: boolean;
  premiumUntil: number;
}

interface Magnet {
  id: number;
  apikey: string;
  nombre: string;
  hash: string;
  creadoMs: number;
  fallara: boolean;
}

const ESTADOS = ["In Queue", "Downloading", "Compressing / Moving", "Uploading", "Ready", "Upload fail"];

/** Keys that exist from the start, for tests that skip the PIN login. */
export const CLAVES_ALLDEBRID_FIJAS = { premium: "adpruebas-premium", gratis: "adpruebas-gratis" };

function error(codigo: string, mensaje: string, estado = 400): Respuesta {
  return json({ status: "error", error: { code: codigo, message: mensaje } }, estado);
}

function exito(data: unknown): Respuesta {
  return json({ status: "success", data });
}

async function formulario(pet: Peticion): Promise<URLSearchParams> {
  const cuerpo = pet.metodo === "POST" ? (await pet.leerCuerpo()).toString("utf8") : "";
  return new URLSearchParams([...pet.url.searchParams, ...new URLSearchParams(cuerpo)]);
}

export class AllDebrid {
  private pines = new Map<string, Pin>();
  private usuarios = new Map<string, Usuario>();
  private magnets = new Map<number, Magnet>();
  private siguienteMagnet = 300000001;
  /** Links of hosters that AllDebrid generates later (`link/delayed`), by delayed id. */
  private diferidos = new Map<number, { apikey: string; nombre: string; creadoMs: number }>();
  private siguienteDiferido = 7000001;

  /** Milliseconds a magnet spends in each state before Ready. */
  pasoMs = 1500;

  constructor() {
    this.reiniciar();
  }

  reiniciar(): void {
    this.pines.clear();
    this.magnets.clear();
    this.diferidos.clear();
    this.usuarios.clear();
    const hasta = Math.floor(Date.now() / 1000) + 90 * 86400;
    this.usuarios.set(CLAVES_ALLDEBRID_FIJAS.premium, { username: "mundo-premium", isPremium: true, premiumUntil: hasta });
    this.usuarios.set(CLAVES_ALLDEBRID_FIJAS.gratis, { username: "mundo-gratis", isPremium: false, premiumUntil: 0 });
  }

  /** Confirms a PIN as the user would on AllDebrid's page; false when it is unknown or expired. */
  confirmarPin(pin: string, premium = true): boolean {
    const p = this.pines.get(pin.toUpperCase());
    if (!p || p.expiraMs < Date.now()) return false;
    p.apikey ??= `ad-${randomBytes(10).toString("hex")}`;
    this.usuarios.set(p.apikey, {
      username: `usuario-${p.pin.toLowerCase()}`,
      isPremium: premium,
      premiumUntil: premium ? Math.floor(Date.now() / 1000) + 30 * 86400 : 0,
    });
    return true;
  }

  private usuario(pet: Peticion): { apikey: string; u: Usuario } | Respuesta {
    const auth = pet.req.headers.authorization;
    const apikey = auth?.startsWith("Bearer ") ? auth.slice(7) : pet.url.searchParams.get("apikey");
    if (!apikey) return error("AUTH_MISSING_APIKEY", "The auth apikey was not sent", 401);
    const u = this.usuarios.get(apikey);
    return u ? { apikey, u } : error("AUTH_BAD_APIKEY", "The auth apikey is invalid", 401);
  }

  private estadoMagnet(m: Magnet): { codigo: number; texto: string } {
    const pasos = Math.floor((Date.now() - m.creadoMs) / this.pasoMs);
    const codigo = m.fallara && pasos >= 2 ? 5 : Math.min(pasos, 4);
    return { codigo, texto: ESTADOS[codigo]! };
  }

  registrar(e: Enrutador, ctx: Contexto): void {
    const o = () => ctx.origen();
    const enlaceArchivo = (m: Magnet, n: number) => `${o()}/alldebrid/f/${m.id}-${n}`;

    e.agregar("GET", "/v4.1/pin/get", (pet) => {
      if (!pet.url.searchParams.get("agent")) return error("AUTH_MISSING_AGENT", "You must send a meaningful agent parameter, see api docs");
      const pin = Array.from(randomBytes(4), (b) => "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"[b % 32]).join("");
      const p: Pin = { pin, check: randomBytes(20).toString("hex"), expiraMs: Date.now() + 600_000 };
      this.pines.set(pin, p);
      return exito({ pin, check: p.check, expires_in: 600, user_url: `${o()}/alldebrid/pin/?pin=${pin}`, base_url: `${o()}/alldebrid/pin/` });
    });

    e.agregar("GET", "/v4/pin/check", (pet) => {
      const q = pet.url.searchParams;
      if (!q.get("agent")) return error("AUTH_MISSING_AGENT", "You must send a meaningful agent parameter, see api docs");
      const p = this.pines.get(q.get("pin") ?? "");
      if (!p || p.check !== q.get("check")) return error("PIN_INVALID", "The pin is invalid");
      const resta = Math.round((p.expiraMs - Date.now()) / 1000);
      if (resta <= 0) {
        this.pines.delete(p.pin);
        return error("PIN_EXPIRED", "The pin has expired");
      }
      if (!p.apikey) return exito({ activated: false, expires_in: resta });
      // The key is handed out once; the PIN is spent.
      this.pines.delete(p.pin);
      return exito({ apikey: p.apikey, activated: true, expires_in: resta });
    });

    e.agregar("GET", "/alldebrid/pin/", (pet) => {
      const pin = escaparHtml(pet.url.searchParams.get("pin") ?? "");
      return html(`<!doctype html><html lang="en"><head><meta charset="utf-8"><title>AllDebrid PIN</title></head><body>
<h1>AllDebrid (mundo local)</h1><form method="post"><label>PIN <input name="pin" value="${pin}"></label>
<button type="submit">Confirmar</button></form></body></html>`);
    });
    e.agregar("POST", "/alldebrid/pin/", async (pet) => {
      const ok = this.confirmarPin((await formulario(pet)).get("pin") ?? "");
      return html(ok ? "<p>PIN confirmado. Vuelve a la aplicación.</p>" : "<p>PIN desconocido o caducado.</p>", ok ? 200 : 400);
    });

    e.agregar("GET", "/v4/user", (pet) => {
      const r = this.usuario(pet);
      if ("estado" in r) return r;
      return exito({
        user: {
          username: r.u.username,
          email: `${r.u.username}@mundo.local`,
          isPremium: r.u.isPremium,
          isSubscribed: false,
          isTrial: false,
          premiumUntil: r.u.premiumUntil,
          lang: "es",
          preferedDomain: "com",
          fidelityPoints: 0,
        },
      });
    });

    e.agregar("POST", "/v4/magnet/upload", async (pet) => {
      const r = this.usuario(pet);
      if ("estado" in r) return r;
      if (!r.u.isPremium) return error("MUST_BE_PREMIUM", "You must be premium to process this link", 403);
      const enviados = (await formulario(pet)).getAll("magnets[]");
      if (enviados.length === 0) return error("MAGNET_NO_URI", "No magnet sent");
      return exito({
        magnets: enviados.map((magnet) => {
          const m = /^magnet:\?xt=urn:btih:([0-9a-z]{32,40})/i.exec(magnet);
          if (!m) return { magnet, error: { code: "MAGNET_INVALID_URI", message: "This magnet is not valid" } };
          const dn = new URLSearchParams(magnet.slice(magnet.indexOf("?") + 1)).get("dn");
          const nombre = dn || `Torrent ${m[1]!.slice(0, 8)}`;
          const nuevo: Magnet = {
            id: this.siguienteMagnet++,
            apikey: r.apikey,
            nombre,
            hash: m[1]!.toLowerCase(),
            creadoMs: Date.now(),
            fallara: /fallo/i.test(nombre),
          };
          this.magnets.set(nuevo.id, nuevo);
          return { magnet, hash: nuevo.hash, name: nombre, filename_original: "", size: 734003200, ready: false, id: nuevo.id };
        }),
      });
    });

    const magnetDe = (apikey: string, id: string | null) => {
      const m = this.magnets.get(Number(id));
      return m && m.apikey === apikey ? m : undefined;
    };

    e.agregar("POST", "/v4.1/magnet/status", async (pet) => {
      const r = this.usuario(pet);
      if ("estado" in r) return r;
      const m = magnetDe(r.apikey, (await formulario(pet)).get("id"));
      if (!m) return error("MAGNET_INVALID_ID", "The magnet ID does not exists or is invalid");
      const { codigo, texto } = this.estadoMagnet(m);
      return exito({
        magnets: {
          id: m.id,
          filename: m.nombre,
          size: 734003200,
          hash: m.hash,
          status: texto,
          statusCode: codigo,
          downloaded: codigo >= 2 ? 734003200 : 0,
          uploaded: codigo === 4 ? 734003200 : 0,
          seeders: 12,
          downloadSpeed: codigo === 1 ? 5242880 : 0,
          processingPerc: 0,
          uploadSpeed: 0,
          uploadDate: Math.floor(m.creadoMs / 1000),
          completionDate: codigo === 4 ? Math.floor(Date.now() / 1000) : 0,
          type: "m",
          notified: false,
          version: 2,
        },
      });
    });

    e.agregar("POST", "/v4/magnet/files", async (pet) => {
      const r = this.usuario(pet);
      if ("estado" in r) return r;
      const ids = (await formulario(pet)).getAll("id[]");
      if (ids.length === 0) return error("MAGNET_INVALID_ID", "The magnet ID does not exists or is invalid");
      return exito({
        magnets: ids.map((id) => {
          const m = magnetDe(r.apikey, id);
          if (!m) return { id, error: { code: "MAGNET_INVALID_ID", message: "The magnet ID does not exists or is invalid" } };
          if (this.estadoMagnet(m).codigo !== 4) return { id, error: { code: "MAGNET_MUST_BE_READY", message: "This magnet is not ready yet" } };
          // A folder with a film and a nested extras folder, then a loose file without a name.
          return {
            id: String(m.id),
            files: [
              {
                n: m.nombre,
                e: [
                  { n: `${m.nombre}.1080p.WEB.x264.mkv`, s: 734003200, l: enlaceArchivo(m, 1) },
                  { n: "Extras", e: [{ n: "Muestra.mp4", s: 10485760, l: enlaceArchivo(m, 2) }] },
                  { n: "LEEME.txt", s: 120, l: enlaceArchivo(m, 3) },
                ],
              },
              { s: 2048, l: enlaceArchivo(m, 4) },
            ],
          };
        }),
      });
    });

    e.agregar("POST", "/v4/link/unlock", async (pet) => {
      const r = this.usuario(pet);
      if ("estado" in r) return r;
      if (!r.u.isPremium) return error("MUST_BE_PREMIUM", "You must be premium to process this link", 403);
      const link = (await formulario(pet)).get("link");
      if (!link) return error("LINK_IS_MISSING", "The link parameter is missing");
      let url: URL;
      try {
        url = new URL(link);
      } catch {
        return error("LINK_HOST_NOT_SUPPORTED", "This host or link is not supported");
      }
      const partes = url.pathname.split("/").filter(Boolean).map(decodeURIComponent);
      let nombre: string | undefined;
      if (partes[0] === "alldebrid" && partes[1] === "f" && partes[2]) {
        const [idMagnet, n] = partes[2].split("-");
        const m = magnetDe(r.apikey, idMagnet ?? null);
        if (!m) return error("LINK_DOWN", "This link is not available on the file hoster website");
        nombre = n === "1" ? `${m.nombre}.1080p.WEB.x264.mkv` : n === "2" ? "Muestra.mp4" : n === "3" ? "LEEME.txt" : "archivo.mp4";
      } else if (partes[0] === "hoster" && partes.length > 1) {
        if (partes.includes("caido")) return error("LINK_DOWN", "This link is not available on the file hoster website");
        nombre = partes.at(-1);
      } else {
        return error("LINK_HOST_NOT_SUPPORTED", "This host or link is not supported");
      }
      if (partes[0] === "hoster" && partes.includes("diferido")) {
        // The hoster's file is generated later: an empty link and the id to ask for it.
        const id = this.siguienteDiferido++;
        this.diferidos.set(id, { apikey: r.apikey, nombre: nombre!, creadoMs: Date.now() });
        return exito({ link: "", host: "mundo", filename: nombre, filesize: 734003200, id: `d${id}`, delayed: id, streaming: [], paws: false });
      }
      const sinNombre = nombre === "sin-nombre";
      const archivo = sinNombre ? "archivo.mp4" : nombre!;
      return exito({
        link: `${o()}/alldebrid/dl/${randomBytes(6).toString("hex")}/${encodeURIComponent(archivo)}`,
        host: "mundo",
        // A hoster that does not report a name: the program falls back to its own.
        ...(sinNombre ? {} : { filename: nombre }),
        filesize: 734003200,
        id: randomBytes(6).toString("hex"),
        streaming: [],
        paws: false,
      });
    });

    // link/delayed: 1 while generating (two magnet steps), then 2 with the link; a name
    // with "fallo" ends in 3.
    e.agregar("POST", "/v4/link/delayed", async (pet) => {
      const r = this.usuario(pet);
      if ("estado" in r) return r;
      const d = this.diferidos.get(Number((await formulario(pet)).get("id")));
      if (!d || d.apikey !== r.apikey) return error("DELAYED_INVALID_ID", "This delayed ID is invalid");
      const listo = Date.now() - d.creadoMs >= 2 * this.pasoMs;
      if (!listo) return exito({ status: 1, time_left: 30 });
      if (/fallo/i.test(d.nombre)) return exito({ status: 3, time_left: 0 });
      return exito({ status: 2, time_left: 0, link: `${o()}/alldebrid/dl/${randomBytes(6).toString("hex")}/${encodeURIComponent(d.nombre)}` });
    });

    // A magnet's file link is a page of AllDebrid, not the file: it plays only once unlocked.
    e.agregar("GET", "/alldebrid/f/:id", () =>
      html("<!doctype html><p>Desbloquea este enlace con link/unlock para descargarlo.</p>", 403),
    );

    e.agregar("GET", "/alldebrid/dl/:ficha/:nombre", (pet) => {
      const n = pet.params.nombre!.toLowerCase();
      if (n.endsWith(".txt")) return { estado: 200, cabeceras: { "Content-Type": "text/plain; charset=utf-8" }, cuerpo: "Archivo de texto de prueba.\n" };
      return n.endsWith(".mkv")
        ? servirArchivo(pet, ctx.medios.peliculaMkv, "video/x-matroska")
        : n.endsWith(".mp4") || !n.includes(".")
          ? servirArchivo(pet, ctx.medios.peliculaMp4, "video/mp4")
          : noEncontrado();
    });
  }
}
