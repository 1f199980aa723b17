import type { Enrutador } from "../http/servidor.ts";
import { html } from "../http/tipos.ts";
import type { Backend } from "./procedimientos.ts";

const ESTILO = `body{font-family:sans-serif;background:#0f0f13;color:#f4f4f5;max-width:42rem;margin:2rem auto;padding:0 1rem}
input,select,button{font:inherit;margin:.2rem 0;padding:.3rem}label{display:block;margin-top:.5rem}
button{background:#fee100;border:0;border-radius:4px;cursor:pointer}.error{color:#f87171}.ok{color:#4ade80}
li{margin:.3rem 0}`;

/**
 * The maker's list panel, small: the device code and key come from the fragment (#d=…&c=…),
 * lists are encrypted in the browser with the management key, as the program expects.
 */
function paginaPanel(claveAnonima: string): string {
  return `<!doctype html><html lang="es"><head><meta charset="utf-8"><title>Panel de listas · Lumo Player</title>
<style>${ESTILO}</style></head><body>
<h1>Panel de listas</h1>
<label>Código de activación <input id="d" autocomplete="off"></label>
<label>Clave del panel de listas <input id="c" autocomplete="off"></label>
<button id="ver">Ver listas</button>
<p id="estado"></p>
<ul id="listas"></ul>
<h2>Añadir una lista</h2>
<label>Nombre <input id="nombre" value="Lista desde el panel"></label>
<label>Tipo <select id="tipo"><option value="xtream">Xtream</option><option value="m3u_url">URL M3U</option></select></label>
<label>URL de la lista o servidor <input id="url" size="40"></label>
<label>Usuario <input id="usuario"></label>
<label>Contraseña <input id="contrasena"></label>
<button id="anadir">Enviar al aparato</button>
<h2>PIN de borrado</h2>
<label>PIN (vacío para quitarlo) <input id="pin"></label>
<button id="fijarPin">Guardar PIN</button>
<script>
const CLAVE = ${JSON.stringify(claveAnonima)};
const $ = (id) => document.getElementById(id);
const f = new URLSearchParams(location.hash.slice(1));
$("d").value = f.get("d") || ""; $("c").value = f.get("c") || "";
const b64 = (b) => btoa(String.fromCharCode(...new Uint8Array(b)));
async function rpc(nombre, args) {
  const r = await fetch("/rest/v1/rpc/" + nombre, { method: "POST", headers: { "Content-Type": "application/json", apikey: CLAVE, Authorization: "Bearer " + CLAVE }, body: JSON.stringify(args) });
  const t = await r.text();
  if (!r.ok) throw new Error(JSON.parse(t).message);
  return t ? JSON.parse(t) : null;
}
async function cifrar(valor, clave) {
  const sal = crypto.getRandomValues(new Uint8Array(16)), iv = crypto.getRandomValues(new Uint8Array(12));
  const base = await crypto.subtle.importKey("raw", new TextEncoder().encode(clave), "PBKDF2", false, ["deriveKey"]);
  const k = await crypto.subtle.deriveKey({ name: "PBKDF2", salt: sal, iterations: 210000, hash: "SHA-256" }, base, { name: "AES-GCM", length: 256 }, false, ["encrypt"]);
  const ct = await crypto.subtle.encrypt({ name: "AES-GCM", iv }, k, new TextEncoder().encode(JSON.stringify(valor)));
  return { v: 1, sal: b64(sal), iv: b64(iv), ct: b64(ct) };
}
function aviso(t, ok) { $("estado").textContent = t; $("estado").className = ok ? "ok" : "error"; }
const codigos = () => ({ p_device_id: $("d").value.trim(), p_clave_gestion: $("c").value.trim() });
async function ver() {
  try {
    const filas = await rpc("obtener_listas_dispositivo", codigos());
    $("listas").replaceChildren(...filas.map((x) => { const li = document.createElement("li"); li.textContent = x.nombre + " (" + x.tipo + ")"; return li; }));
    aviso(filas.length ? "" : "Este aparato todavía no tiene listas en el panel.", true);
  } catch (e) { aviso(e.message, false); }
}
$("ver").onclick = ver;
$("anadir").onclick = async () => {
  const tipo = $("tipo").value;
  const datos = tipo === "xtream" ? { servidor: $("url").value, usuario: $("usuario").value, contrasena: $("contrasena").value } : { url: $("url").value };
  try {
    await rpc("guardar_lista_dispositivo_id", { ...codigos(), p_id: null, p_nombre: $("nombre").value, p_tipo: tipo, p_datos: await cifrar(datos, $("c").value.trim()) });
    aviso("Lista enviada. Ábrela en el aparato con «Desde el panel».", true);
    ver();
  } catch (e) { aviso(e.message, false); }
};
$("fijarPin").onclick = async () => {
  const r = await fetch("/__mundo/panel/pin", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ deviceId: $("d").value.trim(), pin: $("pin").value || null }) });
  aviso(r.ok ? "PIN guardado." : await r.text(), r.ok);
};
if ($("d").value && $("c").value) ver();
</script></body></html>`;
}

function paginaLegal(titulo: string, texto: string): string {
  return `<!doctype html><html lang="es"><head><meta charset="utf-8"><title>${titulo}</title><style>${ESTILO}</style></head>
<body><h1>${titulo}</h1><p>${texto}</p></body></html>`;
}

export function registrarPaginasWeb(e: Enrutador, backend: Backend, claveAnonima: string): void {
  e.agregar("POST", "/rest/v1/rpc/:procedimiento", (pet) => backend.atender(pet));
  e.agregar("GET", "/gestionar-lista.html", () => html(paginaPanel(claveAnonima)));
  e.agregar("GET", "/privacidad.html", () =>
    html(paginaLegal("Política de privacidad", "Página de prueba del mundo local: aquí iría la política de privacidad del fabricante.")),
  );
  e.agregar("GET", "/aviso-legal.html", () =>
    html(paginaLegal("Aviso legal", "Página de prueba del mundo local: aquí iría el aviso legal del fabricante.")),
  );
}
