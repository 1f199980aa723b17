#include "proxy/relevo.h"

#include <boost/asio/steady_timer.hpp>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "proxy/consulta.h"
#include "proxy/origen.h"
#include "red/url.h"

namespace lumo::proxy {

namespace {

// See ColaRelevo: it has no lock because every member runs on the network thread.
void en_el_hilo_de_red() {
#ifdef LUMO_PRUEBA
  if (!red::contexto_de_red().get_executor().running_in_this_thread()) std::abort();
#endif
}

}  // namespace

std::string ColaRelevo::enmarcar(std::string_view datos) const {
  if (!marco_trozos_) return std::string(datos);
  char tam[20];
  int n = std::snprintf(tam, sizeof tam, "%zx\r\n", datos.size());
  std::string r;
  r.reserve(static_cast<size_t>(n) + datos.size() + 2);
  r.append(tam, static_cast<size_t>(n));
  r.append(datos);
  r.append("\r\n");
  return r;
}

red::Flujo ColaRelevo::poner(std::string_view datos) {
  en_el_hilo_de_red();
  std::function<void()> despertar;
  red::Flujo flujo = red::Flujo::Seguir;
  bool sobra = false;
  {
    if (cerrada_ || error_) return red::Flujo::Terminar;
    ultimo_dato_ = Reloj::now();
    if (longitud_) {
      // Never more than the page was told: what would follow would be taken for the
      // answer to its next request on the same connection.
      std::uint64_t quedan = *longitud_ - puestos_;
      if (datos.size() > quedan) {
        datos = datos.substr(0, static_cast<std::size_t>(quedan));
        sobra = true;
      }
      puestos_ += datos.size();
    }
    if (datos.empty()) {
      // Nothing of it may go to the page.
    } else if (puede_enviar_directo()) {
      // A read is handed over in pieces (libcurl's are at most 16 KiB): gather the pieces of
      // this round and send them with one system call when the round is over.
      if (!primer_envio_hecho_) {
        // The head and the first bytes leave at once, straight from the read buffer:
        // the page's first byte does not wait for the end of the round (for a short
        // answer, the whole body).
        flujo = enviar_directo(datos, despertar);
      } else {
        trozos_.push_back(enmarcar(datos));
        bytes_ronda_ += datos.size();
        if (bytes_ronda_ >= kBytesPorEnvio) {
          // A round goes on reading while the socket has data: do not hold a long round
          // in memory, send it in 64 KiB pieces.
          bytes_ronda_ = 0;
          flujo = enviar_directo({}, despertar);
        } else if (!ronda_programada_) {
          ronda_programada_ = true;
          red::despues_de_la_ronda([self = shared_from_this()] { self->enviar_pendiente(); });
        }
      }
    } else {
      trozos_.push_back(enmarcar(datos));
      if (espera_) {
        espera_ = false;
        despertar = despertar_;
      }
    }
    if (flujo == red::Flujo::Seguir && trozos_.size() >= kMaxTrozos) {
      pausado_ = true;
      flujo = red::Flujo::Pausar;
    }
  }
  if (despertar) despertar();
  if (sobra) {
    // The page gets what was announced, then its connection closes.
    acabar(std::string(kErrorLongitud));
    return red::Flujo::Terminar;
  }
  return flujo;
}

red::Flujo ColaRelevo::enviar_directo(std::string_view datos, std::function<void()>& despertar) {
  // What is queued (the head, at the start) goes first, in the same system call.
  std::vector<std::string> previos(std::make_move_iterator(trozos_.begin()),
                                   std::make_move_iterator(trozos_.end()));
  trozos_.clear();
  char tam[20];
  std::vector<iovec> partes;
  partes.reserve(previos.size() + 3);
  for (auto& p : previos) partes.push_back({p.data(), p.size()});
  if (!datos.empty()) {
    if (marco_trozos_) {
      int n = std::snprintf(tam, sizeof tam, "%zx\r\n", datos.size());
      partes.push_back({tam, static_cast<size_t>(n)});
    }
    partes.push_back({const_cast<char*>(datos.data()), datos.size()});
    if (marco_trozos_) partes.push_back({const_cast<char*>("\r\n"), 2});
  }
  size_t total = 0;
  for (const auto& p : partes) total += p.iov_len;

  primer_envio_hecho_ = true;
  msghdr msg{};
  msg.msg_iov = partes.data();
  msg.msg_iovlen = partes.size();
  ssize_t r;
  do {
    r = ::sendmsg(socket_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  int fallo = r < 0 ? errno : 0;

  bool avisar = false;
  red::Flujo flujo = red::Flujo::Seguir;
  if (r < 0 && fallo != EAGAIN && fallo != EWOULDBLOCK) {
    // The page is gone: its side learns it from its own read or write.
    cerrada_ = true;
    avisar = true;
    flujo = red::Flujo::Terminar;
  } else {
    size_t hecho = r < 0 ? 0 : static_cast<size_t>(r);
    if (hecho < total) {
      // The socket is full: the rest waits in the queue for the page's side.
      std::string resto;
      resto.reserve(total - hecho);
      for (const auto& parte : partes) {
        const char* p = static_cast<const char*>(parte.iov_base);
        size_t len = parte.iov_len;
        if (hecho >= len) {
          hecho -= len;
          continue;
        }
        resto.append(p + hecho, len - hecho);
        hecho = 0;
      }
      trozos_.push_back(std::move(resto));
      avisar = true;
    }
  }
  if (avisar && espera_) {
    espera_ = false;
    despertar = despertar_;
  }
  // One round may hold many chunks (reads go on while the socket has data) and fill
  // the queue: once they are out, the producer must be let go again.
  if (pausado_ && trozos_.size() <= kMaxTrozos / 2 && flujo == red::Flujo::Seguir) {
    pausado_ = false;
    ultimo_dato_ = Reloj::now();
    if (transferencia_) {
      auto t = transferencia_;
      auto siguiente = std::move(despertar);
      despertar = [t, siguiente] {
        t->reanudar();
        if (siguiente) siguiente();
      };
    } else {
      reanudar_pendiente_ = true;
    }
  }
  return flujo;
}

void ColaRelevo::acabar(std::optional<std::string> error) {
  en_el_hilo_de_red();
  std::function<void()> despertar;
  {
    if (fin_ || error_) return;
    // A body shorter than the length the page was told: the page's connection must
    // close rather than wait for the missing bytes, or take the next answer's.
    if (!error && longitud_ && puestos_ < *longitud_) error = kErrorLongitud;
    if (error) {
      error_ = std::move(error);
    } else {
      fin_ = true;
      // The last chunk goes out with the rest of the body.
      if (marco_trozos_ && !cerrada_) trozos_.emplace_back("0\r\n\r\n");
    }
    // A send at the end of this round is still due: it takes what is queued, the end
    // included, and wakes the consumer afterwards (enviar_pendiente).
    bool envio_en_camino = ronda_programada_ && puede_enviar_directo();
    if (espera_ && !envio_en_camino) {
      espera_ = false;
      despertar = despertar_;
    }
  }
  if (despertar) despertar();
}

void ColaRelevo::empezar(std::string cabecera, int socket_pagina, bool trozos,
                         std::optional<std::uint64_t> longitud) {
  en_el_hilo_de_red();
  if (cerrada_) return;
  socket_ = socket_pagina;
  marco_trozos_ = trozos;
  longitud_ = longitud;
  trozos_.push_front(std::move(cabecera));
  espera_ = true;
  // The wait for the first body bytes starts with the head, not with the request.
  ultimo_dato_ = Reloj::now();
}

void ColaRelevo::programar_envio() {
  en_el_hilo_de_red();
  if (ronda_programada_) return;
  ronda_programada_ = true;
  red::despues_de_la_ronda([self = shared_from_this()] { self->enviar_pendiente(); });
}

void ColaRelevo::enviar_pendiente() {
  en_el_hilo_de_red();
  std::function<void()> despertar;
  {
    ronda_programada_ = false;
    bytes_ronda_ = 0;
    if (!puede_enviar_directo()) return;
    if (!trozos_.empty()) enviar_directo({}, despertar);
    // The body ended in this round: the consumer finishes the answer.
    if ((fin_ || error_) && espera_) {
      espera_ = false;
      despertar = despertar_;
    }
  }
  if (despertar) despertar();
}

ColaRelevo::Estado ColaRelevo::sacar(std::vector<std::string>& destino, std::size_t max,
                                      bool esperar) {
  en_el_hilo_de_red();
  std::shared_ptr<red::Transferencia> reanudar;
  Estado e;
  {
    if (cerrada_) {
      e = Estado::Error;
    } else if (!trozos_.empty()) {
      while (!trozos_.empty() && destino.size() < max) {
        destino.push_back(std::move(trozos_.front()));
        trozos_.pop_front();
      }
      // Resume at half full rather than at the first free slot: one pause/resume
      // round trip per 16 chunks instead of per chunk with a slow page.
      if (pausado_ && trozos_.size() <= kMaxTrozos / 2) {
        pausado_ = false;
        ultimo_dato_ = Reloj::now();  // the silence is measured again from here
        if (transferencia_)
          reanudar = transferencia_;
        else
          reanudar_pendiente_ = true;
      }
      e = Estado::Datos;
    } else if (error_) {
      e = Estado::Error;
    } else if (fin_) {
      e = Estado::Fin;
    } else {
      if (esperar) espera_ = true;
      e = Estado::Vacia;
    }
  }
  if (reanudar) reanudar->reanudar();
  return e;
}

void ColaRelevo::fijar_despertador(std::function<void()> despertar) {
  en_el_hilo_de_red();
  despertar_ = std::move(despertar);
}

void ColaRelevo::cerrar() {
  en_el_hilo_de_red();
  std::shared_ptr<red::Transferencia> t;
  {
    socket_ = -1;
    trozos_.clear();
    despertar_ = nullptr;
    if (cerrada_ && !transferencia_) return;
    cerrada_ = true;
    t = std::move(transferencia_);
  }
  if (t) t->cancelar();
}

std::optional<ColaRelevo::Reloj::duration> ColaRelevo::silencio() const {
  en_el_hilo_de_red();
  if (pausado_ || fin_ || error_ || cerrada_) return std::nullopt;
  return Reloj::now() - ultimo_dato_;
}

void ColaRelevo::cortar_por_silencio() {
  en_el_hilo_de_red();
  std::shared_ptr<red::Transferencia> t = transferencia_;
  acabar(std::string(kErrorSilencio));
  if (t) t->cancelar();
}

std::string ColaRelevo::error() const {
  en_el_hilo_de_red();
  return error_.value_or("");
}

void ColaRelevo::fijar_transferencia(std::shared_ptr<red::Transferencia> t) {
  en_el_hilo_de_red();
  bool cancelar, reanudar;
  {
    transferencia_ = t;
    cancelar = cerrada_;
    reanudar = reanudar_pendiente_;
    reanudar_pendiente_ = false;
  }
  if (cancelar) t->cancelar();
  else if (reanudar) t->reanudar();
}

// ------------------------------------------------------------------ fetching

namespace {

constexpr const char* kAgenteStream = "VLC/3.0.18 LibVLC/3.0.18";

struct Busqueda final : PeticionStream, std::enable_shared_from_this<Busqueda> {
  ClienteStream cliente;
  std::string texto;                 // the address as the page gave it, until parsed
  std::shared_ptr<Curl_URL> actual;  // parsed once, handed to the client as it is
  std::optional<std::string> rango;
  DestinoStream destino;
  int peticiones = 0;
  std::shared_ptr<ColaRelevo> cola_actual;  // of the request in flight
  boost::asio::steady_timer plazo;           // for the head of that request
  bool terminada = false;  // failed, timed out or cancelled: nothing more is reported
  bool sin_cabecera = false;  // the request in flight has not been answered yet

  Busqueda(ClienteStream c, std::string u, std::optional<std::string> r, DestinoStream d)
      : cliente(c),
        texto(std::move(u)),
        rango(std::move(r)),
        destino(std::move(d)),
        plazo(red::contexto_de_red()) {}

  void cancelar() override {
    terminada = true;
    plazo.cancel();
    // Also when the head has just been relayed: the queue must let go of the page's
    // socket before the page's side closes it.
    if (cola_actual) cola_actual->cerrar();
  }

  void fallar(std::string mensaje) {
    if (terminada) return;
    terminada = true;
    plazo.cancel();
    destino.al_fallar(std::move(mensaje));
  }

  void vigilar_cabecera(std::shared_ptr<ColaRelevo> cola) {
    plazo.expires_after(cliente.plazo_cabecera);
    plazo.async_wait([debil = weak_from_this(), cola](boost::system::error_code ec) {
      auto self = debil.lock();
      // A cancelled wait may still run when it expired just as the head came.
      if (ec || !self || self->terminada || !self->sin_cabecera || self->cola_actual != cola)
        return;
      cola->cerrar();  // the upstream request stops
      self->fallar("No se ha podido conectar con el stream: " +
                   red::error_de_red(red::TipoError::TiempoAgotado).descripcion);
    });
  }

  // The address through the general parser, once. False after reporting it invalid.
  bool analizar() {
    if (actual) return true;
    auto analizada = red::preparar_url(texto);
    if (!analizada.ok) {
      fallar("URL inválida: " + analizada.error);
      return false;
    }
    actual = std::move(analizada.url);
    return true;
  }

  void intentar() {
    if (terminada) return;
    if (peticiones == kMaxPeticiones) return fallar("Demasiadas redirecciones seguidas.");
    // The usual plain-http address goes to its server without the general parser.
    std::optional<red::DestinoHttp> directo;
    if (cliente.origen && !actual) directo = ClienteOrigen::admite(texto);
    if (!directo) {
      if (!analizar()) return;
      if (cliente.origen) directo = ClienteOrigen::admite(*actual);
    }
    ++peticiones;
    red::Peticion p{.url_analizada = actual,
                    .cabeceras = {{"Accept", "*/*"},
                                  {"Accept-Encoding", "identity"},
                                  {"Icy-MetaData", "1"}},
                    .agente = kAgenteStream};
    if (rango) p.cabeceras.emplace_back("Range", *rango);

    auto cola = std::make_shared<ColaRelevo>();
    cola->fijar_despertador(destino.despertar);
    cola_actual = cola;
    sin_cabecera = true;
    vigilar_cabecera(cola);
    auto redireccion = std::make_shared<std::optional<red::Cabecera>>();
    red::Receptor rec;
    rec.al_recibir_cabecera = [self = shared_from_this(), cola, redireccion](const red::Cabecera& c) {
      if (self->terminada) return red::Flujo::Terminar;
      self->sin_cabecera = false;
      self->plazo.cancel();
      if (c.estado >= 300 && c.estado <= 399) {
        *redireccion = c;  // its body is discarded: the transfer stops here
        return red::Flujo::Terminar;
      }
      // The address of this request in the parser's normalised form (libcurl's
      // effective URL follows no redirection here).
      auto plan = planear_respuesta(c, c.url_final, self->destino.pagina);
      cola->empezar(std::move(plan.cabecera), self->destino.pagina.socket,
                    plan.marco == Marco::Trozos, plan.longitud);
      // The head leaves with the body bytes of this same read, or alone right after it.
      cola->programar_envio();
      bool sin_cuerpo = plan.sin_cuerpo;
      // The page's side hears of it after that send, at the end of the round.
      red::despues_de_la_ronda([self, plan = std::move(plan), cola]() mutable {
        if (self->terminada) return;  // the page left meanwhile; the queue is closed
        self->destino.al_responder(std::move(plan), std::move(cola));
      });
      return sin_cuerpo ? red::Flujo::Terminar : red::Flujo::Seguir;
    };
    rec.al_recibir_vista = [cola](std::string_view d) { return cola->poner(d); };
    rec.al_terminar = [self = shared_from_this(), cola, redireccion](
                          std::optional<red::Error> error, bool cabecera) {
      if (self->terminada) return;
      self->sin_cabecera = false;
      self->plazo.cancel();
      if (*redireccion) return self->redirigir(**redireccion);
      if (!cabecera)
        return self->fallar("No se ha podido conectar con el stream: " +
                            (error ? error->descripcion : std::string()));
      cola->acabar(error ? std::optional<std::string>(error->descripcion) : std::nullopt);
    };
    if (directo) {
      p.cabeceras.insert(p.cabeceras.begin(), {"User-Agent", kAgenteStream});
      cola->fijar_transferencia(cliente.origen->abrir(std::move(*directo), p.cabeceras,
                                                      std::move(rec),
                                                      ajustes_cliente_stream().tiempo_conexion));
    } else {
      cola->fijar_transferencia(cliente.cliente.abrir(std::move(p), std::move(rec)));
    }
  }

  void redirigir(const red::Cabecera& c) {
    const std::string* location = red::buscar_cabecera(c.cabeceras, "Location");
    if (!location || !es_imprimible(*location))
      return fallar("El servidor redirigió sin indicar a dónde (sin cabecera Location).");
    if (!analizar()) return;
    auto siguiente = red::resolver_url(actual, *location);
    if (!siguiente.ok) return fallar("Redirección a una URL inválida: " + siguiente.error);
    actual = std::move(siguiente.url);
    intentar();
  }
};

}  // namespace

PlanRespuesta planear_respuesta(const red::Cabecera& c, std::string_view url_final,
                                const PaginaStream& pagina) {
  PlanRespuesta plan;
  plan.keep_alive = pagina.keep_alive;
  int estado = c.estado >= 100 && c.estado <= 999 ? c.estado : 502;
  plan.sin_cuerpo = pagina.cabeza || estado == 204 || estado == 304 || estado < 200;

  std::string_view razon = red::frase_de_estado(estado);
  if (!c.razon.empty() && es_imprimible(c.razon)) razon = c.razon;
  std::string& h = plan.cabecera;
  // One allocation for the usual head: fixed lines, the address and a few short values.
  h.reserve(320 + url_final.size() + razon.size());
  h = pagina.version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  char cifras[4];
  cifras[0] = static_cast<char>('0' + estado / 100);
  cifras[1] = static_cast<char>('0' + estado / 10 % 10);
  cifras[2] = static_cast<char>('0' + estado % 10);
  cifras[3] = ' ';
  h.append(cifras, 4);
  h += razon;
  h += "\r\n"
       "Access-Control-Allow-Origin: *\r\n"
       "Access-Control-Allow-Private-Network: true\r\n"
       "Access-Control-Expose-Headers: ";
  h += kCabecerasExpuestas;
  h += "\r\n";
  if (!url_final.empty() && es_imprimible(url_final)) {
    h += "X-Url-Final: ";
    h += url_final;
    h += "\r\n";
  }
  for (const char* nombre : {"Content-Type", "Content-Range", "Accept-Ranges"}) {
    const std::string* v = red::buscar_cabecera(c.cabeceras, nombre);
    if (!v || !es_imprimible(*v)) continue;
    h += nombre;
    h += ": ";
    h += *v;
    h += "\r\n";
  }
  // The page's connection is framed by this length: it must be the one the body is
  // read by upstream (never a header's text, which the reader may not frame by), or
  // the page waits for bytes that never come, or takes the upstream's extra bytes for
  // the answer to its next request. Otherwise the body goes in chunks.
  bool estado_sin_cuerpo = estado == 204 || estado == 304 || estado < 200;
  bool con_longitud = c.longitud >= 0 && !estado_sin_cuerpo;
  if (con_longitud) {
    h += "Content-Length: ";
    h += std::to_string(c.longitud);
    h += "\r\n";
    if (!plan.sin_cuerpo) plan.longitud = static_cast<std::uint64_t>(c.longitud);
  }
  if (plan.sin_cuerpo || con_longitud) {
    plan.marco = Marco::Longitud;
  } else if (pagina.version >= 11) {
    plan.marco = Marco::Trozos;
    h += "Transfer-Encoding: chunked\r\n";
  } else {
    plan.marco = Marco::HastaCierre;  // HTTP/1.0 without a length: the close ends it
    plan.keep_alive = false;
  }
  if (!plan.keep_alive)
    h += "Connection: close\r\n";
  else if (pagina.version == 10)
    h += "Connection: keep-alive\r\n";
  h += "\r\n";
  return plan;
}

std::shared_ptr<PeticionStream> pedir_stream(ClienteStream cliente, const std::string& url,
                                             std::optional<std::string> rango,
                                             DestinoStream destino) {
  auto b = std::make_shared<Busqueda>(cliente, url, std::move(rango), std::move(destino));
  b->intentar();
  return b;
}

red::Ajustes ajustes_cliente_stream() {
  using namespace std::chrono_literals;
  return red::Ajustes{.tiempo_total = 0s,
                      .tiempo_conexion = 10s,
                      .seguir_redirecciones = false,
                      .descomprimir = false,
                      // Most of the fixed memory of a stream. 64 KiB saves a few
                      // system calls per GiB but costs 32 KiB more per stream, which
                      // the 200-stream case cannot afford (herramientas/bench/proxy).
                      .tamano_bufer = 32 * 1024};
}

}  // namespace lumo::proxy
