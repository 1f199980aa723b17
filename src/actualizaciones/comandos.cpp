#include "actualizaciones/comandos.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>

#include <boost/asio/post.hpp>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "actualizaciones/instalador.h"
#include "actualizaciones/manifiesto.h"
#include "actualizaciones/registro.h"
#include "actualizaciones/texto.h"
#include "ajustes_compilacion.h"
#include "lib/metadatos.h"
#include "red/cliente_http.h"

namespace lumo::actualizaciones {

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kArgumentosInstalador = {"/P", "/R", "/UPDATE"};

std::string estado_http(int estado) {
  return std::to_string(estado) + " " + std::string(red::frase_de_estado(estado));
}

bool es_error_http(int estado) { return estado >= 400 && estado <= 599; }

// The digest of the file at `ruta` (not followed if it is a link), or the system's
// error text.
struct ResumenArchivo {
  std::string hex, error;
};

ResumenArchivo resumir_archivo(const std::string& ruta) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {{}, std::strerror(errno)};
  crypto_hash_sha256_state estado;
  crypto_hash_sha256_init(&estado);
  std::vector<unsigned char> bufer(1 << 16);
  for (;;) {
    ssize_t n = ::read(fd, bufer.data(), bufer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return {{}, std::strerror(err)};
    }
    if (n == 0) break;
    crypto_hash_sha256_update(&estado, bufer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  unsigned char resumen[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&estado, resumen);
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, resumen, sizeof resumen);
  return {hex, {}};
}

class Actualizador : public std::enable_shared_from_this<Actualizador> {
 public:
  Actualizador(EstadoHost& host, Configuracion c) : host_(host), config_(std::move(c)) {}

  void comprobar(Respondedor responder) {
    obtener_manifiesto(responder, [this, responder](Manifiesto m) {
      auto* d = descarga_para_este_sistema(m);
      bool mas_nueva = d && leer_version(m.version) > leer_version(config_.version_programa);
      responder.exito({{"hayActualizacion", mas_nueva},
                       {"version", m.version},
                       {"versionActual", config_.version_programa},
                       {"notas", m.notas},
                       {"bytes", d ? d->bytes : 0}});
    });
  }

  void descargar(Respondedor responder) {
    obtener_manifiesto(responder, [this, yo = shared_from_this(), responder](Manifiesto m) {
      auto* d = descarga_para_este_sistema(m);
      if (!d) return responder.error("No hay descarga para este sistema.");
      auto nombre = nombre_instalador(m.version);
      if (!nombre) return responder.error("El manifiesto no es legible.");
      host_.cliente_relevo->enviar(
          {.url = d->url}, en_el_runtime([this, yo, responder, descarga = *d,
                                          nombre = *nombre](red::Resultado r) {
            guardar_descarga(r, descarga, nombre, responder);
          }));
    });
  }

  void instalar(const std::string& ruta, Respondedor responder) {
    auto esperado = registro_.resumen(ruta);
    if (!esperado)
      return responder.error(
          "Solo se puede lanzar el instalador que Lumo Player acaba de descargar y comprobar.");
    if (!host_.aplicacion)
      return responder.error(
          "No se ha podido lanzar el instalador: el programa no puede cerrarse.");
    auto actual = resumir_archivo(ruta);
    if (!actual.error.empty())
      return responder.error("No se ha podido lanzar el instalador: " + actual.error);
    if (actual.hex != *esperado)
      return responder.error("El instalador descargado ha cambiado desde que se comprobó.");
    auto error = lanzar_separado(ruta, kArgumentosInstalador);
    if (!error.empty()) return responder.error("No se ha podido lanzar el instalador: " + error);
    responder.exito(nullptr);
    host_.aplicacion->salir();
  }

 private:
  // Wraps a network callback so that its work runs on the worker pool, not on the
  // network thread.
  std::function<void(red::Resultado)> en_el_runtime(std::function<void(red::Resultado)> f) {
    return [runtime = host_.runtime, f = std::move(f)](red::Resultado r) {
      if (!runtime) return f(std::move(r));
      boost::asio::post(*runtime, [f, r = std::move(r)]() mutable { f(std::move(r)); });
    };
  }

  void obtener_manifiesto(Respondedor responder, std::function<void(Manifiesto)> seguir) {
    if (!host_.cliente_relevo)
      return responder.error("No se ha podido conectar: no hay cliente HTTP.");
    host_.cliente_relevo->enviar(
        {.url = config_.origen_web + "/descargas/manifiesto.txt"},
        en_el_runtime([this, yo = shared_from_this(), responder, seguir](red::Resultado r) {
          if (r.error && !r.cabecera_recibida)
            return responder.error("No se ha podido conectar: " + r.error->descripcion);
          if (es_error_http(r.respuesta.estado))
            return responder.error("El servidor ha respondido " + estado_http(r.respuesta.estado));
          if (r.error)
            return responder.error("No se ha podido leer la respuesta: " + r.error->descripcion);
          auto sobre = verificar_sobre(utf8_con_reemplazo(r.respuesta.cuerpo), config_.claves);
          if (!sobre.contenido) return responder.error(sobre.mensaje);
          auto manifiesto = leer_manifiesto(*sobre.contenido);
          if (!manifiesto) return responder.error("El manifiesto no es legible.");
          seguir(std::move(*manifiesto));
        }));
  }

  void guardar_descarga(const red::Resultado& r, const Descarga& d, const std::string& nombre,
                        const Respondedor& responder) {
    if (r.error && !r.cabecera_recibida)
      return responder.error("No se ha podido descargar: " + r.error->descripcion);
    if (es_error_http(r.respuesta.estado))
      return responder.error("El servidor ha respondido " + estado_http(r.respuesta.estado));
    if (r.error) return responder.error("Se ha cortado la descarga: " + r.error->descripcion);
    const std::string& cuerpo = r.respuesta.cuerpo;
    if (!coincide_resumen(cuerpo, d.sha256))
      return responder.error("El fichero descargado no coincide con el que anuncia el manifiesto.");

    std::string error;
    auto carpeta = carpeta_descargas(error);
    if (!carpeta) return responder.error("No hay dónde guardar la descarga: " + error);
    std::error_code ec;
    fs::create_directories(*carpeta, ec);
    if (ec) return responder.error("No se ha podido crear la carpeta: " + ec.message());
    auto ruta = (*carpeta / nombre).string();
    error = escribir_instalador(ruta, cuerpo);
    if (!error.empty()) return responder.error("No se ha podido guardar: " + error);
    registro_.anotar(ruta, sha256_hex(cuerpo));
    responder.exito(ruta);
  }

  EstadoHost& host_;
  Configuracion config_;
  RegistroInstaladores registro_;
};

}  // namespace

void registrar_comandos(TablaComandos& tabla, EstadoHost& estado, Configuracion configuracion) {
  auto a = std::make_shared<Actualizador>(estado, std::move(configuracion));
  tabla.registrar({.nombre = "actualizacion_comprobar",
                   .hilo = Hilo::Trabajo,
                   .ejecutar = [a](const Json&, Respondedor r) { a->comprobar(std::move(r)); }});
  tabla.registrar({.nombre = "actualizacion_descargar",
                   .hilo = Hilo::Trabajo,
                   .ejecutar = [a](const Json&, Respondedor r) { a->descargar(std::move(r)); }});
  tabla.registrar({.nombre = "actualizacion_instalar",
                   .argumentos = {{"ruta", TipoArgumento::Cadena}},
                   .hilo = Hilo::Principal,
                   .ejecutar =
                       [a](const Json& args, Respondedor r) {
                         a->instalar(args.at("ruta").get<std::string>(), std::move(r));
                       }});
}

}  // namespace lumo::actualizaciones

namespace lumo {

void registrar_comandos_actualizaciones(TablaComandos& tabla, EstadoHost& estado) {
  actualizaciones::registrar_comandos(
      tabla, estado, {ajustes::kWebOrigen, kVersion, actualizaciones::tabla_claves_incorporada()});
}

}  // namespace lumo
