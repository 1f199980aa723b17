#pragma once
// A GET of the updater with hard bounds. The body reaches the caller chunk by chunk and is
// never gathered here; the caller may stop it at any chunk; and the exchange ends at its
// deadline through a timer of the worker pool, so the deadline holds even while the
// network thread is busy (inflating a compressed body, for one) and cannot look at its
// own clock.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>

#include "red/cliente_http.h"

namespace lumo::actualizaciones {

struct DestinoCuerpo {
  // The final head, then each chunk of the (decoded) body. Returning false stops the
  // exchange, which then ends without error. Both run on the network thread, one at a
  // time, and never once the end has been decided.
  std::function<bool(const red::Cabecera&)> al_recibir_cabecera;
  std::function<bool(std::string_view)> al_recibir;
};

struct FinPeticion {
  std::optional<red::Error> error;  // TiempoAgotado when the deadline came first
  bool cabecera_recibida = false;
  int estado = 0;  // the final status, when the head arrived
};

// `al_terminar` runs once, on `runtime`; after it starts no member of `destino` runs again.
void obtener_acotado(const red::ClienteHttp& cliente, boost::asio::io_context& runtime,
                     std::string url, std::chrono::milliseconds plazo, DestinoCuerpo destino,
                     std::function<void(FinPeticion)> al_terminar);

}  // namespace lumo::actualizaciones
