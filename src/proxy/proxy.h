#pragma once
// The loopback streaming proxy: GET/HEAD/OPTIONS "/stream?t=<token>&url=<address>".
// It fetches the address with media-player headers, follows up to four redirections
// itself and relays status, a few headers, "X-Url-Final" and the body as it arrives.

#include <stdexcept>
#include <string>

#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace lumo {

// A start-up failure of the proxy; what() is the Spanish message.
struct ErrorProxy : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens the listener on 127.0.0.1:0, makes a fresh token, builds the stream client and
// starts serving. Throws ErrorProxy. The server serves until the process ends.
//
// It runs on the HTTP client's network thread (red::contexto_de_red()), next to the
// upstream connections (its own for plain http, libcurl's for the rest): a request
// reaches the upstream and the answer reaches the page without a thread hop, and while
// the page keeps up, bytes go from the upstream read buffer straight to the page's
// socket. Nothing it does there blocks.
DireccionProxy arrancar_proxy();

// The host's start-up hook: arrancar_proxy(), or the message on stderr and exit(1).
DireccionProxy iniciar_proxy();

// Registers `obtener_puerto_proxy` (synchronous): [port, token] from `estado.proxy`.
void registrar_comandos_proxy(TablaComandos& tabla, EstadoHost& estado);

}  // namespace lumo
