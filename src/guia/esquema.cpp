/*
 * Deletes an index with its SQLite side files and flushes a path to disk; a missing or unopenable
 * file is silently passed over.
 */
#include "guia/esquema.h"

#include <fcntl.h>
#include <unistd.h>

namespace lumo::guia {

void borrar_indice(const std::filesystem::path &ruta) {
  std::error_code ec;
  for (const char *sufijo : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(ruta.string() + sufijo, ec);
}

void sincronizar_archivo(const std::filesystem::path &ruta) {
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

} // namespace lumo::guia
