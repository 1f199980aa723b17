#pragma once
// The key-value store plugin: one JSON object per file in the user's data folder.
// Every operation runs on the window's thread; nothing here is thread-safe, except that a
// store file may be read ahead on a thread of its own (`precargar`).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/tabla_comandos.h"

namespace lumo {

class Almacenes {
 public:
  // Each key's value as its JSON text: a parsed tree of the 100 000 channels of a large
  // list would take four times the memory of its text, for as long as the app runs.
  // Shared, so that a value handed over by path is read from the same bytes, unchanged by a
  // later `set`. In the order the keys were first set, as the page's store keeps them.
  using Texto = std::shared_ptr<const std::string>;
  using Valores = std::vector<std::pair<std::string, Texto>>;

  using Programador = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
  using AvisoCambio =
      std::function<void(std::int64_t rid, const std::string& clave, bool existe, const Json& v)>;

  // `programar` runs a function later on the same thread (the auto-save timer).
  // `max_bytes` bounds the store files read and written; the program always uses
  // kMaxBytesAlmacen, and tests a small bound, so that they reach it without writing
  // hundreds of MB.
  Almacenes(std::filesystem::path carpeta, Programador programar, AvisoCambio aviso,
            std::int64_t max_bytes = kMaxBytesAlmacen);
  ~Almacenes();
  Almacenes(const Almacenes&) = delete;
  Almacenes& operator=(const Almacenes&) = delete;

  // Starts reading and parsing a store file on a thread of its own, so that a large store
  // (the channels of a big list: tens of MB) is ready by the time the page opens it. The
  // first `load` of that file waits for the read if it is still running and uses it if the
  // file has not changed since; a damaged or oversized file is set aside at that `load`,
  // as without reading ahead. Does nothing for a store already open or read ahead.
  void precargar(const std::string& archivo);

  // The page's store operations. Each returns the JSON result of the operation, or
  // throws ErrorAlmacen with a Spanish message.
  Json ejecutar(const std::string& operacion, const Json& args);

  // `get` answered as JSON text, the same as ejecutar("get", args).dump(): the stored text
  // goes out as it is, never parsed nor copied into a tree (a large list weighs tens of MB).
  // With "entrega": true, a value of kBytesEntrega or more is not in the answer: the answer
  // is [null, true, path], and the page reads the value once from its own origin at that
  // path (`entregar`). Turning tens of MB into a script string blocks the window's thread
  // for a tenth of a second or more and copies the value several times; a response body
  // goes out from the store's own bytes, in small pieces between the window's other events.
  std::string texto_get(const Json& args);

  // The value handed over under `ruta` (a path from a `get` with "entrega"), once: a second
  // request, an unknown path or one older than kVidaEntrega gets nothing. The path is only
  // looked up among the values handed over; it never names a file.
  Texto entregar(std::string_view ruta);

  // Writes every store that has unsaved changes (exit handling). Never throws.
  void guardar_pendientes() noexcept;

  // A store file set aside at load: "danado" when it cannot be read as a JSON object,
  // "grande" when it is larger than the bound (then it is not read at all).
  struct Incidencia {
    std::string archivo;
    std::string apartado_como;
    std::string motivo;
    std::int64_t bytes = 0;
  };
  const std::vector<Incidencia>& incidencias() const { return incidencias_; }

  static constexpr std::chrono::milliseconds kRetrasoAutoguardado{100};
  static constexpr std::size_t kBytesEntrega = std::size_t{1} << 20;
  static constexpr std::string_view kRutaEntregas = "/__almacen/";
  static constexpr std::chrono::seconds kVidaEntrega{30};
  // Values handed over and not yet read, at most: each may keep a replaced value alive.
  static constexpr std::size_t kMaxEntregas = 16;
  // The largest store file read: the channels store of a 100 MB playlist is about that size
  // or less; anything larger is not a store this program wrote.
  static constexpr std::int64_t kMaxBytesAlmacen = std::int64_t{128} << 20;
  // How the refusal of a save over the bound begins (the page recognises it); the
  // message goes on with the sizes. The file on disk is kept.
  static constexpr std::string_view kPrefijoDemasiadoGrande =
      "No se ha podido guardar: los datos ocuparían ";

 private:
  struct Almacen {
    std::string archivo;
    Valores datos;
    bool auto_guardado = false;
    std::chrono::milliseconds retraso = kRetrasoAutoguardado;
    bool sucio = false;
    bool programado = false;
  };

  // A store file as read from disk, before anything is decided about it.
  struct Lectura {
    enum Tipo { Ausente, Leido, Danado, Grande, NoEsArchivo, FalloLectura } tipo = Ausente;
    Valores datos;
    std::int64_t bytes = 0;
    struct stat identidad {};  // the file as it was found, to notice a change since
  };

  static Lectura leer_archivo(const std::filesystem::path& p, std::int64_t max_bytes);
  Lectura lectura_inicial(const std::string& archivo);
  void aplicar(Almacen& a, Lectura l);
  std::int64_t cargar(const std::string& archivo, const Json& opciones);
  Almacen& buscar(const Json& args);
  void leer_de_disco(Almacen& a);
  void guardar(Almacen& a);
  void cambiado(std::int64_t rid, Almacen& a, const std::string& clave, bool existe, const Json& v);
  std::filesystem::path ruta(const std::string& archivo) const { return carpeta_ / archivo; }

  std::filesystem::path carpeta_;
  std::int64_t max_bytes_;
  Programador programar_;
  AvisoCambio aviso_;
  std::map<std::int64_t, Almacen> almacenes_;
  std::int64_t siguiente_rid_ = 1;
  std::vector<Incidencia> incidencias_;
  std::map<std::string, std::future<Lectura>> precargas_;
  struct Entrega {
    Texto valor;
    std::chrono::steady_clock::time_point caduca;
  };
  std::map<std::string, Entrega, std::less<>> entregas_;  // by path
  void quitar_caducadas();
  std::optional<std::string> nueva_entrega(Texto valor);
};

// The page's channels store: the one large store it opens at start (tens of MB with a big
// list), which the shell reads ahead (`precargar`) while the window and the web process
// start.
inline constexpr const char* kAlmacenCanales = "lumo-player-canales.json";

struct ErrorAlmacen : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes `contenido` to `destino` without ever leaving a damaged file: a temporary file
// in the same folder (mode 0600), flushed to disk, then renamed over the destination.
void escribir_atomico(const std::filesystem::path& destino, const std::string& contenido);

// Whether a store name is a plain file name inside the data folder.
bool nombre_almacen_valido(const std::string& archivo);

}  // namespace lumo
