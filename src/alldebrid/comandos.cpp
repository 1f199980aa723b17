/*
 * Registers the AllDebrid commands from a table whose rows pair a name and its arguments with a
 * request builder and a reply extractor. A command runs on the worker pool, builds its request and
 * sends it through one HTTP client shared by the whole set. The network callback only posts the
 * remaining work back to the pool, where the body is decoded, interpreted and answered. Adding a
 * command therefore means adding a row; the sending, size limits and error handling are common.
 */
#include "alldebrid/comandos.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <boost/asio/post.hpp>

#include "alldebrid/registro.h"
#include "alldebrid/respuesta.h"
#include "red/cliente_http.h"

namespace lumo::alldebrid {

namespace {

// Sent in the query of the two PIN requests, which carry no API key; the other requests identify
// themselves with the Authorization header.
constexpr const char* kAgente = "lumoplayer";
constexpr auto kTiempoTotal = std::chrono::seconds(20);
// AllDebrid answers with small JSON documents: the largest, the file tree of a magnet with
// thousands of files, is some hundreds of KB. 4 MiB leaves room for ten times that, and
// bounds both what is received and what its gzip may decode to (2 MB of gzip decoded into
// 2 GiB of blanks took the host to 8 GB).
constexpr std::size_t kMaxCuerpo = std::size_t{4} << 20;

// The module's HTTP client, built on first use. A failed build is reported to that
// call and tried again on the next one.
class Cliente {
 public:
  // The lock also covers construction, so simultaneous first calls end up with the same client.
  std::shared_ptr<red::ClienteHttp> obtener() {
    std::lock_guard bloqueo(mutex_);
    if (!cliente_) {
      try {
        cliente_ = std::make_shared<red::ClienteHttp>(red::Ajustes{.tiempo_total = kTiempoTotal});
      } catch (const std::exception&) {
        return nullptr;
      }
    }
    return cliente_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<red::ClienteHttp> cliente_;
};

// An error before the head arrived is told as a failed connection, one after it as an invalid
// reply. The HTTP status is not consulted: a reply with an error status still goes to the body
// reader, which can pass on AllDebrid's own message.
Resultado interpretar_intercambio(const red::Resultado& r, Extractor extraer) {
  if (r.error && !r.cabecera_recibida)
    return Resultado::error("No se ha podido conectar con AllDebrid: " + r.error->descripcion);
  if (r.error) return Resultado::error("Respuesta inválida de AllDebrid: " + r.error->descripcion);
  return interpretar_respuesta(r.respuesta.cuerpo, extraer);
}

// For rows that declare kApikey among their arguments; `at` throws if the member is missing.
red::Peticion con_clave(red::Peticion p, const Json& args) {
  p.cabeceras.emplace_back("Authorization", "Bearer " + args.at("apikey").get<std::string>());
  return p;
}

// The field name is encoded as well as the value: "magnets[]" is sent as "magnets%5B%5D".
red::Peticion formulario(std::string url, std::string_view campo, std::string_view valor) {
  return {.metodo = "POST",
          .url = std::move(url),
          .cabeceras = {{"Content-Type", "application/x-www-form-urlencoded"}},
          .cuerpo = codificar_formulario(campo) + "=" + codificar_formulario(valor)};
}

std::string texto(const Json& args, const char* clave) { return args.at(clave).get<std::string>(); }
std::string decimal(const Json& args) { return std::to_string(args.at("id").get<std::int64_t>()); }

struct Definicion {
  const char* nombre;
  std::vector<Argumento> argumentos;
  // A plain function pointer, so the lambdas in the table cannot capture; what they need must come
  // through `origen` and `args`.
  red::Peticion (*peticion)(const std::string& origen, const Json& args);
  Extractor extraer;
};

const Argumento kApikey{"apikey", TipoArgumento::Cadena};
const Argumento kId{"id", TipoArgumento::Entero};

// Each row must declare the arguments its builder reads, with the matching type, because the
// builders fetch them with `at` and a typed `get` that throw on a mismatch.
const Definicion kComandos[] = {
    {"alldebrid_pin_obtener", {},
     [](const std::string& o, const Json&) {
       return red::Peticion{.url = o + "/v4.1/pin/get?agent=" + kAgente};
     },
     extraer_pin},
    {"alldebrid_pin_comprobar",
     {{"pin", TipoArgumento::Cadena}, {"check", TipoArgumento::Cadena}},
     [](const std::string& o, const Json& a) {
       return red::Peticion{.url = o + "/v4/pin/check?agent=" + kAgente +
                                   "&pin=" + codificar_formulario(texto(a, "pin")) +
                                   "&check=" + codificar_formulario(texto(a, "check"))};
     },
     extraer_estado_pin},
    {"alldebrid_cuenta", {kApikey},
     [](const std::string& o, const Json& a) {
       return con_clave({.url = o + "/v4/user"}, a);
     },
     extraer_cuenta},
    {"alldebrid_subir_magnet", {kApikey, {"magnet", TipoArgumento::Cadena}},
     [](const std::string& o, const Json& a) {
       return con_clave(formulario(o + "/v4/magnet/upload", "magnets[]", texto(a, "magnet")), a);
     },
     extraer_magnet_subido},
    {"alldebrid_estado_magnet", {kApikey, kId},
     [](const std::string& o, const Json& a) {
       return con_clave(formulario(o + "/v4.1/magnet/status", "id", decimal(a)), a);
     },
     extraer_estado_magnet},
    {"alldebrid_archivos_magnet", {kApikey, kId},
     [](const std::string& o, const Json& a) {
       return con_clave(formulario(o + "/v4/magnet/files", "id[]", decimal(a)), a);
     },
     extraer_archivos_magnet},
    {"alldebrid_desbloquear_enlace", {kApikey, {"enlace", TipoArgumento::Cadena}},
     [](const std::string& o, const Json& a) {
       return con_clave(formulario(o + "/v4/link/unlock", "link", texto(a, "enlace")), a);
     },
     extraer_enlace},
    {"alldebrid_enlace_diferido", {kApikey, {"id", TipoArgumento::Cadena}},
     [](const std::string& o, const Json& a) {
       // The id is text here, unlike the integer id of a magnet, because extraer_enlace returns it
       // as text in `diferido`.
       return con_clave(formulario(o + "/v4/link/delayed", "id", texto(a, "id")), a);
     },
     extraer_enlace_diferido},
};

}  // namespace

// Works byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9". A space becomes '+', and a literal
// '+' becomes "%2B", which keeps the two apart.
std::string codificar_formulario(std::string_view texto) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string salida;
  salida.reserve(texto.size());
  // The unsigned type matters: as a negative char, a byte from 0x80 up would make `c >> 4` a
  // negative index into kHex.
  for (unsigned char c : texto) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      salida += static_cast<char>(c);
    } else if (c == ' ') {
      salida += '+';
    } else {
      salida += '%';
      salida += kHex[c >> 4];
      salida += kHex[c & 15];
    }
  }
  return salida;
}

void registrar_comandos(TablaComandos& tabla, EstadoHost& estado, std::string origen) {
  // Each handler holds a copy of this pointer, which keeps the client alive as long as a command
  // may use it.
  auto cliente = std::make_shared<Cliente>();
  // Host-wide state is read at call time: the runtime may be set after registration.
  EstadoHost* host = &estado;
  // The handlers keep a reference to `d`. That holds because kComandos has static storage;
  // iterating over copies would leave them dangling.
  for (const auto& d : kComandos) {
    tabla.registrar(Comando{
        .nombre = d.nombre,
        .argumentos = d.argumentos,
        .hilo = Hilo::Trabajo,
        .ejecutar =
            [cliente, host, origen, &d](const Json& args, Respondedor responder) {
              auto http = cliente->obtener();
              if (!http) {
                responder.error("no se ha podido construir el cliente HTTP de AllDebrid");
                return;
              }
              red::Peticion p = d.peticion(origen, args);
              p.max_cuerpo = kMaxCuerpo;
              // Decoded on the worker pool: decoding on the network thread stalled every
              // stream that was playing.
              p.decodificar_aparte = true;
              // What the callback needs is captured here, since it may run after this handler has
              // returned.
              http->enviar(std::move(p), [runtime = host->runtime, responder,
                                          extraer = d.extraer](red::Resultado r) {
                // Runs on the network thread: the reading is left to the worker pool.
                auto leer = [responder, extraer, r = std::move(r)]() mutable {
                  if (!r.error)
                    if (auto e = red::decodificar_cuerpo(r.respuesta, kMaxCuerpo)) {
                      r.error = std::move(e);
                      // A decoding failure happens after the head arrived; marking it so makes
                      // interpretar_intercambio report an invalid reply and not a failed
                      // connection.
                      r.cabecera_recibida = true;
                    }
                  responder(interpretar_intercambio(r, extraer));
                };
                // With no runtime set, the body is decoded and answered right here in the
                // callback's thread, so the page still gets its reply.
                if (runtime)
                  boost::asio::post(*runtime, std::move(leer));
                else
                  leer();
              });
            },
    });
  }
}

}  // namespace lumo::alldebrid

namespace lumo {

// The origin is copied into the handlers at registration, so `estado.origenes` must be filled in
// before this call; later changes have no effect on them.
void registrar_comandos_alldebrid(TablaComandos& tabla, EstadoHost& estado) {
  alldebrid::registrar_comandos(tabla, estado, estado.origenes.alldebrid);
}

}  // namespace lumo
