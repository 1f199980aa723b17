#include "red/motor.h"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#ifdef LUMO_PRUEBA
#include <openssl/ssl.h>
#endif

namespace lumo::red {

namespace {

bool es_token(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view recortar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

#ifdef LUMO_PRUEBA
CURLcode cb_contexto_tls(CURL*, void* ctx, void* ruta) {
  // Adds the test CA to the store libcurl already filled with the system's CAs.
  SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(ctx), static_cast<const char*>(ruta),
                                nullptr);
  return CURLE_OK;
}
#endif

}  // namespace

bool nombre_de_cabecera_valido(std::string_view n) {
  if (n.empty()) return false;
  for (unsigned char c : n)
    if (!es_token(c)) return false;
  return true;
}

bool valor_de_cabecera_valido(std::string_view v) {
  for (unsigned char c : v)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// ---------------------------------------------------------------- transfer

EstadoTransferencia::EstadoTransferencia(std::shared_ptr<Motor> motor, Peticion peticion,
                                         const Ajustes& ajustes, Receptor receptor)
    : motor_(std::move(motor)),
      peticion_(std::move(peticion)),
      ajustes_(ajustes),
      receptor_(std::move(receptor)) {}

EstadoTransferencia::~EstadoTransferencia() {
  if (easy_) curl_easy_cleanup(easy_);
  if (lista_cabeceras_) curl_slist_free_all(lista_cabeceras_);
}

void EstadoTransferencia::pausar() {
  motor_->ordenar([self = shared_from_this()] {
    if (self->acabada_ || self->pausada_) return;
    self->pausa_pendiente_ = false;
    self->pausada_ = true;
    curl_easy_pause(self->easy_, CURLPAUSE_RECV);
  });
}

void EstadoTransferencia::reanudar() {
  motor_->ordenar([self = shared_from_this()] {
    if (self->acabada_) return;
    self->pausa_pendiente_ = false;
    if (!self->pausada_) return;
    self->pausada_ = false;
    // May deliver data held by libcurl right here, through cb_datos.
    curl_easy_pause(self->easy_, CURLPAUSE_CONT);
  });
}

void EstadoTransferencia::cancelar() {
  if (cancelada_.exchange(true)) return;
  motor_->ordenar([self = shared_from_this()] {
    if (self->acabada_) return;
    self->motor_->quitar(*self);
  });
}

std::optional<Error> EstadoTransferencia::preparar() {
  easy_ = motor_->tomar_easy();
  if (!easy_) return error_de_curl(CURLE_FAILED_INIT);

  for (const auto& [n, v] : peticion_.cabeceras)
    if (!nombre_de_cabecera_valido(n) || !valor_de_cabecera_valido(v))
      return error_de_red(TipoError::CabeceraNoValida);

  seguir_ = peticion_.seguir_redirecciones.value_or(ajustes_.seguir_redirecciones);
  auto total = peticion_.tiempo_total.value_or(ajustes_.tiempo_total);
  auto conexion = peticion_.tiempo_conexion.value_or(ajustes_.tiempo_conexion);
  bool descomprimir = peticion_.descomprimir.value_or(ajustes_.descomprimir);
  const std::string& agente = peticion_.agente ? *peticion_.agente : ajustes_.agente;

  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  if (peticion_.url_analizada) {
    curl_easy_setopt(e, CURLOPT_CURLU, peticion_.url_analizada.get());
  } else if (curl_easy_setopt(e, CURLOPT_URL, peticion_.url.c_str()) != CURLE_OK) {
    return error_de_red(TipoError::UrlNoValida);
  }
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, seguir_ ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS,
                   peticion_.max_redirecciones.value_or(ajustes_.max_redirecciones));
  if (total.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  if (conexion.count() > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(conexion.count()));
  if (descomprimir || peticion_.decodificar_aparte)
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  if (peticion_.decodificar_aparte) curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  if (!agente.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, agente.c_str());
  if (ajustes_.tamano_bufer > 0)
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(ajustes_.tamano_bufer));

  const std::string& m = peticion_.metodo;
  if (m == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (m == "POST" || m == "PUT" || m == "PATCH") {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(peticion_.cuerpo.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, peticion_.cuerpo.data());
    if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
  } else if (m != "GET") {
    // A method is a token, as a header name is.
    if (!nombre_de_cabecera_valido(m)) return error_de_red(TipoError::Interna);
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  // libcurl would add "Expect: 100-continue" to larger bodies and wait up to a second,
  // and a form content type to every POST: the caller decides the content type.
  if (m == "POST" || m == "PUT" || m == "PATCH") {
    lista_cabeceras_ = curl_slist_append(lista_cabeceras_, "Expect:");
    if (!buscar_cabecera(peticion_.cabeceras, "Content-Type"))
      lista_cabeceras_ = curl_slist_append(lista_cabeceras_, "Content-Type:");
  }
  for (const auto& [n, v] : peticion_.cabeceras) {
    // "Name;" is libcurl's way to send a header with an empty value.
    std::string linea = v.empty() ? n + ";" : n + ": " + v;
    curl_slist* l = curl_slist_append(lista_cabeceras_, linea.c_str());
    if (!l) return error_de_curl(CURLE_OUT_OF_MEMORY);
    lista_cabeceras_ = l;
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, lista_cabeceras_);

  if (!motor_->proxy_del_entorno()) {
    // Same as what libcurl would find, without reading the environment per request.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
  }
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Motor::cb_abrir_socket);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, motor_.get());
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Motor::cb_cerrar_socket);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, motor_.get());

  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &EstadoTransferencia::cb_cabecera);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &EstadoTransferencia::cb_datos);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

#ifdef LUMO_PRUEBA
  ca_prueba_ = motor_->ca_de_prueba();
  if (!ca_prueba_.empty()) {
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &cb_contexto_tls);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, ca_prueba_.c_str());
  }
#endif
  return std::nullopt;
}

size_t EstadoTransferencia::cb_cabecera(char* d, size_t t, size_t n, void* yo) {
  return static_cast<EstadoTransferencia*>(yo)->recibir_linea(d, t * n);
}

size_t EstadoTransferencia::cb_datos(char* d, size_t t, size_t n, void* yo) {
  return static_cast<EstadoTransferencia*>(yo)->recibir_datos(d, t * n);
}

size_t EstadoTransferencia::recibir_linea(const char* datos, size_t n) {
  if (cancelada_.load(std::memory_order_relaxed)) return 0;
  if (cabecera_entregada_) {
    // Trailers of a chunked body. libcurl keeps every header line it passes on (for
    // curl_easy_header) until the transfer ends: endless trailers would fill memory.
    // They count against the same bound as a head.
    bytes_remolque_ += n;
    if (bytes_remolque_ > kMaxCabeceraRespuesta) {
      cabecera_excesiva_ = true;
      return 0;
    }
    return n;
  }
  std::string_view linea(datos, n);
  // Only the first line of a head is a status line, as libcurl reads it: an "HTTP/"
  // line among the fields is one more field, and must not make us forget the fields
  // libcurl frames the body by (nor reset the bound below).
  bool linea_de_estado = inicio_de_cabecera_ && linea.substr(0, 5) == "HTTP/";
  if (linea_de_estado) bytes_cabecera_ = 0;
  bytes_cabecera_ += n;
  if (bytes_cabecera_ > kMaxCabeceraRespuesta) {
    // Every field is kept until the head ends: a head without end must not fill memory.
    cabecera_excesiva_ = true;
    return 0;
  }
  if (linea_de_estado) {
    inicio_de_cabecera_ = false;
    // A new answer starts (after a redirect or a 1xx): forget the previous head.
    cabecera_ = Cabecera{};
    cabecera_.cabeceras.reserve(16);
    auto sp = linea.find(' ');
    if (sp != std::string_view::npos) {
      auto resto = linea.substr(sp + 1);
      int codigo = 0;
      size_t i = 0;
      for (; i < resto.size() && i < 3 && resto[i] >= '0' && resto[i] <= '9'; ++i)
        codigo = codigo * 10 + (resto[i] - '0');
      cabecera_.estado = i == 3 ? codigo : 0;
      if (resto.size() > 4) cabecera_.razon = std::string(recortar(resto.substr(4)));
    }
    return n;
  }
  std::string_view limpia = recortar(linea);
  if (limpia.empty()) {
    // End of one head.
    inicio_de_cabecera_ = true;
    if (cabecera_.estado < 200) return n;  // informational (100 Continue...)
    bool redireccion = cabecera_.estado >= 300 && cabecera_.estado < 400 &&
                       buscar_cabecera(cabecera_.cabeceras, "Location") != nullptr;
    if (seguir_ && redireccion) return n;  // libcurl follows it
    entregar_cabecera();
    return terminar_pedido_ || cancelada_.load() ? 0 : n;
  }
  inicio_de_cabecera_ = false;
  if ((linea[0] == ' ' || linea[0] == '\t') && !cabecera_.cabeceras.empty()) {
    auto& v = cabecera_.cabeceras.back().second;  // obsolete line folding
    v += ' ';
    v += limpia;
    return n;
  }
  auto dos_puntos = linea.find(':');
  if (dos_puntos == std::string_view::npos) return n;
  // The name as sent: libcurl knows a field only by its name followed by the colon, so
  // "Content-Length : 5" is not a length (nor a Location) for it, nor for us.
  cabecera_.cabeceras.emplace_back(std::string(linea.substr(0, dos_puntos)),
                                   std::string(recortar(linea.substr(dos_puntos + 1))));
  return n;
}

void EstadoTransferencia::entregar_cabecera() {
  if (cabecera_entregada_) return;
  cabecera_entregada_ = true;
  char* efectiva = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &efectiva) == CURLE_OK && efectiva)
    cabecera_.url_final = efectiva;
  // The length libcurl itself will read the body by, known once the head has ended
  // (-1 for a chunked body, one read until the close, or a length it could not read).
  curl_off_t longitud = -1;
  if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &longitud) == CURLE_OK &&
      longitud >= 0)
    cabecera_.longitud = static_cast<std::int64_t>(longitud);
  if (!receptor_.al_recibir_cabecera) return;
  switch (receptor_.al_recibir_cabecera(cabecera_)) {
    case Flujo::Seguir: break;
    case Flujo::Pausar: pausa_pendiente_ = true; break;
    case Flujo::Terminar: terminar_pedido_ = true; break;
  }
}

size_t EstadoTransferencia::recibir_datos(const char* datos, size_t n) {
  if (cancelada_.load(std::memory_order_relaxed) || terminar_pedido_) return 0;
  if (!cabecera_entregada_) {
    entregar_cabecera();
    if (terminar_pedido_) return 0;
  }
  if (pausa_pendiente_) {
    // libcurl keeps this chunk and hands it over again after CURLPAUSE_CONT.
    pausa_pendiente_ = false;
    pausada_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (n == 0) return 0;
  Flujo flujo;
  if (receptor_.al_recibir_vista)
    flujo = receptor_.al_recibir_vista(std::string_view(datos, n));
  else if (receptor_.al_recibir_datos)
    flujo = receptor_.al_recibir_datos(std::string(datos, n));
  else
    return n;
  switch (flujo) {
    case Flujo::Seguir: break;
    case Flujo::Pausar: pausa_pendiente_ = true; break;
    case Flujo::Terminar: terminar_pedido_ = true; return 0;
  }
  return n;
}

void EstadoTransferencia::terminar(CURLcode codigo) {
  acabada_ = true;
  if (cancelada_.load()) return;
  std::optional<Error> error;
  if (terminar_pedido_) {
    // Asked for by a callback: not a failure.
  } else if (cabecera_excesiva_) {
    error = error_de_red(TipoError::RespuestaNoValida);
    error->codigo_curl = codigo;
  } else if (codigo == CURLE_OUT_OF_MEMORY && !cabecera_entregada_) {
    // libcurl refuses one header line longer than its own limit (100 KB) this way,
    // before the line reaches recibir_linea: a server's fault, not the machine's.
    error = error_de_red(TipoError::RespuestaNoValida);
    error->codigo_curl = codigo;
  } else if (codigo != CURLE_OK) {
    error = error_de_curl(codigo);
    if (codigo == CURLE_UNSUPPORTED_PROTOCOL && url_efectiva_es_http()) {
      // libcurl also says "unsupported protocol" for an HTTP/0.9 answer (no status
      // line) from an http or https address.
      error = error_de_curl(CURLE_WEIRD_SERVER_REPLY);
      error->codigo_curl = codigo;
    }
  } else if (!cabecera_entregada_) {
    entregar_cabecera();  // an answer without body data
  }
  auto fin = std::move(receptor_.al_terminar);
  bool con_cabecera = cabecera_entregada_;
  receptor_ = {};
  if (fin) fin(std::move(error), con_cabecera);
}

bool EstadoTransferencia::url_efectiva_es_http() const {
  char* u = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &u) != CURLE_OK || !u) return false;
  std::string esquema;
  for (const char* p = u; *p && *p != ':'; ++p)
    esquema += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return esquema == "http" || esquema == "https";
}

void EstadoTransferencia::soltar() {
  acabada_ = true;
  receptor_ = {};
}

// ---------------------------------------------------------------- motor

std::shared_ptr<Motor> Motor::compartido() {
  // Never destroyed: the network thread lives until the process ends, as the
  // host-wide clients do; no static destructor races with a running transfer.
  static auto* motor = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("libcurl no se ha podido iniciar");
    return new std::shared_ptr<Motor>(std::make_shared<Motor>());
  }();
  return *motor;
}

struct Motor::Toma {
  Toma(boost::asio::io_context& io, curl_socket_t s) : fd(s), descriptor(io, s) {}
  curl_socket_t fd;
  boost::asio::posix::stream_descriptor descriptor;  // borrowed: libcurl owns the socket
  int quiere = 0;                                     // CURL_POLL_IN / CURL_POLL_OUT bits
  bool leyendo = false;
  bool escribiendo = false;
  bool viva = true;
};

Motor::Motor() {
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("no se ha podido preparar el hilo de red");
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Motor::cb_socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Motor::cb_temporizador);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
#ifdef LUMO_PRUEBA
  if (const char* ca = std::getenv("LUMO_PRUEBA_CA")) ca_prueba_ = ca;
#endif
  // The variables libcurl reads to choose a proxy (it ignores an upper-case
  // HTTP_PROXY). The environment does not change while we run.
  for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    if (const char* valor = std::getenv(v); valor && *valor) proxy_del_entorno_ = true;
  hilo_ = std::thread([this] { io_.run(); });
  id_hilo_ = hilo_.get_id();
}

Motor::~Motor() {
  // Only reached if compartido() is ever changed to release the motor.
  hilo_.detach();
}

void Motor::ordenar(std::function<void()> orden) { boost::asio::post(io_, std::move(orden)); }

CURL* Motor::tomar_easy() {
  if (libres_.empty()) return curl_easy_init();
  CURL* e = libres_.back();
  libres_.pop_back();
  return e;
}

void Motor::devolver_easy(EstadoTransferencia& t) {
  if (!t.easy_) return;
  // The handle is out of the multi handle. A reset handle is as good as a new one and
  // keeps its allocations; a few are kept for the next requests.
  if (libres_.size() < kEasyLibres) {
    curl_easy_reset(t.easy_);
    libres_.push_back(t.easy_);
  } else {
    curl_easy_cleanup(t.easy_);
  }
  t.easy_ = nullptr;
}

void Motor::lanzar(std::shared_ptr<EstadoTransferencia> t) {
  // Inside a round, adding a handle could re-enter libcurl from one of its callbacks.
  if (en_hilo_de_red() && !en_ronda_) return empezar(std::move(t));
  ordenar([self = shared_from_this(), t = std::move(t)] { self->empezar(t); });
}

void Motor::tras_la_ronda(std::function<void()> f) {
  if (en_hilo_de_red() && en_ronda_) return tras_ronda_.push_back(std::move(f));
  ordenar(std::move(f));
}

std::string Motor::ca_de_prueba() const {
  std::lock_guard l(mutex_);
  return ca_prueba_;
}

void Motor::fijar_ca_de_prueba(std::string ruta) {
  std::lock_guard l(mutex_);
  ca_prueba_ = std::move(ruta);
}

void Motor::empezar(std::shared_ptr<EstadoTransferencia> t) {
  if (t->cancelada_.load()) return;
  if (auto error = t->preparar()) {
    devolver_easy(*t);
    t->acabada_ = true;
    auto fin = std::move(t->receptor_.al_terminar);
    t->receptor_ = {};
    if (fin) fin(std::move(error), false);
    return;
  }
  en_empezar_ = true;
  cero_en_empezar_ = false;
  CURLMcode r = curl_multi_add_handle(multi_, t->easy_);
  en_empezar_ = false;
  if (r != CURLM_OK) {
    t->terminar(CURLE_FAILED_INIT);
    devolver_easy(*t);
    return;
  }
  activas_.emplace(t->easy_, std::move(t));
  // libcurl asks to be driven at once after an add: do it now rather than after a
  // trip through the context's queue, so the request leaves in this call.
  if (cero_en_empezar_) {
    cero_en_empezar_ = false;
    accion(CURL_SOCKET_TIMEOUT, 0);
  }
}

void Motor::quitar(EstadoTransferencia& t) {
  auto it = activas_.find(t.easy_);
  if (it == activas_.end()) return;
  auto guardar = std::move(it->second);  // keeps `t` alive until the end of this call
  activas_.erase(it);
  // Removing a handle in the middle of a body closes its connection.
  curl_multi_remove_handle(multi_, t.easy_);
  devolver_easy(t);
  t.soltar();
}

int Motor::cb_socket(CURL*, curl_socket_t s, int que, void* yo, void*) {
  auto* m = static_cast<Motor*>(yo);
  auto it = m->tomas_.find(s);
  if (que == CURL_POLL_REMOVE) {
    if (it == m->tomas_.end()) return 0;
    if (m->propias_.contains(s)) {
      // A connection going idle in libcurl's pool: keep watching it registered, with
      // no interest, until it is reused or closed (cb_cerrar_socket).
      it->second->quiere = 0;
      return 0;
    }
    // Called before libcurl closes the socket: give it back untouched.
    m->soltar_toma(it);
    return 0;
  }
  if (it == m->tomas_.end()) it = m->tomas_.emplace(s, std::make_shared<Toma>(m->io_, s)).first;
  it->second->quiere = que;
  m->armar(it->second);
  return 0;
}

void Motor::armar(const std::shared_ptr<Toma>& t) {
  // async_wait re-arms the descriptor in epoll, so readiness that is already there is
  // reported again (libcurl may leave bytes in the socket after one round).
  using boost::asio::posix::descriptor_base;
  if ((t->quiere & CURL_POLL_IN) && !t->leyendo) {
    t->leyendo = true;
    t->descriptor.async_wait(descriptor_base::wait_read, [this, t](boost::system::error_code ec) {
      t->leyendo = false;
      if (ec || !t->viva || !(t->quiere & CURL_POLL_IN)) return;
      accion(t->fd, CURL_CSELECT_IN);
      if (t->viva) armar(t);
    });
  }
  if ((t->quiere & CURL_POLL_OUT) && !t->escribiendo) {
    t->escribiendo = true;
    t->descriptor.async_wait(descriptor_base::wait_write, [this, t](boost::system::error_code ec) {
      t->escribiendo = false;
      if (ec || !t->viva || !(t->quiere & CURL_POLL_OUT)) return;
      accion(t->fd, CURL_CSELECT_OUT);
      if (t->viva) armar(t);
    });
  }
}

void Motor::soltar_toma(std::unordered_map<curl_socket_t, std::shared_ptr<Toma>>::iterator it) {
  it->second->viva = false;
  it->second->descriptor.release();
  tomas_.erase(it);
}

curl_socket_t Motor::cb_abrir_socket(void* yo, curlsocktype proposito, curl_sockaddr* dir) {
  if (proposito != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
  auto* m = static_cast<Motor*>(yo);
  int fd = ::socket(dir->family, dir->socktype | SOCK_CLOEXEC, dir->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  // A watch left behind under this number belongs to a socket that no longer exists.
  if (auto it = m->tomas_.find(fd); it != m->tomas_.end()) m->soltar_toma(it);
  m->propias_.insert(fd);
  return fd;
}

int Motor::cb_cerrar_socket(void* yo, curl_socket_t s) {
  auto* m = static_cast<Motor*>(yo);
  if (auto it = m->tomas_.find(s); it != m->tomas_.end()) m->soltar_toma(it);
  m->propias_.erase(s);
  return ::close(s);
}

int Motor::cb_temporizador(CURLM*, long ms, void* yo) {
  // libcurl must not be re-entered from this callback: the action runs later, from a
  // posted handler (0 ms, the usual case) or from the timer. The timer is only moved
  // earlier, never later: a deadline pushed back is checked when the timer fires. Each
  // move costs a system call, and libcurl moves its deadline several times a request.
  auto* m = static_cast<Motor*>(yo);
  if (ms < 0) {
    m->plazo_.reset();
    return 0;
  }
  if (ms == 0) {
    m->plazo_.reset();
    if (m->en_empezar_) {
      m->cero_en_empezar_ = true;  // empezar() acts once the add has returned
      return 0;
    }
    boost::asio::post(m->io_, [m] { m->accion(CURL_SOCKET_TIMEOUT, 0); });
    return 0;
  }
  auto plazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  m->plazo_ = plazo;
  if (m->temporizador_armado_ && m->temporizador_.expiry() <= plazo) return 0;
  m->temporizador_armado_ = true;
  m->temporizador_.expires_at(plazo);
  m->temporizador_.async_wait([m](boost::system::error_code ec) {
    if (ec) return;  // moved earlier: that wait is the one that counts
    m->temporizador_armado_ = false;
    m->al_temporizador();
  });
  return 0;
}

void Motor::al_temporizador() {
  if (!plazo_) return;
  auto ahora = std::chrono::steady_clock::now();
  if (*plazo_ > ahora) {
    temporizador_armado_ = true;
    temporizador_.expires_at(*plazo_);
    temporizador_.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      temporizador_armado_ = false;
      al_temporizador();
    });
    return;
  }
  plazo_.reset();
  accion(CURL_SOCKET_TIMEOUT, 0);
}

bool Motor::abrir_ronda() {
  bool exterior = !en_ronda_;
  en_ronda_ = true;
  return exterior;
}

void Motor::accion(curl_socket_t s, int banderas) {
  bool exterior = abrir_ronda();
  int en_curso = 0;
  curl_multi_socket_action(multi_, s, banderas, &en_curso);
  recoger_terminadas();
  cerrar_ronda(exterior);
}

void Motor::cerrar_ronda(bool exterior) {
  if (!exterior) return;
  // What the callbacks left for the end of the round (the proxy's sends to the page),
  // in order; they may queue more.
  for (size_t i = 0; i < tras_ronda_.size(); ++i) {
    auto f = std::move(tras_ronda_[i]);
    f();
  }
  tras_ronda_.clear();
  en_ronda_ = false;
}

void Motor::recoger_terminadas() {
  int quedan = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &quedan)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* e = msg->easy_handle;
    CURLcode codigo = msg->data.result;
    auto it = activas_.find(e);
    if (it == activas_.end()) continue;
    auto t = std::move(it->second);
    activas_.erase(it);
    curl_multi_remove_handle(multi_, e);
    // The callback may start new transfers; they are queued, not added here.
    t->terminar(codigo);
    devolver_easy(*t);
  }
}

}  // namespace lumo::red
