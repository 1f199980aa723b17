#pragma once
// The upstream side of one stream request: fetching with manual redirects and the
// bounded queue between the upstream transfer (producer) and the page's connection
// (consumer), both on the network thread. Knows nothing of the server library.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "red/cliente_http.h"

namespace lumo::proxy {

inline constexpr std::size_t kMaxTrozos = 32;
// Silence of the remote body, counted from the answer's head and then between chunks.
inline constexpr auto kSilencioMaximo = std::chrono::seconds(10);
// Waiting for the answer's head once the request is out, for each hop. Generous: some
// panels prepare a stream before answering; the page's own players give up sooner.
inline constexpr auto kPlazoCabecera = std::chrono::seconds(60);
inline constexpr int kMaxPeticiones = 5;  // the first request and 4 redirections
inline constexpr std::size_t kBytesPorEnvio = 64 * 1024;  // largest direct send
inline constexpr const char* kErrorSilencio = "el servidor de streaming ha dejado de mandar datos";
inline constexpr const char* kErrorLongitud =
    "el servidor de streaming no ha mandado la longitud que anunció";
inline constexpr const char* kCabecerasExpuestas =
    "Content-Length, Content-Range, Accept-Ranges, X-Url-Final";

// Single producer, single consumer. The producer is paused (not blocked) when the
// queue is full, which stops the socket reads upstream: a slow page slows the remote
// transfer instead of filling memory.
//
// One thread: the producer runs in libcurl's callbacks or the plain-http client's handlers,
// the consumer in the proxy's session (servidor.cpp), and both run on the network thread
// (red::contexto_de_red(), one thread), so the queue needs no lock. A test build stops at
// once when a member is called from another thread.
//
// Fast path: while the page's side is idle (its last write done), the chunks of one
// round of upstream reads (libcurl callbacks, or a red::Ronda of the plain-http path)
// are sent straight to the page's socket, without blocking, in one system call at the
// end of the round. Whatever the socket does not take at once stays queued, and the
// page's side takes over with its asynchronous writes. Items in the queue are bytes
// ready to send, chunk framing included.
class ColaRelevo : public std::enable_shared_from_this<ColaRelevo> {
 public:
  using Reloj = std::chrono::steady_clock;

  // Producer side. acabar() without an error queues the last chunk of a chunked body: the
  // consumer never frames anything itself.
  red::Flujo poner(std::string_view datos);
  void acabar(std::optional<std::string> error);

  // The answer starts (from the head callback): `cabecera` is queued as the first bytes,
  // and from now on chunks go to `socket_pagina`, framed as chunks when `trozos`. The
  // consumer counts as idle, so the head and the first chunks can leave straight from the
  // producer's callbacks. With `longitud` (the one the head told the page), a body that
  // brings more bytes or fewer ends with an error after at most that many: the page's
  // connection then closes instead of getting out of step.
  void empezar(std::string cabecera, int socket_pagina, bool trozos,
               std::optional<std::uint64_t> longitud = std::nullopt);
  // At the end of the current round of upstream reads, sends what is queued if the
  // consumer is still idle (the head alone, when no body came with it).
  void programar_envio();
  void enviar_pendiente();

  // Consumer side.
  enum class Estado { Datos, Vacia, Fin, Error };
  // Moves up to `max` items into `destino`. On Vacia with `esperar`, the consumer is
  // idle: `despertar` is called once when it has work again.
  Estado sacar(std::vector<std::string>& destino, std::size_t max, bool esperar = true);
  void fijar_despertador(std::function<void()> despertar);
  // The page is gone or the answer is complete: stop and close upstream. The queue never
  // touches the socket again, so it may be closed afterwards.
  void cerrar();
  // How long the upstream has been silent while we were ready for data; empty while
  // the producer is paused for room or the body has ended.
  std::optional<Reloj::duration> silencio() const;
  // Ends the body with the stall error and closes upstream.
  void cortar_por_silencio();
  std::string error() const;

  void fijar_transferencia(std::shared_ptr<red::Transferencia> t);

 private:
  std::string enmarcar(std::string_view datos) const;
  // Called with the consumer idle.
  red::Flujo enviar_directo(std::string_view datos, std::function<void()>& despertar);
  bool puede_enviar_directo() const { return espera_ && socket_ >= 0 && !cerrada_; }

  std::deque<std::string> trozos_;
  bool fin_ = false;
  std::optional<std::string> error_;
  bool cerrada_ = false;
  bool pausado_ = false;
  bool espera_ = false;
  bool reanudar_pendiente_ = false;
  int socket_ = -1;
  bool marco_trozos_ = false;
  std::optional<std::uint64_t> longitud_;  // of the body, as told to the page
  std::uint64_t puestos_ = 0;              // body bytes taken for the page so far
  bool primer_envio_hecho_ = false;  // the head has been handed to the socket
  bool ronda_programada_ = false;    // enviar_pendiente() is due at the end of the round
  std::size_t bytes_ronda_ = 0;      // queued for the direct send of this round
  Reloj::time_point ultimo_dato_ = Reloj::now();
  std::function<void()> despertar_;
  std::shared_ptr<red::Transferencia> transferencia_;
};

// How the answer to the page is framed.
enum class Marco { Longitud, Trozos, HastaCierre };

// The page's request, as far as the answer depends on it.
struct PaginaStream {
  int socket = -1;
  unsigned version = 11;  // 10 or 11
  bool keep_alive = true;
  bool cabeza = false;  // HEAD
};

struct PlanRespuesta {
  std::string cabecera;  // status line and headers, ending with the blank line
  Marco marco = Marco::Longitud;
  bool sin_cuerpo = false;
  bool keep_alive = true;
  std::optional<std::uint64_t> longitud;  // the body's, when the head tells one
};

// The head relayed to the page: status, cross-origin headers, "X-Url-Final" (the
// address that answered) and the copied headers of the remote answer `c`.
PlanRespuesta planear_respuesta(const red::Cabecera& c, std::string_view url_final,
                                const PaginaStream& pagina);

// What a stream fetch reports, once, from the network thread.
struct DestinoStream {
  PaginaStream pagina;
  // Wakes the page's side when the queue has work (see ColaRelevo::fijar_despertador).
  std::function<void()> despertar;
  // The remote answered (not a redirection); the head is on its way through `cola`.
  std::function<void(PlanRespuesta plan, std::shared_ptr<ColaRelevo> cola)> al_responder;
  // A 502 with this text.
  std::function<void(std::string mensaje)> al_fallar;
};

class ClienteOrigen;

// The stream client: plain-http addresses go through `origen` (when given), the rest
// through `cliente`.
struct ClienteStream {
  const red::ClienteHttp& cliente;
  ClienteOrigen* origen = nullptr;
  std::chrono::milliseconds plazo_cabecera = kPlazoCabecera;
};

// A stream fetch until its answer has reached the page's side or it failed.
class PeticionStream {
 public:
  virtual ~PeticionStream() = default;
  // The page left: stop the upstream request (and any redirection still to come) and
  // report nothing more. Network thread only.
  virtual void cancelar() = 0;
};

// Must be called on the network thread (red::contexto_de_red()), where `destino`'s
// callbacks then run. A head that takes longer than `plazo_cabecera` after a request
// went out fails with the time-out description.
std::shared_ptr<PeticionStream> pedir_stream(ClienteStream cliente, const std::string& url,
                                             std::optional<std::string> rango,
                                             DestinoStream destino);

// Settings of the stream client: no automatic redirects, 10 s to connect, no overall
// limit, bodies passed through undecoded.
red::Ajustes ajustes_cliente_stream();

}  // namespace lumo::proxy
