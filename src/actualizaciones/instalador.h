#pragma once
// The installer on disk: the download folder, the owner-only file written as it arrives,
// the record of what this run downloaded, the sealed copy that is verified and started,
// and the detached start.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::actualizaciones {

// $XDG_DATA_HOME/com.harwick.lumoplayer, or $HOME/.local/share/com.harwick.lumoplayer
// when XDG_DATA_HOME is unset, empty or relative. `error` says why there is none.
std::optional<std::filesystem::path> carpeta_descargas(std::string& error);

// An installer being written: a temporary file beside its final name, readable, writable
// and executable by the owner only. terminar() gives it the final name at once, replacing
// any file or link there; dropped before that, the temporary file is removed. Each method
// returns the operating system's error text, empty on success.
class ArchivoParcial {
 public:
  ArchivoParcial() = default;
  ~ArchivoParcial();
  ArchivoParcial(const ArchivoParcial&) = delete;
  ArchivoParcial& operator=(const ArchivoParcial&) = delete;

  std::string crear(const std::filesystem::path& ruta);
  std::string escribir(std::string_view datos);
  std::string terminar();
  void descartar();  // removes the temporary file now

 private:
  int fd_ = -1;
  std::string temporal_;
  std::filesystem::path ruta_;
};

// Writes `datos` to `ruta` as an ArchivoParcial does. Returns the error text, empty on
// success.
std::string escribir_instalador(const std::filesystem::path& ruta, std::string_view datos);

// A private copy of an installer that nobody can change any more, not even a process of
// the same user: the bytes of the file at `ruta` (never through a link) go into an
// anonymous memory file, which is then sealed against writing, growing and shrinking.
// What is hashed from it is exactly what lanzar_separado() starts.
class CopiaSellada {
 public:
  // At most `maximo` bytes are copied; a larger file gives mayor_que(): true.
  CopiaSellada(const std::string& ruta, std::uint64_t maximo);
  ~CopiaSellada();
  CopiaSellada(const CopiaSellada&) = delete;
  CopiaSellada& operator=(const CopiaSellada&) = delete;

  const std::string& error() const { return error_; }  // the system's text, or empty
  bool mayor_que_maximo() const { return mayor_; }
  int descriptor() const { return fd_; }
  // SHA-256 of the sealed bytes, 64 lowercase hexadecimal digits (empty on a read error).
  std::string sha256_hex() const;

 private:
  int fd_ = -1;
  bool mayor_ = false;
  std::string error_;
};

struct Lanzamiento {
  int programa = -1;  // descriptor of the file to run (a CopiaSellada's)
  std::string nombre;  // its argv[0]
  std::vector<std::string> argumentos;
  std::filesystem::path carpeta;    // working directory
  std::vector<std::string> entorno;  // "NOMBRE=valor" each: the whole environment it gets
};

// PATH of the system's own folders, and this user's HOME and LANG when set: nothing of
// this program's own environment (test or display variables, library paths).
std::vector<std::string> entorno_del_instalador();

// Starts the program behind `l.programa` in a new session, not waited for, signals as a
// fresh process has them, with no descriptor of this process except the standard three
// and the program itself as descriptor 3 (a script's interpreter reads it from there).
// Returns the operating system's error text, empty when it started.
std::string lanzar_separado(const Lanzamiento& l);

// The installers written during this run, with the digest and size each had when
// written. Only these may be started. Safe to use from several threads.
class RegistroInstaladores {
 public:
  struct Anotado {
    std::string sha256_hex;
    std::uint64_t bytes = 0;
  };
  void anotar(const std::string& ruta, Anotado a);
  std::optional<Anotado> buscar(const std::string& ruta) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Anotado> anotados_;
};

}  // namespace lumo::actualizaciones
