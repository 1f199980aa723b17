#pragma once
// The shell operations the page calls through the bridge ("plugin:store|…",
// "plugin:opener|open_url", "plugin:event|…", "plugin:resources|close"), registered in
// the same command table as the program's own commands. Free of GTK types.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "lib/tabla_comandos.h"
#include "shell/almacenes.h"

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

}  // namespace lumo
