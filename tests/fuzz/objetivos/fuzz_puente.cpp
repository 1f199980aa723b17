// The bridge's message decoding and argument checking on arbitrary page messages. The
// commands declare the argument shapes of the real table and read each argument as the
// real commands do; whatever the checks let through must read without an exception and
// without changing its value (an integer that wraps round, a string that is not one).
// Every call must be answered once with a JSON text {"ok":…}.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>

#include "lib/despachador.h"

using namespace lumo;
using T = TipoArgumento;

namespace {

void exigir(bool condicion) {
  if (!condicion) std::abort();
}

// Reads `v` as a command of the real table reads a `tipo` argument.
void leer_como_un_comando(const Json &v, T tipo) {
  switch (tipo) {
  case T::Cadena:
    (void)v.get<std::string>();
    break;
  case T::Entero:
    exigir(Json(v.get<std::int64_t>()) == v);
    break;
  case T::Numero:
    (void)v.get<double>();
    break;
  case T::Booleano:
    (void)v.get<bool>();
    break;
  case T::Objeto:
    exigir(v.is_object());
    break;
  case T::ObjetoDeCadenas:
    for (const auto &[k, m] : v.items())
      (void)m.get<std::string>();
    break;
  case T::Lista:
    exigir(v.is_array());
    break;
  case T::Cualquiera:
    break;
  }
}

const TablaComandos &tabla() {
  static TablaComandos t = [] {
    TablaComandos t;
    auto registrar = [&t](std::string nombre, std::vector<Argumento> argumentos) {
      auto declarados = argumentos;
      t.registrar({std::move(nombre), std::move(argumentos), Hilo::Principal,
                   [declarados](const Json &args, Respondedor r) {
                     for (const auto &a : declarados) {
                       auto it = args.find(a.clave);
                       if (it == args.end() || (a.opcional && it->is_null())) {
                         exigir(a.opcional);
                         continue;
                       }
                       leer_como_un_comando(*it, a.tipo);
                     }
                     // Only declared keys reach a command.
                     for (const auto &[k, v] : args.items()) {
                       bool declarada = false;
                       for (const auto &a : declarados)
                         declarada = declarada || a.clave == k;
                       exigir(declarada);
                     }
                     r.exito(args);
                   }});
    };
    registrar("obtener_puerto_proxy", {});
    registrar("peticion_post_json",
              {{"url", T::Cadena}, {"headers", T::ObjetoDeCadenas}, {"cuerpo", T::Cadena}});
    registrar("alldebrid_estado_magnet", {{"apikey", T::Cadena}, {"id", T::Entero}});
    registrar("plugin:store|load", {{"path", T::Cadena}, {"options", T::Objeto, true}});
    registrar("plugin:store|set",
              {{"rid", T::Entero}, {"key", T::Cadena}, {"value", T::Cualquiera}});
    registrar("plugin:event|listen",
              {{"event", T::Cadena}, {"target", T::Cualquiera, true}, {"handler", T::Entero}});
    registrar("prueba_tipos", {{"n", T::Numero}, {"b", T::Booleano}, {"l", T::Lista}});
    return t;
  }();
  return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *datos, std::size_t n) {
  static boost::asio::io_context trabajo; // unused: every command here runs at once
  static Despachador despachador(tabla(), trabajo, [](std::function<void()> f) { f(); });
  std::string_view mensaje(reinterpret_cast<const char *>(datos), n);
  int respuestas = 0;
  despachador.despachar(mensaje, [&respuestas](std::string texto) {
    ++respuestas;
    Json j = Json::parse(texto, nullptr, false);
    exigir(!j.is_discarded() && j.is_object() && j.contains("ok") && j["ok"].is_boolean());
    exigir(j["ok"] ? j.contains("valor") : j["error"].is_string());
  });
  exigir(respuestas == 1);
  return 0;
}
