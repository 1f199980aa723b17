#pragma once
// The host's outbound HTTP client. Every ClienteHttp of the process shares one network
// thread that drives libcurl's multi interface (one connection pool, HTTP/1.1
// keep-alive, TLS with certificate verification). Only http and https are spoken, also
// on redirects: any other scheme fails with TipoError::ProtocoloNoAdmitido.
//
// Threads: every callback given to this client (the end of `enviar`, the Receptor's
// members) runs ON THE NETWORK THREAD (an Asio io_context run by one thread). Keep callbacks short and never block in them:
// hand heavy work (decoding a large body, writing a file) to another executor. A
// blocked callback stalls every transfer of the process.
//
// Error descriptions are Spanish texts chosen from libcurl's error kinds; they never
// contain the request address, user name or password, so they may be shown to the user.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "red/url.h"

namespace lumo::red {

using Cabeceras = std::vector<std::pair<std::string, std::string>>;

// Header names compared as HTTP does: ASCII letters without regard to case.
bool nombres_iguales(std::string_view a, std::string_view b);

// First value of a header, compared case-insensitively; nullptr when absent.
const std::string* buscar_cabecera(const Cabeceras& cabeceras, std::string_view nombre);

enum class TipoError {
  UrlNoValida,              // the text is not an absolute URL
  ProtocoloNoAdmitido,      // a scheme other than http/https (also after a redirect)
  NombreNoResuelto,         // DNS failure
  ConexionFallida,          // refused, unreachable
  TiempoAgotado,            // connect or total time-out
  Tls,                      // handshake or certificate verification
  DemasiadasRedirecciones,  // more than the allowed redirects in a row
  CabeceraNoValida,         // a request header name or value not valid in HTTP
  ConexionCortada,          // the peer closed or reset the connection, or sent nothing
  RespuestaNoValida,        // malformed answer or content encoding
  CuerpoDemasiadoGrande,    // a body beyond Peticion::max_cuerpo
  Interna,                  // anything else (out of memory, libcurl misuse)
};

struct Error {
  TipoError tipo = TipoError::Interna;
  std::string descripcion;  // Spanish; never holds the address or credentials
  int codigo_curl = 0;      // libcurl's CURLcode (0 for our own checks), for diagnosis
};

// Client-wide defaults. A Peticion may override each of them.
struct Ajustes {
  std::chrono::milliseconds tiempo_total{0};     // whole exchange incl. body; 0 = none
  std::chrono::milliseconds tiempo_conexion{0};  // TCP + TLS set-up; 0 = libcurl's 300 s
  bool seguir_redirecciones = true;
  long max_redirecciones = 10;  // redirects followed in a row before failing
  bool descomprimir = true;     // advertise "gzip, deflate" and decode transparently
  std::string agente;           // default User-Agent; empty sends none
  std::size_t tamano_bufer = 0;  // receive buffer per transfer (bytes); 0 = 16 KiB
};

struct Peticion {
  std::string metodo = "GET";  // GET, HEAD, POST, PUT, PATCH, DELETE...
  std::string url;
  // Instead of `url`: an address already parsed (preparar_url), not parsed again.
  std::shared_ptr<Curl_URL> url_analizada;
  Cabeceras cabeceras;  // sent as given; one named like a default replaces it
  std::string cuerpo;   // sent for POST/PUT/PATCH (also when empty)
  std::optional<std::string> agente;
  std::optional<bool> seguir_redirecciones;
  std::optional<long> max_redirecciones;
  std::optional<std::chrono::milliseconds> tiempo_total;
  std::optional<std::chrono::milliseconds> tiempo_conexion;
  std::optional<bool> descomprimir;
  // When true, a final status outside 200-299 ends the exchange right after its head:
  // the body is not read and the result carries the head with an empty body.
  bool cuerpo_solo_si_exito = false;
  // Buffered exchanges (enviar) and downloads (descargar_a_archivo): the largest body
  // taken, in bytes as delivered; 0 = no limit. One byte more ends the exchange at once
  // with TipoError::CuerpoDemasiadoGrande (the head counts as received).
  std::size_t max_cuerpo = 0;
  // Advertise gzip and deflate like `descomprimir`, but deliver the body as it came:
  // the caller decodes it with decodificar_cuerpo() on a thread of its own, so that a
  // large body is not decoded on the network thread. Overrides `descomprimir`.
  bool decodificar_aparte = false;
};

// The largest answer head taken (status line and fields, interim heads apart), as
// libcurl's limit for one header line: a server that sends more fails the exchange with
// TipoError::RespuestaNoValida instead of filling the memory.
inline constexpr std::size_t kMaxCabeceraRespuesta = 100 * 1024;

// Head of the final answer (after the redirects the client followed).
struct Cabecera {
  int estado = 0;
  std::string razon;  // reason phrase as sent by the server (may be empty)
  Cabeceras cabeceras;
  std::string url_final;  // address that produced this answer
  // The length the body is read by, as the reader itself parsed it (libcurl's own, on
  // its path); -1 when the body is chunked, runs until the close, or its
  // "Content-Length" could not be read. A header's text is not a length: an answer
  // can carry one that its reader does not frame by.
  std::int64_t longitud = -1;
};

struct Respuesta : Cabecera {
  std::string cuerpo;  // decoded when compression was negotiated
};

struct Resultado {
  std::optional<Error> error;      // empty when the whole answer arrived
  bool cabecera_recibida = false;  // with an error: false = could not connect / no
                                   // answer; true = the head arrived, the body failed
  Respuesta respuesta;             // head members valid when cabecera_recibida

  bool ok() const { return !error; }
};

// What a streaming callback asks of its transfer.
enum class Flujo {
  Seguir,    // keep receiving
  Pausar,    // chunk taken; receive nothing more until Transferencia::reanudar()
  Terminar,  // stop now and end without error (the connection is not reused)
};

// Streaming consumer. Each member runs on the network thread (see the top of the file).
struct Receptor {
  // Final head, once, before any data. With redirects followed, intermediate heads
  // are not reported.
  std::function<Flujo(const Cabecera&)> al_recibir_cabecera;
  // Each chunk of the body as libcurl delivers it (decoded when compression is on).
  std::function<Flujo(std::string&& datos)> al_recibir_datos;
  // Alternative to al_recibir_datos without the copy: the view points into libcurl's
  // buffer and is valid only during the call. Used instead of it when set.
  std::function<Flujo(std::string_view datos)> al_recibir_vista;
  // Once at the end, unless the transfer was cancelled. `error` empty: the body
  // ended normally (or a callback asked to Terminar).
  std::function<void(std::optional<Error> error, bool cabecera_recibida)> al_terminar;
};

// Handle of one streaming transfer. Methods may be called from any thread.
class Transferencia {
 public:
  virtual ~Transferencia() = default;
  virtual void pausar() = 0;    // stop reading from the socket (backpressure)
  virtual void reanudar() = 0;  // undo pausar() or Flujo::Pausar; no-op otherwise
  // Stops the transfer and closes its connection promptly. No callback starts after
  // the network thread handles this; one already running may still finish.
  virtual void cancelar() = 0;
};

class Motor;  // the network thread (internal)

class ClienteHttp {
 public:
  // Throws std::runtime_error when libcurl or the network thread cannot start.
  explicit ClienteHttp(Ajustes ajustes = {});
  ~ClienteHttp();
  ClienteHttp(const ClienteHttp&) = delete;
  ClienteHttp& operator=(const ClienteHttp&) = delete;

  const Ajustes& ajustes() const { return ajustes_; }

  // Buffered exchange: the whole body is read into memory. `al_terminar` runs once,
  // on the network thread.
  void enviar(Peticion peticion, std::function<void(Resultado)> al_terminar) const;

  // Blocks the calling thread until the exchange ends. Never call it from a callback
  // of this client (throws std::logic_error on the network thread).
  Resultado enviar_y_esperar(Peticion peticion) const;

  // Streaming exchange with backpressure. The transfer keeps running if the handle is
  // dropped; call cancelar() to stop it. Called on the network thread outside a round
  // of libcurl callbacks, the request leaves within this call, and a failure that is
  // known at once (a refused connection) may reach the receiver before it returns.
  std::shared_ptr<Transferencia> abrir(Peticion peticion, Receptor receptor) const;

 private:
  Ajustes ajustes_;
  std::shared_ptr<Motor> motor_;
};

// The network thread's own context (one thread). Code that must live next to libcurl
// without a thread hop runs its I/O here (the streaming proxy does); whatever it runs
// must never block.
boost::asio::io_context& contexto_de_red();

// Code of our own that delivers to a Receptor on the network thread (not from a libcurl
// callback) holds a Ronda while it does: what the callbacks leave for the end of the
// round (despues_de_la_ronda) runs when the outermost Ronda ends, as after a round of
// libcurl callbacks. Network thread only.
class Ronda {
 public:
  Ronda();
  ~Ronda();
  Ronda(const Ronda&) = delete;
  Ronda& operator=(const Ronda&) = delete;

 private:
  bool exterior_;
};

// The description this client gives to a failure of kind `tipo`, for code of our own
// that talks HTTP on the network thread. For ConexionCortada, `sin_respuesta` tells
// "closed before answering" from "cut in the middle".
Error error_de_red(TipoError tipo, bool sin_respuesta = false);

// Whether the environment names a proxy (read once at start); libcurl then uses it.
bool proxy_del_entorno();

// Header names: an HTTP token. Field values: visible ASCII, obs-text, blank and tab;
// no CR, LF or NUL. Every request of the program is checked with these.
bool nombre_de_cabecera_valido(std::string_view nombre);
bool valor_de_cabecera_valido(std::string_view valor);

// From a callback on the network thread: runs `f` there once libcurl has delivered
// everything of the current read (the head and the body bytes that came with it),
// before the thread turns to other work. Otherwise: runs `f` on the network thread soon.
void despues_de_la_ronda(std::function<void()> f);

// Streams a body into a file as it arrives (e.g. an installer). `progreso` (optional)
// gets bytes received so far and the announced total (-1 when unknown). The result
// carries the head; its body stays empty. A failed download leaves the partial file.
// Runs the file writes on the network thread: use it for downloads, not for many
// parallel small files.
void descargar_a_archivo(const ClienteHttp& cliente, Peticion peticion, std::string ruta,
                         std::function<void(long long, long long)> progreso,
                         std::function<void(Resultado)> al_terminar);

// Decodes a body received with Peticion::decodificar_aparte according to the answer's
// "Content-Encoding" headers (gzip, x-gzip, deflate, identity; several in a row as
// libcurl allows), stopping with TipoError::CuerpoDemasiadoGrande as soon as the result
// would pass `max` bytes (0 = no limit). On success `respuesta.cuerpo` holds the decoded
// body. Unknown or damaged encodings fail as libcurl does (TipoError::RespuestaNoValida).
// Pure CPU work: call it off the network thread.
std::optional<Error> decodificar_cuerpo(Respuesta& respuesta, std::size_t max);

// Standard reason phrase of a status code ("Not Found" for 404), or
// "<unknown status code>" for a code without one.
std::string_view frase_de_estado(int estado);

#ifdef LUMO_PRUEBA
// Test builds only: also trust the certificates of this PEM file (the test CA), on top
// of the system's. The environment variable LUMO_PRUEBA_CA does the same at start.
void confiar_en_ca_de_prueba(std::string ruta_pem);
#endif

}  // namespace lumo::red
