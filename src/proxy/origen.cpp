#include "proxy/origen.h"

#include "proxy/respuesta.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lumo::proxy {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Reloj = std::chrono::steady_clock;

constexpr std::size_t kBufer = 32 * 1024;             // one socket read
// Largest piece handed to the receiver, as libcurl's: a queue of pieces stays as small.
constexpr std::size_t kPedazo = 16 * 1024;
constexpr int kLecturasPorTurno = 16;                  // then other sockets get a turn
constexpr auto kVidaLibre = std::chrono::seconds(118);  // idle connections older are closed
constexpr std::size_t kLibresPorDestino = 8;
constexpr std::size_t kLibresEnTotal = 32;
// Name lookups running at once (each on a thread of its own, see Pedido::buscar_nombre).
// A lookup normally takes milliseconds; this many only pile up behind a resolver that
// does not answer, and then each thread ends when getaddrinfo gives up.
constexpr int kBusquedasMaximas = 64;
std::atomic<int> busquedas_en_curso{0};

}  // namespace

// Idle keep-alive connections by "host:port", newest last. Each one is watched while
// idle: a server that closes it (or sends anything unasked) gets it dropped at once.
// Network thread only.
class Conexiones : public std::enable_shared_from_this<Conexiones> {
 public:
  explicit Conexiones(asio::io_context& io) : io_(io) {}
  asio::io_context& io() { return io_; }

  std::optional<tcp::socket> tomar(const std::string& clave) {
    auto it = libres_.find(clave);
    if (it == libres_.end()) return std::nullopt;
    auto& cola = it->second;
    std::optional<tcp::socket> r;
    auto ahora = Reloj::now();
    while (!cola.empty() && !r) {
      auto libre = std::move(cola.back());
      cola.pop_back();
      --total_;
      boost::system::error_code ec;
      libre->socket.cancel(ec);  // its watch ends (the handler sees the cancellation)
      if (ahora - libre->desde < kVidaLibre)
        r.emplace(std::move(libre->socket));
      else
        libre->socket.close(ec);
    }
    if (cola.empty()) libres_.erase(it);
    return r;
  }

  void devolver(const std::string& clave, tcp::socket s) {
    boost::system::error_code ec;
    auto& cola = libres_[clave];
    if (cola.size() >= kLibresPorDestino) {
      cola.front()->socket.close(ec);
      cola.pop_front();
      --total_;
    }
    if (total_ >= kLibresEnTotal) {
      s.close(ec);
      if (cola.empty()) libres_.erase(clave);
      return;
    }
    auto libre = std::make_shared<Libre>(Libre{std::move(s), Reloj::now(), ++ultimo_id_});
    cola.push_back(libre);
    ++total_;
    libre->socket.async_wait(
        tcp::socket::wait_read,
        [debil = weak_from_this(), clave, id = libre->id](boost::system::error_code ec) {
          if (ec) return;  // taken again, or closed
          if (auto yo = debil.lock()) yo->quitar(clave, id);
        });
  }

  void cerrar_todas() {
    boost::system::error_code ec;
    for (auto& [clave, cola] : libres_)
      for (auto& libre : cola) libre->socket.close(ec);
    libres_.clear();
    total_ = 0;
  }

 private:
  struct Libre {
    tcp::socket socket;
    Reloj::time_point desde;
    std::uint64_t id;
  };

  void quitar(const std::string& clave, std::uint64_t id) {
    auto it = libres_.find(clave);
    if (it == libres_.end()) return;
    auto& cola = it->second;
    for (auto l = cola.begin(); l != cola.end(); ++l) {
      if ((*l)->id != id) continue;
      boost::system::error_code ec;
      (*l)->socket.close(ec);
      cola.erase(l);
      --total_;
      break;
    }
    if (cola.empty()) libres_.erase(it);
  }

  asio::io_context& io_;
  std::unordered_map<std::string, std::deque<std::shared_ptr<Libre>>> libres_;
  std::size_t total_ = 0;
  std::uint64_t ultimo_id_ = 0;
};

namespace {

// One GET. Network thread only, except pausar/reanudar/cancelar.
class Pedido final : public red::Transferencia, public std::enable_shared_from_this<Pedido> {
 public:
  Pedido(std::shared_ptr<Conexiones> conexiones, red::DestinoHttp destino, std::string peticion,
         red::Receptor receptor, std::chrono::milliseconds tiempo_conexion)
      : conexiones_(std::move(conexiones)),
        destino_(std::move(destino)),
        clave_(destino_.host + ":" + std::to_string(destino_.puerto)),
        peticion_(std::move(peticion)),
        receptor_(std::move(receptor)),
        tiempo_conexion_(tiempo_conexion),
        plazo_(conexiones_->io()) {
    if (tiempo_conexion_.count() <= 0) tiempo_conexion_ = std::chrono::seconds(300);
  }

  ~Pedido() override {
    boost::system::error_code ec;
    if (socket_) socket_->close(ec);
  }

  void empezar() {
    if (auto s = conexiones_->tomar(clave_)) {
      socket_.emplace(std::move(*s));
      reusada_ = true;
      return enviar();
    }
    conectar();
  }

  // A failure known before anything was sent, reported after abrir() returns.
  void fallar_luego(red::Error e) {
    asio::post(conexiones_->io(), [self = shared_from_this(), e = std::move(e)]() mutable {
      red::Ronda ronda;
      self->acabar(std::move(e), false);
    });
  }

  void pausar() override {
    asio::post(conexiones_->io(), [self = shared_from_this()] { self->pausada_ = true; });
  }

  void reanudar() override {
    asio::post(conexiones_->io(), [self = shared_from_this()] {
      if (!self->pausada_ || self->terminado_) return;
      self->pausada_ = false;
      // Whatever arrived meanwhile raised no new readiness event: read it now.
      if (self->socket_ && !self->esperando_) self->leer();
    });
  }

  void cancelar() override {
    if (cancelada_.exchange(true)) return;
    asio::post(conexiones_->io(), [self = shared_from_this()] {
      self->terminado_ = true;
      self->receptor_ = {};
      self->cerrar_socket();
    });
  }

 private:
  bool cerrado() const { return terminado_ || cancelada_.load(std::memory_order_relaxed); }

  void conectar() {
    reusada_ = false;
    plazo_.expires_after(tiempo_conexion_);
    plazo_.async_wait([debil = weak_from_this()](boost::system::error_code ec) {
      auto self = debil.lock();
      if (ec || !self || self->cerrado()) return;
      // Reported now, also while a name lookup is still running in the background
      // (its late result then finds the transfer over).
      red::Ronda ronda;
      self->acabar(red::error_de_red(red::TipoError::TiempoAgotado), false);
    });
    boost::system::error_code ec;
    auto ip = asio::ip::make_address(destino_.host, ec);
    if (!ec) return conectar_a({tcp::endpoint(ip, destino_.puerto)});
    buscar_nombre();
  }

  // A name is looked up on a thread of its own. Asio's resolver runs every lookup of
  // the context on a single thread and cannot stop one already running: one name that
  // never resolves held up every other stream addressed by name. Each lookup is bounded
  // by the connection time-out (plazo_, above); a result that comes later finds this
  // attempt over and is dropped.
  void buscar_nombre() {
    auto fallo = red::error_de_red(red::TipoError::NombreNoResuelto);
    if (busquedas_en_curso.fetch_add(1) >= kBusquedasMaximas) {
      --busquedas_en_curso;
      return fallar_luego(std::move(fallo));
    }
    std::uint64_t intento = ++intento_;
    std::weak_ptr<Pedido> debil = shared_from_this();
    asio::io_context* io = &conexiones_->io();
    try {
      std::thread([debil, io, intento, host = destino_.host,
                   puerto = std::to_string(destino_.puerto)] {
        addrinfo pista{};
        pista.ai_family = AF_UNSPEC;
        pista.ai_socktype = SOCK_STREAM;
        pista.ai_flags = AI_NUMERICSERV;
        addrinfo* lista = nullptr;
        std::vector<tcp::endpoint> destinos;
        if (::getaddrinfo(host.c_str(), puerto.c_str(), &pista, &lista) == 0) {
          for (auto* a = lista; a; a = a->ai_next) {
            if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) ||
                a->ai_addrlen > sizeof(sockaddr_storage))
              continue;
            tcp::endpoint e;
            std::memcpy(e.data(), a->ai_addr, a->ai_addrlen);
            e.resize(a->ai_addrlen);
            destinos.push_back(e);
          }
          ::freeaddrinfo(lista);
        }
        --busquedas_en_curso;
        asio::post(*io, [debil, intento, destinos = std::move(destinos)]() mutable {
          auto self = debil.lock();
          if (!self || self->cerrado() || self->intento_ != intento) return;
          red::Ronda ronda;
          if (destinos.empty())
            return self->acabar(red::error_de_red(red::TipoError::NombreNoResuelto), false);
          self->conectar_a(std::move(destinos));
        });
      }).detach();
    } catch (const std::system_error&) {
      --busquedas_en_curso;  // no thread could be started
      fallar_luego(std::move(fallo));
    }
  }

  void conectar_a(std::vector<tcp::endpoint> destinos) {
    socket_.emplace(conexiones_->io());
    auto lista = std::make_shared<std::vector<tcp::endpoint>>(std::move(destinos));
    asio::async_connect(
        *socket_, *lista,
        [self = shared_from_this(), lista](boost::system::error_code ec, const tcp::endpoint&) {
          red::Ronda ronda;
          if (self->cerrado()) return;
          self->plazo_.cancel();
          if (ec || !self->socket_ || !self->socket_->is_open())
            return self->acabar(red::error_de_red(red::TipoError::ConexionFallida), false);
          boost::system::error_code e;
          self->socket_->set_option(tcp::no_delay(true), e);
          self->enviar();
        });
  }

  void enviar() {
    int fd = socket_->native_handle();
    ssize_t n;
    do {
      n = ::send(fd, peticion_.data(), peticion_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(peticion_.size())) return esperar();
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return se_corto();
    std::size_t hecho = n < 0 ? 0 : static_cast<std::size_t>(n);
    asio::async_write(*socket_, asio::buffer(peticion_.data() + hecho, peticion_.size() - hecho),
                      [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                        red::Ronda ronda;
                        if (self->cerrado()) return;
                        if (ec) return self->se_corto();
                        self->esperar();
                      });
  }

  void esperar() {
    esperando_ = true;
    socket_->async_wait(tcp::socket::wait_read,
                        [self = shared_from_this()](boost::system::error_code ec) {
                          self->esperando_ = false;
                          if (ec || self->cerrado()) return;
                          self->leer();
                        });
  }

  // Reads while the socket has data (edge-triggered readiness: until EAGAIN), then
  // waits for more. Paused or finished, it stops.
  void leer() {
    red::Ronda ronda;
    if (!procesar()) return;
    for (int i = 0; i < kLecturasPorTurno; ++i) {
      if (cerrado() || pausada_) return;
      if (inicio_ == fin_) {
        inicio_ = fin_ = 0;
      } else if (fin_ == kBufer && inicio_ > 0) {
        // Only body bytes the receiver has not taken yet (it paused) stay behind: the
        // reader keeps what it needs of a head itself, so the buffer never grows.
        std::memmove(bufer_.get(), bufer_.get() + inicio_, fin_ - inicio_);
        fin_ -= inicio_;
        inicio_ = 0;
      }
      if (fin_ == kBufer) return;  // full of bytes not taken: reanudar() goes on
      ssize_t n;
      do {
        n = ::recv(socket_->native_handle(), bufer_.get() + fin_, kBufer - fin_, MSG_DONTWAIT);
      } while (n < 0 && errno == EINTR);
      if (n > 0) {
        fin_ += static_cast<std::size_t>(n);
        recibido_ = true;
        if (!procesar()) return;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return esperar();
      if (n == 0) return al_cerrar();
      return se_corto();
    }
    // Other sockets get their turn; this one goes on after them.
    asio::post(conexiones_->io(), [self = shared_from_this()] {
      if (!self->cerrado() && !self->pausada_) self->leer();
    });
  }

  // Feeds what is buffered to the reader. False once the transfer has ended.
  bool procesar() {
    while (!pausada_) {
      if (lector_.acabada() && cabecera_entregada_) {
        // Bytes after the answer would be taken for the next one's: not reused then.
        return acabar(std::nullopt, lector_.reutilizable() && inicio_ == fin_), false;
      }
      if (inicio_ == fin_) break;
      auto r = lector_.leer({bufer_.get() + inicio_, fin_ - inicio_});
      inicio_ += r.usados;
      switch (r.paso) {
        case LectorRespuesta::Paso::Falta: return !cerrado();
        case LectorRespuesta::Paso::Error:
          return acabar(red::error_de_red(red::TipoError::RespuestaNoValida), false), false;
        case LectorRespuesta::Paso::Cabecera:
          if (!entregar_cabecera()) return false;
          break;
        case LectorRespuesta::Paso::Cuerpo: {
          std::size_t n = entregar(r.cuerpo);
          lector_.cuerpo_tomado(n);
          inicio_ += n;
          if (cerrado()) return false;
          if (terminar_pedido_) return acabar(std::nullopt, false), false;
          break;
        }
        case LectorRespuesta::Paso::Fin: break;  // seen at the top of the loop
      }
    }
    return !cerrado();
  }

  bool entregar_cabecera() {
    cabecera_entregada_ = true;
    red::Cabecera cabecera = lector_.cabecera();
    cabecera.url_final = destino_.texto;
    if (receptor_.al_recibir_cabecera) seguir(receptor_.al_recibir_cabecera(cabecera));
    if (cerrado()) return false;
    if (terminar_pedido_) return acabar(std::nullopt, false), false;
    return true;
  }

  // Hands `datos` over in pieces of at most kPedazo; returns how much was taken. Once
  // paused, the rest stays in the buffer for reanudar().
  std::size_t entregar(std::string_view datos) {
    std::size_t hecho = 0;
    while (hecho < datos.size() && !pausada_) {
      if (terminar_pedido_ || cerrado()) return datos.size();
      auto pedazo = datos.substr(hecho, kPedazo);
      hecho += pedazo.size();
      if (receptor_.al_recibir_vista)
        seguir(receptor_.al_recibir_vista(pedazo));
      else if (receptor_.al_recibir_datos)
        seguir(receptor_.al_recibir_datos(std::string(pedazo)));
    }
    return terminar_pedido_ || cerrado() ? datos.size() : hecho;
  }

  void seguir(red::Flujo f) {
    if (f == red::Flujo::Terminar) terminar_pedido_ = true;
    if (f == red::Flujo::Pausar) pausada_ = true;
  }

  // The server closed the connection.
  void al_cerrar() {
    if (reintentar()) return;
    // An answer without a length ends when the connection does.
    if (cabecera_entregada_ && lector_.al_cerrar()) return acabar(std::nullopt, false);
    acabar(red::error_de_red(red::TipoError::ConexionCortada, !recibido_), false);
  }

  // Sending or receiving failed (reset, broken pipe).
  void se_corto() {
    if (reintentar()) return;
    acabar(red::error_de_red(red::TipoError::ConexionCortada, !recibido_), false);
  }

  // A kept-alive connection that the server had already closed: the request goes again,
  // once, on a new connection, as nothing of an answer has come.
  bool reintentar() {
    if (!reusada_ || recibido_) return false;
    cerrar_socket();
    inicio_ = fin_ = 0;
    conectar();
    return true;
  }

  void cerrar_socket() {
    boost::system::error_code ec;
    if (socket_) socket_->close(ec);
    plazo_.cancel();
    ++intento_;  // a lookup still running is dropped when it ends
  }

  void acabar(std::optional<red::Error> error, bool reusar) {
    if (terminado_) return;
    terminado_ = true;
    plazo_.cancel();
    if (reusar && socket_ && socket_->is_open() && !cancelada_.load()) {
      conexiones_->devolver(clave_, std::move(*socket_));
      socket_.reset();
    } else {
      cerrar_socket();
    }
    auto fin = std::move(receptor_.al_terminar);
    receptor_ = {};
    if (fin && !cancelada_.load()) fin(std::move(error), cabecera_entregada_);
  }

  std::shared_ptr<Conexiones> conexiones_;
  red::DestinoHttp destino_;
  std::string clave_;
  std::string peticion_;
  red::Receptor receptor_;
  std::chrono::milliseconds tiempo_conexion_;
  asio::steady_timer plazo_;
  std::uint64_t intento_ = 0;  // of name lookup: a late result of an earlier one is dropped
  std::optional<tcp::socket> socket_;
  LectorRespuesta lector_;

  std::unique_ptr<char[]> bufer_ = std::make_unique_for_overwrite<char[]>(kBufer);
  std::size_t inicio_ = 0;  // first byte not yet parsed
  std::size_t fin_ = 0;     // end of the bytes read

  bool reusada_ = false;    // the connection came from the pool
  bool recibido_ = false;   // some byte of an answer has arrived
  bool esperando_ = false;  // a readiness wait is pending
  bool pausada_ = false;
  bool terminar_pedido_ = false;
  bool cabecera_entregada_ = false;
  bool terminado_ = false;
  std::atomic<bool> cancelada_{false};
};

}  // namespace

ClienteOrigen::ClienteOrigen()
    : conexiones_(std::make_shared<Conexiones>(red::contexto_de_red())) {}

ClienteOrigen::~ClienteOrigen() {
  asio::post(conexiones_->io(), [c = conexiones_] { c->cerrar_todas(); });
}

std::optional<red::DestinoHttp> ClienteOrigen::admite(const Curl_URL& url) {
  if (red::proxy_del_entorno()) return std::nullopt;
  return red::destino_http(url);
}

std::optional<red::DestinoHttp> ClienteOrigen::admite(std::string_view texto) {
  if (red::proxy_del_entorno()) return std::nullopt;
  return red::destino_http_sencillo(texto);
}

std::shared_ptr<red::Transferencia> ClienteOrigen::abrir(red::DestinoHttp destino,
                                                         const red::Cabeceras& cabeceras,
                                                         red::Receptor receptor,
                                                         std::chrono::milliseconds tiempo_conexion) {
  std::string peticion;
  peticion.reserve(256 + destino.objetivo.size());
  peticion += "GET ";
  peticion += destino.objetivo;
  peticion += " HTTP/1.1\r\nHost: ";
  peticion += destino.cabecera_host;
  peticion += "\r\n";
  bool validas = red::valor_de_cabecera_valido(destino.objetivo) &&
                 red::valor_de_cabecera_valido(destino.cabecera_host);
  for (const auto& [nombre, valor] : cabeceras) {
    validas = validas && red::nombre_de_cabecera_valido(nombre) &&
              red::valor_de_cabecera_valido(valor);
    peticion += nombre;
    peticion += ": ";
    peticion += valor;
    peticion += "\r\n";
  }
  peticion += "\r\n";
  auto p = std::make_shared<Pedido>(conexiones_, std::move(destino), std::move(peticion),
                                    std::move(receptor), tiempo_conexion);
  if (!validas)
    p->fallar_luego(red::error_de_red(red::TipoError::CabeceraNoValida));
  else
    p->empezar();
  return p;
}

}  // namespace lumo::proxy
