#pragma once
// Dispatch of one bridge call: exact-name lookup, argument check, then the command runs
// on the window's thread or on the worker pool. Every call is answered exactly once with
// a JSON text {"ok":true,"valor":…} or {"ok":false,"error":"…"}, always on the window's
// thread.

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "lib/tabla_comandos.h"

namespace lumo {

class Despachador {
 public:
  // Runs a function on the window's thread (from any thread).
  using AlPrincipal = std::function<void(std::function<void()>)>;
  using Contestar = std::function<void(std::string respuesta)>;

  Despachador(const TablaComandos& tabla, boost::asio::io_context& trabajo, AlPrincipal al_principal);

  // Called on the window's thread with the page's message text {"cmd":…, "args":{…}}.
  void despachar(std::string_view mensaje, Contestar contestar);

  static std::string texto_respuesta(Resultado r);

 private:
  const TablaComandos& tabla_;
  boost::asio::io_context& trabajo_;
  AlPrincipal al_principal_;
  std::thread::id hilo_principal_;
};

}  // namespace lumo
