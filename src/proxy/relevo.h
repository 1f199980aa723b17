#pragma once
// The upstream side of one stream request: fetching with manual redirects and the
// bounded queue between the HTTP client's network thread (producer) and the page's
// connection (consumer). Knows nothing of the server library.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "red/cliente_http.h"

namespace lumo::proxy {

inline constexpr std::size_t kMaxTrozos = 32;
inline constexpr auto kSilencioMaximo = std::chrono::seconds(10);
inline constexpr int kMaxPeticiones = 5;  // the first request and 4 redirections
inline constexpr const char* kErrorSilencio = "el servidor de streaming ha dejado de mandar datos";

// Single producer, single consumer. The producer is paused (not blocked) when the
// queue is full, which stops the socket reads upstream: a slow page slows the remote
// transfer instead of filling memory.
class ColaRelevo {
 public:
  using Reloj = std::chrono::steady_clock;

  // Producer side (network thread).
  red::Flujo poner(std::string&& trozo);
  void acabar(std::optional<std::string> error);

  // Consumer side.
  enum class Estado { Datos, Vacia, Fin, Error };
  // Moves up to `max` chunks into `destino`. On Vacia, `despertar` (see below) is
  // called once when a chunk, the end or an error arrives.
  Estado sacar(std::vector<std::string>& destino, std::size_t max);
  void fijar_despertador(std::function<void()> despertar);
  // The page is gone (or the answer needs no body): stop and close upstream.
  void cerrar();
  // How long the upstream has been silent while we were ready for data; empty while
  // the producer is paused for room or the body has ended.
  std::optional<Reloj::duration> silencio() const;
  // Ends the body with the stall error and closes upstream.
  void cortar_por_silencio();
  std::string error() const;

  void fijar_transferencia(std::shared_ptr<red::Transferencia> t);

 private:
  mutable std::mutex m_;
  std::deque<std::string> trozos_;
  bool fin_ = false;
  std::optional<std::string> error_;
  bool cerrada_ = false;
  bool pausado_ = false;
  bool espera_ = false;
  bool reanudar_pendiente_ = false;
  Reloj::time_point ultimo_dato_ = Reloj::now();
  std::function<void()> despertar_;
  std::shared_ptr<red::Transferencia> transferencia_;
};

// What a stream fetch reports, once, from the network thread.
struct DestinoStream {
  // The answer to relay (not a redirection); the body flows through `cola`.
  std::function<void(red::Cabecera cabecera, std::shared_ptr<ColaRelevo> cola)> al_responder;
  // A 502 with this text.
  std::function<void(std::string mensaje)> al_fallar;
};

void pedir_stream(const red::ClienteHttp& cliente, const std::string& url,
                  std::optional<std::string> rango, DestinoStream destino);

// Settings of the stream client: no automatic redirects, 10 s to connect, no overall
// limit, bodies passed through undecoded.
red::Ajustes ajustes_cliente_stream();

}  // namespace lumo::proxy
