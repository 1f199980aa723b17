#pragma once
// The stream client's own path to plain-http servers. A stream request is a GET with a
// handful of fixed headers, no automatic redirects and an undecoded body: HTTP/1.1 over
// a pooled keep-alive connection says that in a few system calls, on the network thread
// next to the page's socket, without a general client's per-request set-up. Every other
// address (https, a user name in the URL, a proxy named by the environment) goes through
// red::ClienteHttp, and so does everything else the program fetches.
//
// A transfer here keeps the contract of red::ClienteHttp::abrir: the same Receptor
// calls, in the same order, with the same error kinds and descriptions; pausing stops
// the socket reads; cancelling closes the connection at once. Its deliveries run inside
// a red::Ronda, so despues_de_la_ronda() works as with libcurl.

#include <memory>

#include "red/cliente_http.h"
#include "red/url.h"

namespace lumo::proxy {

class Conexiones;  // the idle keep-alive connections (network thread)

class ClienteOrigen {
 public:
  ClienteOrigen();
  ~ClienteOrigen();
  ClienteOrigen(const ClienteOrigen&) = delete;
  ClienteOrigen& operator=(const ClienteOrigen&) = delete;

  // Where `url` goes when this client can fetch it; empty when it must go through
  // red::ClienteHttp.
  static std::optional<red::DestinoHttp> admite(const Curl_URL& url);
  // The same for an address not parsed yet, when it has the commonest shape (see
  // red::destino_http_sencillo); empty means "parse it and ask again".
  static std::optional<red::DestinoHttp> admite(std::string_view texto);

  // GET `destino` with exactly `cabeceras` (User-Agent included) plus Host. The body
  // reaches `receptor.al_recibir_vista` as it arrives, unchanged except for the removal
  // of chunked framing. Must be called on the network thread; no callback runs before
  // it returns. Connecting (name resolution included) may take `tiempo_conexion`.
  std::shared_ptr<red::Transferencia> abrir(red::DestinoHttp destino, const red::Cabeceras& cabeceras,
                                            red::Receptor receptor,
                                            std::chrono::milliseconds tiempo_conexion);

 private:
  std::shared_ptr<Conexiones> conexiones_;
};

}  // namespace lumo::proxy
