#pragma once
// The shell operations the page calls through the bridge ("plugin:store|…",
// "plugin:opener|open_url", "plugin:event|…", "plugin:resources|close"), registered in
// the same command table as the program's own commands. Free of any web view: the shell
// (src/shell) owns the store and the listeners, registers these when it starts, and gives
// the one thing only it can do (handing an address to the system).

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "lib/tabla_comandos.h"
#include "plugins/almacenes.h"

namespace lumo {

struct Oyente {
  std::string evento;
  std::int64_t handler;
};
using Oyentes = std::map<std::int64_t, Oyente>;

// Whether the opener may hand this address to the system: mailto, tel, http and https.
bool esquema_abrible(const std::string& url);

void registrar_plugins(TablaComandos& tabla, Almacenes& almacenes, Oyentes& oyentes,
                       std::function<bool(const std::string&)> abrir);

// The event a store change sends to the page's listeners, and its payload.
inline constexpr const char* kEventoCambioAlmacen = "store://change";
Json carga_cambio_almacen(std::int64_t rid, const std::string& clave, bool existe, const Json& v);

}  // namespace lumo
