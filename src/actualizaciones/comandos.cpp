/*
 * Registers three update commands, check, download and install, whose handlers share one object.
 * Checking and downloading both start from a manifest whose signature has been verified;
 * downloading then streams the installer to disk while hashing it, and records its path, digest
 * and size. Installing looks that record up, compares it with a sealed copy of the file, starts
 * the copy and asks the application to quit. A download must therefore succeed before an install,
 * within the same run. Failures reach the caller as a message through the Respondedor.
 */
#include "actualizaciones/comandos.h"

#include <functional>
#include <memory>
#include <system_error>

#include <sodium.h>

#include "actualizaciones/instalador.h"
#include "actualizaciones/manifiesto.h"
#include "actualizaciones/peticion_acotada.h"
#include "actualizaciones/registro.h"
#include "actualizaciones/texto.h"
#include "lib/metadatos.h"
#include "red/cliente_http.h"

namespace lumo::actualizaciones {

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kArgumentosInstalador = {"/P", "/R", "/UPDATE"};

// A manifest is a few hundred bytes; anything past this is not one, compressed or not.
constexpr std::size_t kMaximoManifiesto = 64 * 1024;
const char* kManifiestoGrande = "el manifiesto pasa de 64 KiB";

// The limit of each request when the shared client has none of its own.
constexpr std::chrono::milliseconds kPlazoPorOmision = std::chrono::seconds(20);

// Covers a body longer than announced and a digest that differs; a body cut short without a
// transfer error also ends here, through its digest.
const char* kNoCoincide = "El fichero descargado no coincide con el que anuncia el manifiesto.";

std::string estado_http(int estado) {
  return std::to_string(estado) + " " + std::string(red::frase_de_estado(estado));
}

// Other statuses, 304 for example, pass on purpose or not to the next checks: the body then has to
// satisfy the signature or the digest.
bool es_error_http(int estado) { return estado >= 400 && estado <= 599; }

// An installer arriving: written to its temporary file and hashed chunk by chunk, and
// stopped as soon as it passes the size the manifest announces. Only touched by the
// exchange's callbacks and then by its end, never at the same time.
struct InstaladorEnCamino {
  ArchivoParcial archivo;
  // Has to be initialised before the first recibir(); descargar_instalador() does it.
  crypto_hash_sha256_state resumen;
  std::uint64_t recibidos = 0, anunciados = 0;
  // Tells a stop decided here from a failure of the network, so that each gets its own message.
  bool demasiado = false;
  std::string error_escritura;

  // Takes one chunk; false asks for the exchange to stop. A chunk that is refused or fails to be
  // written changes neither the digest nor the count.
  bool recibir(std::string_view d) {
    // recibidos never exceeds anunciados, so the subtraction cannot wrap. With 1000 announced and
    // 900 received, a chunk of 150 is over the 100 left and is refused whole.
    if (d.size() > anunciados - recibidos) {
      demasiado = true;
      return false;
    }
    error_escritura = archivo.escribir(d);
    if (!error_escritura.empty()) return false;
    crypto_hash_sha256_update(&resumen, reinterpret_cast<const unsigned char*>(d.data()),
                              d.size());
    recibidos += d.size();
    return true;
  }

  // Finalises the hash state, so it is called once, after the last chunk. The buffer holds 64
  // digits and the closing null.
  std::string sha256_hex() {
    unsigned char r[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&resumen, r);
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, r, sizeof r);
    return hex;
  }
};

// Lives in a shared_ptr because callbacks keep it alive through shared_from_this(). It holds
// EstadoHost by reference, so the host state must outlive it.
class Actualizador : public std::enable_shared_from_this<Actualizador> {
 public:
  Actualizador(EstadoHost& host, Configuracion c) : host_(host), config_(std::move(c)) {}

  void comprobar(Respondedor responder) {
    // Capturing plain `this` is enough here: the end callback in obtener_manifiesto() holds both
    // this function and a shared_ptr to the object.
    obtener_manifiesto(responder, [this, responder](Manifiesto m) {
      auto* d = descarga_para_este_sistema(m);
      // An update needs both a download for this system and a newer version; without a download,
      // the version and notes are still reported, with bytes at 0.
      responder.exito({{"hayActualizacion", d && es_mas_nueva(m.version)},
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
      // A signed manifest of an older release, served again, must not lead to a downgrade.
      if (!es_mas_nueva(m.version))
        return responder.error("La versión publicada (" + m.version +
                               ") no es más reciente que la instalada (" +
                               config_.version_programa + ").");
      auto nombre = nombre_instalador(m.version);
      if (!nombre) return responder.error("El manifiesto no es legible.");
      descargar_instalador(*d, *nombre, responder);
    });
  }

  // The path is looked up as exact text, so another spelling of the same file is not found.
  // Callers pass back the string that descargar() returned.
  void instalar(const std::string& ruta, Respondedor responder) {
    auto anotado = registro_.buscar(ruta);
    if (!anotado)
      return responder.error(
          "Solo se puede lanzar el instalador que Lumo Player acaba de descargar y comprobar.");
    // Checked before anything starts, because the last step needs the application in order to
    // quit.
    if (!host_.aplicacion)
      return responder.error(
          "No se ha podido lanzar el instalador: el programa no puede cerrarse.");
    // What is checked is the sealed copy, and the copy is what starts: replacing the file
    // or writing into it from now on changes nothing.
    CopiaSellada copia(ruta, anotado->bytes);
    if (!copia.error().empty())
      return responder.error("No se ha podido lanzar el instalador: " + copia.error());
    // The recorded size is the copy's limit. For 1000 recorded bytes, a file of 1001 is reported
    // as too large, while one of 999 is copied and fails on its digest. A read error gives an
    // empty digest, which does not match either.
    if (copia.mayor_que_maximo() || copia.sha256_hex() != anotado->sha256_hex)
      return responder.error("El instalador descargado ha cambiado desde que se comprobó.");
    // The descriptor still belongs to `copia`, which stays alive until the end of this method,
    // past the launch.
    auto error = lanzar_separado({.programa = copia.descriptor(),
                                  .nombre = fs::path(ruta).filename().string(),
                                  .argumentos = kArgumentosInstalador,
                                  .carpeta = fs::path(ruta).parent_path(),
                                  .entorno = entorno_del_instalador()});
    if (!error.empty()) return responder.error("No se ha podido lanzar el instalador: " + error);
    // The reply goes out before quitting is requested. A failed launch returned earlier, leaving
    // the program open.
    responder.exito(nullptr);
    host_.aplicacion->salir();
  }

 private:
  // False when either version cannot be read, and when both are equal; so an unreadable version
  // offers no update and blocks the download.
  bool es_mas_nueva(const std::string& version) const {
    auto publicada = leer_version(version);
    auto instalada = leer_version(config_.version_programa);
    return publicada && instalada && *publicada > *instalada;
  }

  // A total time of zero or less counts as no limit and gives 20 seconds. Needs a client, which
  // obtener_manifiesto() has checked before any call.
  std::chrono::milliseconds plazo() const {
    auto t = host_.cliente_relevo->ajustes().tiempo_total;
    return t.count() > 0 ? t : kPlazoPorOmision;
  }

  // Ends in one of two ways: an error to `responder`, or a call to `seguir` with the verified
  // manifest. The null checks also cover descargar_instalador(), which is reached through
  // `seguir`.
  void obtener_manifiesto(Respondedor responder, std::function<void(Manifiesto)> seguir) {
    if (!host_.cliente_relevo || !host_.runtime)
      return responder.error("No se ha podido conectar: no hay cliente HTTP.");
    // The body callback fills these two and the end callback reads them, so both share ownership.
    auto cuerpo = std::make_shared<std::string>();
    auto grande = std::make_shared<bool>(false);
    obtener_acotado(
        *host_.cliente_relevo, *host_.runtime, config_.origen_web + "/descargas/manifiesto.txt",
        plazo(),
        {.al_recibir_cabecera = [](const red::Cabecera& c) { return !es_error_http(c.estado); },
         .al_recibir =
             [cuerpo, grande](std::string_view d) {
               // The text held never passes the limit, so the subtraction cannot wrap. With 65000
               // bytes held, 536 are left and a chunk of 1000 is refused.
               if (d.size() > kMaximoManifiesto - cuerpo->size()) {
                 *grande = true;
                 return false;
               }
               cuerpo->append(d);
               return true;
             }},
        [this, yo = shared_from_this(), responder, seguir, cuerpo, grande](FinPeticion f) {
          // The order picks the most telling message: no header at all, then the status, then our
          // own size stop, and last a generic read failure. A stop requested here thus keeps its
          // own message even if the exchange also reports an error.
          if (f.error && !f.cabecera_recibida)
            return responder.error("No se ha podido conectar: " + f.error->descripcion);
          if (es_error_http(f.estado))
            return responder.error("El servidor ha respondido " + estado_http(f.estado));
          if (*grande)
            return responder.error(std::string("No se ha podido leer la respuesta: ") +
                                   kManifiestoGrande);
          if (f.error)
            return responder.error("No se ha podido leer la respuesta: " + f.error->descripcion);
          // The signature comes before the parsing: leer_manifiesto() runs on content that
          // verificar_sobre() has accepted.
          auto sobre = verificar_sobre(utf8_con_reemplazo(*cuerpo), config_.claves);
          if (!sobre.contenido) return responder.error(sobre.mensaje);
          auto manifiesto = leer_manifiesto(*sobre.contenido);
          if (!manifiesto) return responder.error("El manifiesto no es legible.");
          seguir(std::move(*manifiesto));
        });
  }

  // The body goes to a temporary file beside the final name as it arrives; it takes that
  // name only once complete and matching the digest. So the folder is made before the
  // download, and a failed one leaves no file.
  void descargar_instalador(const Descarga& d, const std::string& nombre,
                            const Respondedor& responder) {
    std::string error;
    auto carpeta = carpeta_descargas(error);
    if (!carpeta) return responder.error("No hay dónde guardar la descarga: " + error);
    std::error_code ec;
    // A folder that already exists is not an error.
    fs::create_directories(*carpeta, ec);
    if (ec) return responder.error("No se ha podido crear la carpeta: " + ec.message());
    // This same string names the file, is the key in registro_ and is the answer to the caller;
    // instalar() depends on the three being equal.
    auto ruta = (*carpeta / nombre).string();
    auto e = std::make_shared<InstaladorEnCamino>();
    // Set before the request: with 0 announced, recibir() would refuse the first byte.
    e->anunciados = d.bytes;
    crypto_hash_sha256_init(&e->resumen);
    error = e->archivo.crear(ruta);
    if (!error.empty()) return responder.error("No se ha podido guardar: " + error);

    // The digest is copied into the end callback, which therefore does not depend on how long the
    // manifest lives.
    obtener_acotado(
        *host_.cliente_relevo, *host_.runtime, d.url, plazo(),
        {.al_recibir_cabecera = [](const red::Cabecera& c) { return !es_error_http(c.estado); },
         .al_recibir = [e](std::string_view datos) { return e->recibir(datos); }},
        [this, yo = shared_from_this(), responder, e, ruta, sha256 = d.sha256](FinPeticion f) {
          // Closes the hash even for a failed download; no chunk may be added after this.
          auto hex = e->sha256_hex();
          auto error = fallo_de_descarga(f, *e, hex, sha256);
          if (!error.empty()) {
            // The callbacks may keep `e` a while longer; the file goes now.
            e->archivo.descartar();
            return responder.error(error);
          }
          // Recorded once the file has its final name and before the answer, so the path is
          // already known when the caller receives it.
          registro_.anotar(ruta, {hex, e->recibidos});
          responder.exito(ruta);
        });
  }

  // The message for a download that failed, empty when the installer is complete,
  // matches the manifest and has its final name.
  static std::string fallo_de_descarga(const FinPeticion& f, InstaladorEnCamino& e,
                                       const std::string& hex, const std::string& anunciado) {
    // Causes are tried from the earliest to the latest. The size and write stops come before
    // f.error, so that they are not reported as a cut transfer.
    if (f.error && !f.cabecera_recibida)
      return "No se ha podido descargar: " + f.error->descripcion;
    if (es_error_http(f.estado)) return "El servidor ha respondido " + estado_http(f.estado);
    if (e.demasiado) return kNoCoincide;
    if (!e.error_escritura.empty()) return "No se ha podido guardar: " + e.error_escritura;
    if (f.error) return "Se ha cortado la descarga: " + f.error->descripcion;
    if (!coincide_hex(hex, anunciado)) return kNoCoincide;
    // This step acts as well as checks: it renames the file, which is why it comes after the
    // digest comparison.
    auto error = e.archivo.terminar();
    return error.empty() ? error : "No se ha podido guardar: " + error;
  }

  EstadoHost& host_;
  Configuracion config_;
  // Written at the end of a download and read by instalar(), possibly on different threads; it has
  // its own lock.
  RegistroInstaladores registro_;
};

}  // namespace

void registrar_comandos(TablaComandos& tabla, EstadoHost& estado, Configuracion configuracion) {
  // Each handler captures this pointer, so the object and its record of downloads last as long as
  // the handlers do.
  auto a = std::make_shared<Actualizador>(estado, std::move(configuracion));
  tabla.registrar({.nombre = "actualizacion_comprobar",
                   .hilo = Hilo::Trabajo,
                   .ejecutar = [a](const Json&, Respondedor r) { a->comprobar(std::move(r)); }});
  tabla.registrar({.nombre = "actualizacion_descargar",
                   .hilo = Hilo::Trabajo,
                   .ejecutar = [a](const Json&, Respondedor r) { a->descargar(std::move(r)); }});
  // Runs on the main thread, unlike the other two. The handler reads `ruta` as a string, relying
  // on the argument declared here.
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

// Supplies the program's own origin, version and built-in keys; registrar_comandos() accepts any
// other configuration.
void registrar_comandos_actualizaciones(TablaComandos& tabla, EstadoHost& estado) {
  actualizaciones::registrar_comandos(
      tabla, estado, {estado.origenes.web, kVersion, actualizaciones::tabla_claves_incorporada()});
}

}  // namespace lumo
