/*
 * Turns requests into transfers on the shared Motor and folds what comes back into a Resultado.
 * enviar() and descargar_a_archivo() are Receptors started through abrir(), one gathering the body
 * in memory and the other writing it to a file; enviar_y_esperar() wraps enviar() in a promise.
 * Both keep their state in a shared_ptr captured by three callbacks, with no lock because these
 * run on the network thread. Flujo::Terminar ends a transfer without an error, so a callback that
 * stops on a failure leaves a flag that al_terminar turns into one. The remaining functions map
 * libcurl codes and HTTP statuses to texts or forward to Motor.
 */
#include "red/cliente_http.h"

#include <cstdio>
#include <future>
#include <stdexcept>

#include "red/motor.h"

namespace lumo::red {

bool nombres_iguales(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    // Setting bit 0x20 lowers an ASCII capital: 'A' 0x41 becomes 'a' 0x61. The range test is
    // needed, since without it '[' (0x5B) would equal '{' (0x7B). No locale takes part.
    if (x >= 'A' && x <= 'Z') x |= 0x20;
    if (y >= 'A' && y <= 'Z') y |= 0x20;
    if (x != y) return false;
  }
  return true;
}

const std::string* buscar_cabecera(const Cabeceras& cabeceras, std::string_view nombre) {
  for (const auto& [n, v] : cabeceras)
    if (nombres_iguales(n, nombre)) return &v;
  return nullptr;
}

// Leaves codigo_curl at 0; error_de_curl() fills it in afterwards. The switch has no default
// label, so a compiler that warns about unhandled enumerators can point at a new TipoError, which
// until then gets the internal error text.
Error error_de_red(TipoError tipo, bool sin_respuesta) {
  auto e = [tipo](const char* d) { return Error{tipo, d, 0}; };
  switch (tipo) {
    case TipoError::ProtocoloNoAdmitido: return e("protocolo no admitido (solo http y https)");
    case TipoError::UrlNoValida: return e("la dirección no es una URL válida");
    case TipoError::NombreNoResuelto: return e("no se ha podido resolver el nombre del servidor");
    case TipoError::ConexionFallida: return e("conexión rechazada o servidor inalcanzable");
    case TipoError::TiempoAgotado: return e("se ha agotado el tiempo de espera");
    case TipoError::Tls: return e("fallo al establecer la conexión segura (TLS)");
    case TipoError::DemasiadasRedirecciones: return e("demasiadas redirecciones seguidas");
    case TipoError::CabeceraNoValida:
      return e("una cabecera de la petición no es válida en HTTP");
    case TipoError::ConexionCortada:
      return e(sin_respuesta ? "el servidor cerró la conexión sin responder"
                             : "la conexión se ha cortado");
    case TipoError::RespuestaNoValida: return e("la respuesta del servidor no es HTTP válido");
    case TipoError::CuerpoDemasiadoGrande:
      return e("la respuesta supera el tamaño máximo admitido");
    case TipoError::Interna: break;
  }
  return e("error interno del cliente HTTP");
}

// Several codes fold into one TipoError, so the original code travels along in codigo_curl to tell
// them apart. Call it only for failures: CURLE_OK has no case and would come out as
// TipoError::Interna.
Error error_de_curl(CURLcode c) {
  // curl_easy_strerror() gives fixed texts; CURLOPT_ERRORBUFFER is never used because
  // its messages name the host and the address.
  auto e = [c](TipoError t, bool sin_respuesta = false) {
    Error r = error_de_red(t, sin_respuesta);
    r.codigo_curl = static_cast<int>(c);
    return r;
  };
  switch (c) {
    case CURLE_UNSUPPORTED_PROTOCOL: return e(TipoError::ProtocoloNoAdmitido);
    case CURLE_URL_MALFORMAT: return e(TipoError::UrlNoValida);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return e(TipoError::NombreNoResuelto);
    case CURLE_COULDNT_CONNECT: return e(TipoError::ConexionFallida);
    case CURLE_OPERATION_TIMEDOUT: return e(TipoError::TiempoAgotado);
    // Certificate problems keep the kind Tls but carry their own text, so the user can tell them
    // from a failed handshake.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return Error{TipoError::Tls, "el certificado del servidor no es de confianza",
                   static_cast<int>(c)};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED: return e(TipoError::Tls);
    case CURLE_TOO_MANY_REDIRECTS: return e(TipoError::DemasiadasRedirecciones);
    case CURLE_GOT_NOTHING: return e(TipoError::ConexionCortada, true);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return e(TipoError::ConexionCortada);
    case CURLE_BAD_CONTENT_ENCODING:
      return Error{TipoError::RespuestaNoValida, "el contenido comprimido no es válido",
                   static_cast<int>(c)};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3: return e(TipoError::RespuestaNoValida);
    default:
      return Error{TipoError::Interna,
                   std::string("error del cliente HTTP: ") + curl_easy_strerror(c),
                   static_cast<int>(c)};
  }
}

ClienteHttp::ClienteHttp(Ajustes ajustes)
    : ajustes_(std::move(ajustes)), motor_(Motor::compartido()) {}

ClienteHttp::~ClienteHttp() = default;

std::shared_ptr<Transferencia> ClienteHttp::abrir(Peticion peticion, Receptor receptor) const {
  auto t = std::make_shared<EstadoTransferencia>(motor_, std::move(peticion), ajustes_,
                                                 std::move(receptor));
  // Callbacks may already run inside lanzar(), so a receiver can't count on the caller having
  // stored the returned handle.
  motor_->lanzar(t);
  return t;
}

void ClienteHttp::enviar(Peticion peticion, std::function<void(Resultado)> al_terminar) const {
  struct Acumulado {
    Resultado r;
    bool solo_si_exito;
    std::size_t max;
    bool demasiado = false;
  };
  auto a = std::make_shared<Acumulado>();
  // Both limits are copied now because `peticion` is moved away at the end, and the callbacks can
  // outlive this call.
  a->solo_si_exito = peticion.cuerpo_solo_si_exito;
  a->max = peticion.max_cuerpo;
  Receptor rec;
  rec.al_recibir_cabecera = [a](const Cabecera& c) {
    // Assigns only the Cabecera part of the Respuesta; `cuerpo` is left alone.
    static_cast<Cabecera&>(a->r.respuesta) = c;
    bool exito = c.estado >= 200 && c.estado <= 299;
    // A refused status is not an error: a 404 with solo_si_exito gives ok() true, the head and an
    // empty body, so callers must look at `estado` too.
    return a->solo_si_exito && !exito ? Flujo::Terminar : Flujo::Seguir;
  };
  rec.al_recibir_vista = [a](std::string_view d) {
    // The body held never exceeds max, so the subtraction can't wrap, while adding the sizes
    // could. With max 10 and 8 bytes held, a chunk of 2 fits and one of 3 ends the exchange. A max
    // of 0 skips the test.
    if (a->max && d.size() > a->max - a->r.respuesta.cuerpo.size()) {
      a->demasiado = true;
      // Drops what was gathered, so the failed result carries no truncated body.
      a->r.respuesta.cuerpo = {};
      return Flujo::Terminar;
    }
    a->r.respuesta.cuerpo += d;
    return Flujo::Seguir;
  };
  rec.al_terminar = [a, fin = std::move(al_terminar)](std::optional<Error> e, bool cabecera) {
    if (a->demasiado) e = error_de_red(TipoError::CuerpoDemasiadoGrande);
    a->r.error = std::move(e);
    a->r.cabecera_recibida = cabecera;
    if (fin) fin(std::move(a->r));
  };
  abrir(std::move(peticion), std::move(rec));
}

Resultado ClienteHttp::enviar_y_esperar(Peticion peticion) const {
  // Waiting here on the network thread would block the very thread that has to fulfil the promise.
  if (motor_->en_hilo_de_red())
    throw std::logic_error("enviar_y_esperar no puede usarse en el hilo de red");
  std::promise<Resultado> promesa;
  auto futuro = promesa.get_future();
  // Capturing `promesa` by reference relies on get() holding this frame until the result is
  // delivered. With no time limit set, nothing here bounds that wait.
  enviar(std::move(peticion), [&promesa](Resultado r) { promesa.set_value(std::move(r)); });
  return futuro.get();
}

void descargar_a_archivo(const ClienteHttp& cliente, Peticion peticion, std::string ruta,
                         std::function<void(long long, long long)> progreso,
                         std::function<void(Resultado)> al_terminar) {
  struct Estado {
    Resultado r;
    std::FILE* f = nullptr;
    long long recibidos = 0;
    long long total = -1;
    long long max = 0;
    bool fallo_escritura = false;
    bool demasiado = false;
    // Covers a cancelled transfer, where al_terminar never runs and the file would otherwise stay
    // open.
    ~Estado() {
      if (f) std::fclose(f);
    }
  };
  auto e = std::make_shared<Estado>();
  e->max = static_cast<long long>(peticion.max_cuerpo);
  Receptor rec;
  rec.al_recibir_cabecera = [e, ruta, solo = peticion.cuerpo_solo_si_exito](const Cabecera& c) {
    static_cast<Cabecera&>(e->r.respuesta) = c;
    bool exito = c.estado >= 200 && c.estado <= 299;
    if (solo && !exito) return Flujo::Terminar;
    if (const auto* l = buscar_cabecera(c.cabeceras, "Content-Length")) {
      try {
        // stoll throws on text that is not a number or is out of range; the total then stays -1.
        // It only feeds `progreso`: neither the size limit nor the end of the download depends on
        // it.
        e->total = std::stoll(*l);
      } catch (...) {
      }
    }
    // Opened only once the status is accepted, because "wb" empties an existing file: a refused
    // answer leaves the old one untouched.
    e->f = std::fopen(ruta.c_str(), "wb");
    if (!e->f) {
      e->fallo_escritura = true;
      return Flujo::Terminar;
    }
    return Flujo::Seguir;
  };
  rec.al_recibir_vista = [e, progreso](std::string_view d) {
    // A chunk that would pass the limit is not written at all. With max 1000 and 900 received, a
    // chunk of 200 exceeds the 100 left, and the file keeps its 900 bytes.
    if (e->max && static_cast<long long>(d.size()) > e->max - e->recibidos) {
      e->demasiado = true;
      return Flujo::Terminar;
    }
    // `f` is not null here, since a failed fopen has already ended the transfer at the head. A
    // short count means the write failed, for instance on a full disk.
    if (std::fwrite(d.data(), 1, d.size(), e->f) != d.size()) {
      e->fallo_escritura = true;
      return Flujo::Terminar;
    }
    e->recibidos += static_cast<long long>(d.size());
    if (progreso) progreso(e->recibidos, e->total);
    return Flujo::Seguir;
  };
  rec.al_terminar = [e, fin = std::move(al_terminar)](std::optional<Error> err, bool cabecera) {
    // fclose flushes the last buffered bytes, so a write failure may show only now. It must run
    // before the error is settled, and `f` is cleared so that ~Estado() doesn't close it again.
    if (e->f && std::fclose(e->f) != 0) e->fallo_escritura = true;
    e->f = nullptr;
    // Order of precedence: the size limit replaces any other error, then a transfer error stands,
    // and a write failure is reported only when there is neither.
    if (e->demasiado) err = error_de_red(TipoError::CuerpoDemasiadoGrande);
    if (!err && e->fallo_escritura)
      err = Error{TipoError::Interna, "no se ha podido escribir el archivo de destino", 0};
    e->r.error = std::move(err);
    e->r.cabecera_recibida = cabecera;
    if (fin) fin(std::move(e->r));
  };
  cliente.abrir(std::move(peticion), std::move(rec));
}

void despues_de_la_ronda(std::function<void()> f) {
  Motor::compartido()->tras_la_ronda(std::move(f));
}

boost::asio::io_context& contexto_de_red() { return Motor::compartido()->contexto(); }

// Keeps the answer of abrir_ronda() for the destructor to hand back to cerrar_ronda(), so each
// Ronda must end on the network thread in the reverse order of opening, as scoped locals do.
Ronda::Ronda() : exterior_(Motor::compartido()->abrir_ronda()) {}

Ronda::~Ronda() { Motor::compartido()->cerrar_ronda(exterior_); }

bool proxy_del_entorno() { return Motor::compartido()->proxy_del_entorno(); }

// The views point at string literals and stay valid for the whole run. The result is never empty:
// a code without a case, such as 299, gets the placeholder. The server's own wording is in
// Cabecera::razon.
std::string_view frase_de_estado(int estado) {
  switch (estado) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

#ifdef LUMO_PRUEBA
void confiar_en_ca_de_prueba(std::string ruta_pem) {
  Motor::compartido()->fijar_ca_de_prueba(std::move(ruta_pem));
}
#endif

}  // namespace lumo::red
