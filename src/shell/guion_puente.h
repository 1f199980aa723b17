/*
 * Carries requests from the page to the host and events back. A command leaves as one JSON string
 * through the "lumo" message handler, and its promise settles from the JSON reply. Events arrive
 * when the host evaluates a call to `__evento` with a number that `registrarCallback` gave out.
 * Link clicks reuse the command path.
 */
#pragma once
// The script injected at document start into pages of lumo://app: the bridge
// `window.lumo` and the rule that hands some link clicks to the system's handler.

namespace lumo {

// The first checks also stop a second run in the same document, which would otherwise add another
// click listener and throw on redefining the non-configurable `lumo`. Omitted arguments become an
// empty object: `invoke("x")` posts `{"cmd":"x","args":{}}`. Callback numbers count up from 1
// without reuse, so an event for a removed callback finds nothing and is dropped. A new document
// counts from 1 again, which is why the shell clears its subscriptions when a load starts.
inline constexpr const char* kGuionPuente = R"JS((() => {
  if (location.protocol !== "lumo:" || location.host !== "app" || window.lumo) return;
  const canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumo;
  if (!canal) return;
  const texto = (e) => (typeof e === "string" ? e : e && e.message ? String(e.message) : String(e));
  function invoke(nombre, args) {
    let mensaje;
    try {
      mensaje = JSON.stringify({ cmd: String(nombre), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject("Argumentos no serializables para «" + String(nombre) + "».");
    }
    // A rejection is always the host's plain string (WebKit itself rejects with an Error).
    return new Promise((resolver, rechazar) => {
      canal.postMessage(mensaje).then(
        (r) => {
          let m;
          try {
            m = JSON.parse(r);
          } catch (e) {
            rechazar("Respuesta del puente no válida.");
            return;
          }
          if (m.ok) resolver(m.valor);
          else rechazar(m.error);
        },
        (e) => rechazar(texto(e)),
      );
    });
  }
  const callbacks = new Map();
  let siguiente = 1;
  function registrarCallback(fn) {
    const id = siguiente++;
    callbacks.set(id, fn);
    return id;
  }
  function quitarCallback(id) {
    callbacks.delete(id);
  }
  function __evento(handler, carga) {
    const fn = callbacks.get(handler);
    if (fn) fn(carga);
  }
  Object.defineProperty(window, "lumo", {
    value: Object.freeze({ invoke, registrarCallback, quitarCallback, __evento }),
    writable: false,
    configurable: false,
  });

  // A primary click on a link that the page did not handle, without Alt or Super, whose
  // target is "_blank" or with Ctrl or Shift held, opens http, https, mailto and tel
  // addresses with the system's handler instead of navigating.
  window.addEventListener("click", (ev) => {
    if (ev.defaultPrevented || ev.button !== 0 || ev.altKey || ev.metaKey) return;
    const a = ev.target instanceof Element ? ev.target.closest("a") : null;
    if (!a || !a.href) return;
    if (a.target !== "_blank" && !ev.ctrlKey && !ev.shiftKey) return;
    let url;
    try {
      url = new URL(a.href, location.href);
    } catch {
      return;
    }
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    ev.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();)JS";

}  // namespace lumo
