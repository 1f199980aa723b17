#include "actualizaciones/instalador.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/metadatos.h"

extern char** environ;

namespace lumo::actualizaciones {

namespace fs = std::filesystem;

std::optional<fs::path> carpeta_descargas(std::string& error) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / kIdentificador;
  const char* home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "share" / kIdentificador;
  error = "no se conoce la carpeta personal del usuario";
  return std::nullopt;
}

std::string escribir_instalador(const fs::path& ruta, std::string_view datos) {
  std::string temporal = ruta.string() + ".parcial-XXXXXX";
  int fd = mkostemp(temporal.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  auto fallo = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporal.c_str());
    return std::string(std::strerror(err));
  };
  if (::fchmod(fd, S_IRWXU) != 0) return fallo(errno);
  for (size_t hecho = 0; hecho < datos.size();) {
    ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fallo(errno);
    }
    hecho += static_cast<size_t>(n);
  }
  int cerrado = ::close(fd);
  fd = -1;
  if (cerrado != 0) return fallo(errno);
  if (::rename(temporal.c_str(), ruta.c_str()) != 0) return fallo(errno);
  return {};
}

std::string lanzar_separado(const std::string& ruta, const std::vector<std::string>& argumentos) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ruta.c_str()));
  for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t atributos;
  posix_spawn_file_actions_t acciones;
  posix_spawnattr_init(&atributos);
  posix_spawn_file_actions_init(&acciones);
  // A new session, signals as a fresh process has them, and none of our sockets (the
  // proxy's listener among them) kept open after this process ends.
  sigset_t ninguna, todas;
  sigemptyset(&ninguna);
  sigfillset(&todas);
  posix_spawnattr_setsigmask(&atributos, &ninguna);
  posix_spawnattr_setsigdefault(&atributos, &todas);
  posix_spawnattr_setflags(&atributos,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addclosefrom_np(&acciones, 3);

  pid_t pid = 0;
  int err = posix_spawn(&pid, ruta.c_str(), &acciones, &atributos, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&atributos);
  return err == 0 ? std::string() : std::string(std::strerror(err));
}

void RegistroInstaladores::anotar(const std::string& ruta, std::string sha256_hex) {
  std::lock_guard bloqueo(mutex_);
  resumenes_[ruta] = std::move(sha256_hex);
}

std::optional<std::string> RegistroInstaladores::resumen(const std::string& ruta) const {
  std::lock_guard bloqueo(mutex_);
  auto it = resumenes_.find(ruta);
  if (it == resumenes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace lumo::actualizaciones
