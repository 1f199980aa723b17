/*
 * Fills the command table with the operations the page calls: the key-value stores, opening an
 * address, and event listeners. Every handler is registered for `Hilo::Principal`, takes its
 * arguments from the JSON object and answers through its `Respondedor`. A store failure arrives as
 * an `ErrorAlmacen` and becomes an error reply with the same text. The handlers keep references to
 * the stores and the listener map, so both must outlive the table's last use of them.
 */
#include "plugins/registro.h"

#include <algorithm>
#include <cctype>

namespace lumo {

bool esquema_abrible(const std::string& url) {
  auto dos_puntos = url.find(':');
  // Position 0 means an empty scheme, as in ":x".
  if (dos_puntos == std::string::npos || dos_puntos == 0) return false;
  std::string esquema = url.substr(0, dos_puntos);
  for (char c : esquema)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  std::transform(esquema.begin(), esquema.end(), esquema.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  bool web = esquema == "http" || esquema == "https";
  if (web && url.compare(dos_puntos, 3, "://") != 0) return false;
  if (web && url.size() <= dos_puntos + 3) return false;
  return web || esquema == "mailto" || esquema == "tel";
}

namespace {

using T = TipoArgumento;

void almacen(TablaComandos& tabla, Almacenes& almacenes, const std::string& op,
             std::vector<Argumento> args) {
  // The one `op` both names the command and selects the store operation. It is captured by value
  // because the handler outlives this call.
  tabla.registrar({"plugin:store|" + op, std::move(args), Hilo::Principal,
                   [&almacenes, op](const Json& a, Respondedor r) {
                     try {
                       r.exito(almacenes.ejecutar(op, a));
                     } catch (const ErrorAlmacen& e) {
                       r.error(e.what());
                     }
                   }});
}

}  // namespace

Json carga_cambio_almacen(std::int64_t rid, const std::string& clave, bool existe, const Json& v) {
  // `exists` lets a listener tell a key holding null from a key that is gone.
  return Json{{"resourceId", rid}, {"key", clave}, {"exists", existe}, {"value", v}};
}

void registrar_plugins(TablaComandos& tabla, Almacenes& almacenes, Oyentes& oyentes,
                       std::function<bool(const std::string&)> abrir) {
  const Argumento rid{"rid", T::Entero};
  const Argumento key{"key", T::Cadena};
  almacen(tabla, almacenes, "load", {{"path", T::Cadena}, {"options", T::Objeto, true}});
  almacen(tabla, almacenes, "get_store", {{"path", T::Cadena}});
  // Registered apart from the helper because `texto_get` already yields JSON text, which
  // `exito_texto` takes instead of a tree.
  tabla.registrar({"plugin:store|get", {rid, key, {"entrega", T::Booleano, true}}, Hilo::Principal,
                   [&almacenes](const Json& a, Respondedor r) {
                     try {
                       r.exito_texto(almacenes.texto_get(a));
                     } catch (const ErrorAlmacen& e) {
                       r.error(e.what());
                     }
                   }});
  almacen(tabla, almacenes, "set", {rid, key, {"value", T::Cualquiera}});
  almacen(tabla, almacenes, "has", {rid, key});
  almacen(tabla, almacenes, "delete", {rid, key});
  for (const char* op : {"clear", "reset", "keys", "values", "entries", "length", "save"})
    almacen(tabla, almacenes, op, {rid});
  almacen(tabla, almacenes, "reload", {rid, {"options", T::Cualquiera, true}});
  almacen(tabla, almacenes, "incidencias", {});

  // The helper would name this "plugin:store|close", so it is written out, though the stores carry
  // it out too.
  tabla.registrar({"plugin:resources|close", {rid}, Hilo::Principal,
                   [&almacenes](const Json& a, Respondedor r) {
                     try {
                       r.exito(almacenes.ejecutar("close", a));
                     } catch (const ErrorAlmacen& e) {
                       r.error(e.what());
                     }
                   }});

  tabla.registrar({"plugin:opener|open_url",
                   {{"url", T::Cadena}, {"with", T::Cadena, true}},
                   Hilo::Principal,
                   [abrir](const Json& a, Respondedor r) {
                     const std::string url = a["url"].get<std::string>();
                     // The scheme is checked first, so `abrir` is not called for a refused
                     // address; both refusals give the same message.
                     if (!esquema_abrible(url) || !abrir(url))
                       r.error("No se permite abrir esta dirección.");
                     else
                       r.exito(nullptr);
                   }});

  // Shared, so that the count lives on with the handler after this function returns. Ids run 1, 2,
  // 3 and are not reused after an unlisten.
  auto siguiente = std::make_shared<std::int64_t>(1);
  tabla.registrar({"plugin:event|listen",
                   {{"event", T::Cadena}, {"target", T::Cualquiera, true}, {"handler", T::Entero}},
                   Hilo::Principal,
                   [&oyentes, siguiente](const Json& a, Respondedor r) {
                     std::int64_t id = (*siguiente)++;
                     oyentes[id] = {a["event"].get<std::string>(), a["handler"].get<std::int64_t>()};
                     r.exito(id);
                   }});
  tabla.registrar({"plugin:event|unlisten",
                   {{"event", T::Cadena}, {"eventId", T::Entero}},
                   Hilo::Principal,
                   [&oyentes](const Json& a, Respondedor r) {
                     // Only the id decides; erasing one that is not there changes nothing and
                     // still succeeds.
                     oyentes.erase(a["eventId"].get<std::int64_t>());
                     r.exito(nullptr);
                   }});
}

}  // namespace lumo
