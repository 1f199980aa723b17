/*
 * Puts an installer on disk, remembers it, and later copies, seals and starts it, using Linux
 * calls for memory files and /proc. Downloaded bytes go through ArchivoParcial, which renames its
 * temporary file at the end; the registry then holds the path with its digest and size. Before a
 * start, CopiaSellada reads that path into sealed memory, the caller compares digests, and
 * lanzar_separado() runs the copy from its descriptor. Most failures travel as the system's error
 * text, where an empty string means success.
 */
#include "actualizaciones/instalador.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/metadatos.h"

// Linux 6.3 asks memory files that are meant to be run to say so; older kernels refuse
// the flag (EINVAL) and are asked again without it.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace lumo::actualizaciones {

namespace fs = std::filesystem;

namespace {

// Takes the number instead of reading errno, so callers can save it before a cleanup that may
// change it.
std::string texto_de_error(int err) { return std::strerror(err); }

// Writes all of `datos` to `fd`; the error number, 0 on success.
int escribir_todo(int fd, std::string_view datos) {
  // write() may take just part of the data. If it accepts 65536 of 100000 bytes, the next turn
  // starts at offset 65536 with 34464 left. An interrupted call is repeated from the same offset.
  for (size_t hecho = 0; hecho < datos.size();) {
    ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    hecho += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

std::optional<fs::path> carpeta_descargas(std::string& error) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative path would depend on the current working directory, so it falls through to HOME.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / kIdentificador;
  const char* home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "share" / kIdentificador;
  error = "no se conoce la carpeta personal del usuario";
  return std::nullopt;
}

ArchivoParcial::~ArchivoParcial() { descartar(); }

// Can be called repeatedly: -1 and an empty name mean nothing is left to release. After terminar()
// the name is empty, so the destructor leaves the finished file alone.
void ArchivoParcial::descartar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporal_.empty()) ::unlink(temporal_.c_str());
  temporal_.clear();
}

std::string ArchivoParcial::crear(const fs::path& ruta) {
  // Drops any unfinished file first, so the object can be used again.
  descartar();
  ruta_ = ruta;
  // Being in the same folder keeps the later rename within one directory. mkostemp() replaces the
  // six X in place, hence the modifiable string.
  std::string plantilla = ruta.string() + ".parcial-XXXXXX";
  fd_ = mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd_ < 0) return texto_de_error(errno);
  // Stored after the creation succeeds, so a failure never leads to unlinking a name that this
  // object did not create.
  temporal_ = std::move(plantilla);
  // mkostemp() gives the owner read and write; this adds execution.
  if (::fchmod(fd_, S_IRWXU) != 0) {
    // Saved because the close and unlink in descartar() can overwrite errno.
    int err = errno;
    descartar();
    return texto_de_error(err);
  }
  return {};
}

// After a failed write the temporary file stays open until descartar() or the destructor removes
// it. Without an open file the answer is the EBADF text.
std::string ArchivoParcial::escribir(std::string_view datos) {
  if (fd_ < 0) return texto_de_error(EBADF);
  int err = escribir_todo(fd_, datos);
  return err ? texto_de_error(err) : std::string();
}

std::string ArchivoParcial::terminar() {
  if (fd_ < 0) return texto_de_error(EBADF);
  // Closed before the rename because close() can still report a write error, and a file with one
  // must not take the final name.
  int cerrado = ::close(fd_);
  // Cleared even if close() failed, so that descartar() does not close the same number twice.
  fd_ = -1;
  // A failed close skips the rename; otherwise the rename decides. Both leave their error number
  // in err.
  int err = cerrado != 0 ? errno : ::rename(temporal_.c_str(), ruta_.c_str()) != 0 ? errno : 0;
  if (err) {
    descartar();
    return texto_de_error(err);
  }
  // The temporary name no longer exists; forgetting it keeps descartar() from trying to unlink it.
  temporal_.clear();
  return {};
}

std::string escribir_instalador(const fs::path& ruta, std::string_view datos) {
  ArchivoParcial a;
  // Each step runs if the previous one succeeded; on failure the destructor of `a` removes what
  // was written.
  auto error = a.crear(ruta);
  if (error.empty()) error = a.escribir(datos);
  if (error.empty()) error = a.terminar();
  return error;
}

// Leaves one of three results: a sealed descriptor, an error text, or mayor_ with no error text.
// In the last two the descriptor is -1.
CopiaSellada::CopiaSellada(const std::string& ruta, std::uint64_t maximo) {
  // Not through a link, and without waiting on a pipe put in its place.
  int origen = ::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (origen < 0) {
    error_ = texto_de_error(errno);
    return;
  }
  struct stat st {};
  // Asks about the file already open, so a change of the path in between does not matter.
  if (::fstat(origen, &st) != 0)
    error_ = texto_de_error(errno);
  else if (!S_ISREG(st.st_mode))
    error_ = "no es un archivo corriente";
  if (!error_.empty()) {
    ::close(origen);
    return;
  }
  const unsigned banderas = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  // Sealing has to be allowed at creation. Only EINVAL, the refusal of an unknown flag, leads to
  // the second attempt.
  fd_ = ::memfd_create("lumo-instalador", banderas | MFD_EXEC);
  if (fd_ < 0 && errno == EINVAL) fd_ = ::memfd_create("lumo-instalador", banderas);
  int err = fd_ < 0 ? errno : 0;
  std::uint64_t copiados = 0;
  std::string bufer(1 << 16, '\0');
  while (!err) {
    ssize_t n = ::read(origen, bufer.data(), bufer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    copiados += static_cast<std::uint64_t>(n);
    // Checked before writing, so the copy never exceeds `maximo`. With a limit of 100000, a read
    // of 65536 passes and a further 40000 makes 105536, which stops the copy.
    if (copiados > maximo) {
      mayor_ = true;
      break;
    }
    err = escribir_todo(fd_, {bufer.data(), static_cast<size_t>(n)});
  }
  ::close(origen);
  // Sealed after the last write, since the seals forbid more. F_SEAL_SEAL fixes the set of seals
  // itself. An incomplete copy is not sealed.
  if (!err && !mayor_ &&
      ::fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
    err = errno;
  if (err || mayor_) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (err) error_ = texto_de_error(err);
  }
}

CopiaSellada::~CopiaSellada() {
  // A program already started from the copy is unaffected, as it has its own descriptor.
  if (fd_ >= 0) ::close(fd_);
}

std::string CopiaSellada::sha256_hex() const {
  if (fd_ < 0) return {};
  crypto_hash_sha256_state estado;
  crypto_hash_sha256_init(&estado);
  std::string bufer(1 << 16, '\0');
  // pread() takes an explicit position, so it starts at 0 although the copying left the file
  // offset at the end, and it does not move that offset.
  for (off_t pos = 0;;) {
    ssize_t n = ::pread(fd_, bufer.data(), bufer.size(), pos);
    if (n < 0 && errno == EINTR) continue;
    // An empty result cannot equal a recorded digest of 64 digits, so a read error counts as a
    // mismatch.
    if (n < 0) return {};
    if (n == 0) break;
    crypto_hash_sha256_update(&estado, reinterpret_cast<const unsigned char*>(bufer.data()),
                              static_cast<size_t>(n));
    pos += n;
  }
  unsigned char resumen[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&estado, resumen);
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, resumen, sizeof resumen);
  return hex;
}

std::vector<std::string> entorno_del_instalador() {
  std::vector<std::string> e = {"PATH=/usr/local/bin:/usr/bin:/bin"};
  // A variable that is unset or empty is left out rather than passed as "LANG=".
  for (const char* nombre : {"HOME", "LANG"})
    if (const char* v = std::getenv(nombre); v && *v) e.push_back(std::string(nombre) + "=" + v);
  return e;
}

std::string lanzar_separado(const Lanzamiento& l) {
  // The child starts the file behind its descriptor 3 through /proc, which names that
  // open file and not whatever a path points to by then. A copy above 3 keeps dup2 from
  // being a no-op that would leave close-on-exec set.
  int programa = ::fcntl(l.programa, F_DUPFD_CLOEXEC, 10);
  if (programa < 0) return texto_de_error(errno);

  // These arrays point into the strings of `l`, which must stay unchanged until posix_spawn()
  // returns. Each ends in a null pointer, as exec requires.
  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(l.nombre.c_str()));
  for (const auto& a : l.argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& v : l.entorno) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);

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
  // Ignored signals would otherwise stay ignored across exec; the empty mask above does the same
  // for blocked ones.
  posix_spawnattr_setsigdefault(&atributos, &todas);
  // Without these flags the mask and default set above would have no effect.
  posix_spawnattr_setflags(&atributos,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The actions run in the order added. The program is placed at 3, without close-on-exec, before
  // everything from 4 up is closed, including the copy it came from.
  posix_spawn_file_actions_adddup2(&acciones, programa, 3);
  posix_spawn_file_actions_addclosefrom_np(&acciones, 4);
  posix_spawn_file_actions_addchdir_np(&acciones, l.carpeta.c_str());

  pid_t pid = 0;
  int err = posix_spawn(&pid, "/proc/self/fd/3", &acciones, &atributos, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&atributos);
  ::close(programa);
  // posix_spawn() returns the error number directly instead of setting errno.
  return err == 0 ? std::string() : texto_de_error(err);
}

void RegistroInstaladores::anotar(const std::string& ruta, Anotado a) {
  std::lock_guard bloqueo(mutex_);
  // A second download to the same path replaces the earlier digest and size.
  anotados_[ruta] = std::move(a);
}

std::optional<RegistroInstaladores::Anotado> RegistroInstaladores::buscar(
    const std::string& ruta) const {
  std::lock_guard bloqueo(mutex_);
  auto it = anotados_.find(ruta);
  if (it == anotados_.end()) return std::nullopt;
  // Returns a copy, which stays valid after the lock is released.
  return it->second;
}

}  // namespace lumo::actualizaciones
