// The loopback HTTP server of the streaming proxy, in the style of Beast's asynchronous
// server examples: one session per connection, a time limit before every network step
// except the relayed body (see Sesion::responder_remoto). Unlike the examples, no session
// needs a strand: every one runs on the network thread, the only thread of its context.

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "proxy/consulta.h"
#include "proxy/origen.h"
#include "proxy/proxy.h"
#include "proxy/relevo.h"

namespace lumo {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kPlazoPeticion = 60s;   // reading one request head (idle keep-alive too)
constexpr auto kPlazoRespuesta = 30s;  // writing a short answer
constexpr std::size_t kLimiteCabecera = 64 * 1024;  // stream addresses can be long
constexpr std::size_t kTrozosPorEscritura = 8;      // chunks gathered into one write

class Sesion;

// Reads what the socket already holds, without waiting and without switching the socket
// to non-blocking mode (a system call that a short answer never needs).
struct LecturaSinEspera {
  int fd;

  template <class Bufers>
  std::size_t read_some(const Bufers& bufers, beast::error_code& ec) {
    for (auto it = asio::buffer_sequence_begin(bufers); it != asio::buffer_sequence_end(bufers);
         ++it) {
      asio::mutable_buffer b = *it;
      if (b.size() == 0) continue;
      ssize_t n;
      do {
        n = ::recv(fd, b.data(), b.size(), MSG_DONTWAIT);
      } while (n < 0 && errno == EINTR);
      if (n > 0) {
        ec = {};
        return static_cast<std::size_t>(n);
      }
      if (n == 0)
        ec = asio::error::eof;
      else if (errno == EAGAIN || errno == EWOULDBLOCK)
        ec = asio::error::would_block;
      else
        ec = beast::error_code(errno, boost::system::system_category());
      return 0;
    }
    ec = {};
    return 0;
  }

  template <class Bufers>
  std::size_t read_some(const Bufers& bufers) {
    beast::error_code ec;
    std::size_t n = read_some(bufers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
};

// One timer for the silence limit of every relay: a timer per stream would reprogram
// the reactor's timer (a system call) on every answer. Checked twice a second, so a
// silent upstream is cut between 10 and 10.5 s.
class VigiaSilencio : public std::enable_shared_from_this<VigiaSilencio> {
 public:
  explicit VigiaSilencio(asio::io_context& ioc) : tic_(ioc) {}
  void anotar(std::weak_ptr<Sesion> s) {
    sesiones_.push_back(std::move(s));
    if (!armado_) armar();
  }

 private:
  void armar() {
    armado_ = true;
    tic_.expires_after(500ms);
    tic_.async_wait([self = shared_from_this()](beast::error_code) {
      self->armado_ = false;
      self->revisar();
    });
  }
  void revisar();

  asio::steady_timer tic_;
  std::vector<std::weak_ptr<Sesion>> sesiones_;
  bool armado_ = false;
};

struct EstadoProxy {
  std::unique_ptr<red::ClienteHttp> cliente;
  std::unique_ptr<proxy::ClienteOrigen> origen;
  std::string token;
  std::shared_ptr<VigiaSilencio> vigia;
};

void cabeceras_cors(http::fields& f) {
  f.set("Access-Control-Allow-Origin", "*");
  f.set("Access-Control-Allow-Private-Network", "true");
  f.set("Access-Control-Expose-Headers", proxy::kCabecerasExpuestas);
}

class Sesion : public std::enable_shared_from_this<Sesion> {
 public:
  // The socket comes with TCP_NODELAY and the send buffer size of the listener.
  Sesion(tcp::socket&& socket, std::shared_ptr<const EstadoProxy> estado)
      : stream_(std::move(socket)), estado_(std::move(estado)) {}

  ~Sesion() {
    // However the session ends, the upstream connection must not outlive it.
    if (pedido_) pedido_->cancelar();
    if (cola_) cola_->cerrar();
  }

  void iniciar() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&Sesion::leer, shared_from_this()));
  }

 private:
  using Marco = proxy::Marco;

  void leer() {
    parser_.emplace();
    parser_->header_limit(kLimiteCabecera);
    parser_->body_limit(kLimiteCabecera);
    if (primera_) {
      // A fresh connection's request is usually there already, and so is a pipelined
      // one: read and parse it now rather than after a trip through the queue.
      primera_ = false;
      beast::error_code ec;
      LecturaSinEspera lectura{static_cast<int>(stream_.socket().native_handle())};
      http::read(lectura, buffer_, *parser_, ec);
      if (ec != asio::error::would_block) return al_leer(ec, 0);
    }
    stream_.expires_after(kPlazoPeticion);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Sesion::al_leer, shared_from_this()));
  }

  void al_leer(beast::error_code ec, std::size_t) {
    if (ec) return cerrar();  // end of stream, time-out or a malformed request
    auto req = parser_->release();
    version_ = req.version();
    keep_alive_ = req.keep_alive();
    cabeza_ = req.method() == http::verb::head;

    std::string_view objetivo = req.target();
    auto interrogacion = objetivo.find('?');
    std::string_view ruta = objetivo.substr(0, interrogacion);
    std::string_view consulta =
        interrogacion == std::string_view::npos ? "" : objetivo.substr(interrogacion + 1);

    if (ruta != "/stream") return simple(http::status::not_found, "No encontrado");
    switch (req.method()) {
      case http::verb::options: return preflight();
      case http::verb::get:
      case http::verb::head: break;
      default: return simple(http::status::method_not_allowed, "Método no permitido");
    }
    auto parametros = proxy::leer_consulta(consulta);
    if (!parametros)
      return simple(http::status::bad_request,
                    "La consulta debe llevar una vez cada parámetro «t» y «url».");
    if (!proxy::token_coincide(parametros->token, estado_->token))
      return simple(http::status::forbidden, "No autorizado");

    std::optional<std::string> rango;
    if (auto it = req.find(http::field::range); it != req.end() && proxy::es_imprimible(it->value()))
      rango = std::string(it->value());

    auto ex = stream_.get_executor();
    std::weak_ptr<Sesion> debil = shared_from_this();
    proxy::DestinoStream destino;
    destino.pagina = {static_cast<int>(stream_.socket().native_handle()), version_, keep_alive_,
                      cabeza_};
    destino.despertar = [debil, ex] {
      if (auto s = debil.lock()) asio::post(ex, [s] { s->bombear(); });
    };
    destino.al_responder = [debil, ex](proxy::PlanRespuesta plan,
                                       std::shared_ptr<proxy::ColaRelevo> cola) {
      asio::post(ex, [debil, plan = std::move(plan), cola]() mutable {
        if (auto s = debil.lock())
          s->responder_remoto(std::move(plan), std::move(cola));
        else
          cola->cerrar();  // the page left while we were connecting
      });
    };
    destino.al_fallar = [debil, ex](std::string mensaje) {
      asio::post(ex, [debil, mensaje = std::move(mensaje)] {
        if (auto s = debil.lock()) s->simple(http::status::bad_gateway, mensaje);
      });
    };
    pedido_ = proxy::pedir_stream({*estado_->cliente, estado_->origen.get()}, parametros->url,
                                  std::move(rango), std::move(destino));
    // Keep the session alive while fetching: the fetch only holds a weak reference.
    esperando_ = shared_from_this();
    // A page that leaves before the upstream answers must not leave the upstream
    // request (and its connection) behind for as long as the server keeps silent.
    if (esperando_ && !vigilando_) {
      stream_.expires_never();  // the wait for the head has a limit of its own
      vigilar_pagina();
    }
  }

  // A short answer with a plain-text body (no cross-origin headers).
  void simple(http::status estado, std::string texto) {
    esperando_.reset();
    pedido_.reset();
    auto res = std::make_shared<http::response<http::string_body>>(estado, version_);
    res->set(http::field::content_type, "text/plain; charset=utf-8");
    res->keep_alive(keep_alive_);
    res->body() = std::move(texto);
    res->prepare_payload();
    if (cabeza_) res->body().clear();  // HEAD: same head, no body
    escribir_corta(res);
  }

  void preflight() {
    auto res = std::make_shared<http::response<http::string_body>>(http::status::no_content, version_);
    cabeceras_cors(*res);
    res->set("Access-Control-Allow-Methods", "GET, OPTIONS");
    res->set("Access-Control-Allow-Headers", "Range, Content-Type");
    res->set("Access-Control-Max-Age", "86400");
    res->keep_alive(keep_alive_);
    escribir_corta(res);
  }

  void escribir_corta(std::shared_ptr<http::response<http::string_body>> res) {
    stream_.expires_after(kPlazoRespuesta);
    http::response_serializer<http::string_body>* sr;
    auto serializador = std::make_shared<http::response_serializer<http::string_body>>(*res);
    sr = serializador.get();
    // A HEAD answer stops after the head; its Content-Length still tells the size.
    auto fin = [self = shared_from_this(), res, serializador](beast::error_code ec, std::size_t) {
      if (ec || !res->keep_alive()) return self->cerrar();
      self->leer_siguiente();
    };
    if (cabeza_)
      http::async_write_header(stream_, *sr, std::move(fin));
    else
      http::async_write(stream_, *sr, std::move(fin));
  }

  // ---------------------------------------------------------------- relaying

  // The remote answered; the network thread may already have sent the head and the
  // first chunks itself, or the whole answer (see ColaRelevo). From here on the page's
  // side takes part.
  void responder_remoto(proxy::PlanRespuesta plan, std::shared_ptr<proxy::ColaRelevo> cola) {
    esperando_.reset();
    pedido_.reset();
    cola_ = std::move(cola);
    marco_ = plan.marco;
    sin_cuerpo_ = plan.sin_cuerpo;
    keep_alive_ = plan.keep_alive;
    // No time limit from here on: a paused player stops reading for as long as it
    // likes, and the relay queue's backpressure is what bounds memory. Silence from
    // upstream has its own limit (comprobar_silencio).
    stream_.expires_never();
    bombear();
    // An answer that is already complete (cola_ gone) needs no watching.
    if (!sin_cuerpo_ && cola_ && !acabado_) {
      if (!vigilando_) vigilar_pagina();
      estado_->vigia->anotar(weak_from_this());
    }
  }

  void bombear() {
    if (escribiendo_ || acabado_ || !cola_) return;
    en_vuelo_.clear();
    switch (cola_->sacar(en_vuelo_, kTrozosPorEscritura)) {
      case proxy::ColaRelevo::Estado::Datos: return escribir_trozos();
      case proxy::ColaRelevo::Estado::Vacia: return;
      case proxy::ColaRelevo::Estado::Fin: return terminar_cuerpo();
      case proxy::ColaRelevo::Estado::Error: return abortar();
    }
  }

  void escribir_trozos() {
    bufers_.clear();
    for (const auto& t : en_vuelo_) bufers_.emplace_back(t.data(), t.size());
    escribiendo_ = true;
    asio::async_write(stream_, bufers_,
                      beast::bind_front_handler(&Sesion::al_escribir_trozos, shared_from_this()));
  }

  void al_escribir_trozos(beast::error_code ec, std::size_t) {
    escribiendo_ = false;
    if (ec) return pagina_perdida();
    bombear();
  }

  // The queue held everything, the last chunk of a chunked body included.
  void terminar_cuerpo() {
    acabado_ = true;
    fin_respuesta();
  }

  // The answer is complete: next request on this connection, or close it.
  void fin_respuesta() {
    acabado_ = true;
    cola_->cerrar();
    cola_.reset();
    if (!keep_alive_ || marco_ == Marco::HastaCierre) return cerrar();
    leer_siguiente();
  }

  // The next request on this connection, once the watch read (if any) has ended.
  void leer_siguiente() {
    if (vigilando_) {
      leer_tras_vigilar_ = true;
      beast::error_code ec;
      stream_.socket().cancel(ec);
      return;
    }
    reiniciar_relevo();
    leer();
  }

  void reiniciar_relevo() {
    en_vuelo_.clear();
    acabado_ = false;
    marco_ = Marco::Longitud;
  }

  // While waiting for the upstream and relaying, the page sends nothing; a read that
  // ends means it left. Bytes that do arrive (a pipelined request) stay in buffer_ for
  // the next read, up to the size of a request head.
  void vigilar_pagina() {
    vigilando_ = true;
    stream_.async_read_some(
        buffer_.prepare(512), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
          self->vigilando_ = false;
          if (!ec) {
            self->buffer_.commit(n);
            if (self->leer_tras_vigilar_) {
              self->leer_tras_vigilar_ = false;
              self->reiniciar_relevo();
              return self->leer();
            }
            if (self->esperando_ || (self->cola_ && !self->acabado_)) {
              if (self->buffer_.size() < kLimiteCabecera) return self->vigilar_pagina();
              // More than a request head sent ahead of an answer still pending. Ending
              // the watch here would miss the page leaving, and keep the upstream open
              // until its own limits: the page's connection closes and the fetch stops.
              return self->pagina_perdida();
            }
            return;
          }
          if (self->leer_tras_vigilar_) {
            self->leer_tras_vigilar_ = false;
            self->reiniciar_relevo();
            return self->leer();
          }
          self->pagina_perdida();
        });
  }

  // Called by the VigiaSilencio; false once this answer needs no more watching.
  bool comprobar_silencio() {
    if (acabado_ || !cola_) return false;
    auto callado = cola_->silencio();  // empty while paused for room
    if (callado && *callado >= proxy::kSilencioMaximo) {
      cola_->cortar_por_silencio();
      return false;
    }
    return true;
  }

  // An error item: close before the body is complete, so the page sees a network error.
  void abortar() {
    acabado_ = true;
    pagina_perdida();
  }

  void pagina_perdida() {
    acabado_ = true;
    if (pedido_) pedido_->cancelar();
    pedido_.reset();
    if (cola_) cola_->cerrar();
    cerrar();
  }

  void cerrar() {
    esperando_.reset();
    beast::error_code ec;
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::shared_ptr<const EstadoProxy> estado_;
  std::optional<http::request_parser<http::string_body>> parser_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  bool cabeza_ = false;
  bool primera_ = true;  // no request read yet on this connection
  std::shared_ptr<Sesion> esperando_;  // self-reference while the upstream is fetched
  std::shared_ptr<proxy::PeticionStream> pedido_;  // the fetch, until it answers or fails

  std::shared_ptr<proxy::ColaRelevo> cola_;
  Marco marco_ = Marco::Longitud;
  bool sin_cuerpo_ = false;
  bool escribiendo_ = false;
  bool acabado_ = false;
  bool vigilando_ = false;
  bool leer_tras_vigilar_ = false;
  std::vector<std::string> en_vuelo_;
  std::vector<asio::const_buffer> bufers_;
  friend class VigiaSilencio;
};

void VigiaSilencio::revisar() {
  std::erase_if(sesiones_, [](const std::weak_ptr<Sesion>& w) {
    auto s = w.lock();
    return !s || !s->comprobar_silencio();
  });
  if (!sesiones_.empty()) armar();
}

class Oyente : public std::enable_shared_from_this<Oyente> {
 public:
  Oyente(asio::io_context& ioc, tcp::acceptor aceptor, std::shared_ptr<const EstadoProxy> estado)
      : ioc_(ioc), aceptor_(std::move(aceptor)), estado_(std::move(estado)), pausa_(ioc) {}

  void aceptar() {
    // One thread runs this context: no strand is needed.
    aceptor_.async_accept(ioc_,
                          beast::bind_front_handler(&Oyente::al_aceptar, shared_from_this()));
  }

 private:
  void al_aceptar(beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      std::make_shared<Sesion>(std::move(socket), estado_)->iniciar();
      return aceptar();
    }
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
      std::cerr << "el proxy de reproducción se ha caído\n";
      return;
    }
    // Out of descriptors or memory, or a connection aborted before accept: passing
    // conditions that must not end the proxy for the rest of the run.
    pausa_.expires_after(100ms);
    pausa_.async_wait([self = shared_from_this()](beast::error_code) { self->aceptar(); });
  }

  asio::io_context& ioc_;
  tcp::acceptor aceptor_;
  std::shared_ptr<const EstadoProxy> estado_;
  asio::steady_timer pausa_;
};

}  // namespace

DireccionProxy arrancar_proxy() {
  asio::io_context& contexto = red::contexto_de_red();
  beast::error_code ec;
  tcp::acceptor aceptor(contexto);
  aceptor.open(tcp::v4(), ec);
  // Accepted sockets inherit both. The head and the body may go out in separate
  // writes: without TCP_NODELAY, Nagle's algorithm would hold a short write until the
  // page's delayed ACK (40 ms) arrives.
  if (!ec) aceptor.set_option(tcp::no_delay(true), ec);
  if (!ec) aceptor.set_option(asio::socket_base::send_buffer_size(256 * 1024), ec);
  if (!ec) aceptor.bind({asio::ip::make_address_v4("127.0.0.1"), 0}, ec);
  if (!ec) aceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw ErrorProxy("no se ha podido abrir el puerto del proxy de reproducción");
  auto local = aceptor.local_endpoint(ec);
  if (ec || local.port() == 0)
    throw ErrorProxy("el proxy de reproducción no tiene una dirección local válida");

  auto estado = std::make_shared<EstadoProxy>();
  try {
    estado->token = proxy::generar_token();
    estado->cliente = std::make_unique<red::ClienteHttp>(proxy::ajustes_cliente_stream());
    estado->origen = std::make_unique<proxy::ClienteOrigen>();
    estado->vigia = std::make_shared<VigiaSilencio>(contexto);
  } catch (const std::exception&) {
    throw ErrorProxy("no se ha podido construir el cliente de streaming");
  }
  DireccionProxy direccion{local.port(), estado->token};
  std::make_shared<Oyente>(contexto, std::move(aceptor), std::move(estado))->aceptar();
  return direccion;
}

DireccionProxy iniciar_proxy() {
  try {
    return arrancar_proxy();
  } catch (const ErrorProxy& e) {
    std::cerr << e.what() << '\n';
    std::exit(1);
  }
}

void registrar_comandos_proxy(TablaComandos& tabla, EstadoHost& estado) {
  const EstadoHost* e = &estado;
  tabla.registrar({"obtener_puerto_proxy", {}, Hilo::Principal, [e](const Json&, Respondedor r) {
                     if (e->proxy.puerto == 0)
                       return r.error("El proxy de reproducción no está disponible.");
                     r.exito(Json::array({e->proxy.puerto, e->proxy.token}));
                   }});
}

}  // namespace lumo
