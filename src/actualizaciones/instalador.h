#pragma once
// The installer on disk: the download folder, the owner-only write, the record of what
// this run downloaded, and the detached start.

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

// Writes `datos` to `ruta` readable, writable and executable by the owner only,
// replacing any file (or link) of that name at once: the bytes go to a temporary file in
// the same folder first. Returns the operating system's error text, empty on success.
std::string escribir_instalador(const std::filesystem::path& ruta, std::string_view datos);

// Starts `ruta` with `argumentos` in a new session, not waited for, with no descriptor
// of this process except the standard three. Returns the operating system's error text,
// empty when it started.
std::string lanzar_separado(const std::string& ruta, const std::vector<std::string>& argumentos);

// The installers written during this run, with the digest each had when written. Only
// these may be started. Safe to use from several threads.
class RegistroInstaladores {
 public:
  void anotar(const std::string& ruta, std::string sha256_hex);
  std::optional<std::string> resumen(const std::string& ruta) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> resumenes_;
};

}  // namespace lumo::actualizaciones
