#pragma once
// Host-wide objects that commands receive without the page sending them. Each is
// created once at start-up and only read afterwards.

#include <cstdint>
#include <functional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "lib/origenes.h"
#include "lib/tabla_comandos.h"

namespace lumo {

namespace red {
class ClienteHttp;
}

// Port and access token of the loopback streaming proxy, fixed for the whole run.
struct DireccionProxy {
  std::uint16_t puerto = 0;
  std::string token;
};

// What commands may ask of the application itself (implemented by the shell).
class Aplicacion {
 public:
  virtual ~Aplicacion() = default;
  // Ends the process with exit code 0 after the shell's exit handling (pending store
  // saves are flushed). Callable from any thread.
  virtual void salir() = 0;
  // Puts the window in full screen, or back, without the page's element going full
  // screen (the platform refused it: no recent user gesture). Main thread only.
  virtual void ventana_completa(bool activa) = 0;
};

struct EstadoHost {
  boost::asio::io_context* runtime = nullptr;  // the worker pool's context
  red::ClienteHttp* cliente_relevo = nullptr;  // 20 s total limit per request
  DireccionProxy proxy;                        // registered by the start-up hook
  Aplicacion* aplicacion = nullptr;
  OrigenesServicios origenes = origenes_compilados();  // fixed before commands register
  // Sends an event to the page's listeners of `evento` (set by the shell before the first
  // command; callable from any thread, delivered on the window's thread).
  std::function<void(const std::string &evento, const Json &carga)> emitir;
};

}  // namespace lumo
