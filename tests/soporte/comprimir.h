#pragma once
// Compressed bodies for tests, made with zlib as a server would.

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace prueba {

enum class Envoltura { Gzip = 16 + MAX_WBITS, Zlib = MAX_WBITS, Cruda = -MAX_WBITS };

// `veces` copies of `bloque`, compressed, without ever holding the plain text whole: a
// few hundred KB of gzip can stand for gigabytes.
inline std::string comprimir(std::string_view bloque, std::size_t veces = 1,
                             Envoltura e = Envoltura::Gzip, int nivel = Z_BEST_SPEED) {
  z_stream z{};
  if (deflateInit2(&z, nivel, Z_DEFLATED, static_cast<int>(e), 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string salida;
  char buf[1 << 16];
  for (std::size_t i = 0; i <= veces; ++i) {
    bool ultimo = i == veces;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(ultimo ? "" : bloque.data()));
    z.avail_in = ultimo ? 0 : static_cast<uInt>(bloque.size());
    do {
      z.next_out = reinterpret_cast<Bytef *>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, ultimo ? Z_FINISH : Z_NO_FLUSH);
      salida.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return salida;
}

// The start of a gzip stream of `mib` MiB of `relleno` bytes, made without compressing them
// all: each 64 KiB is flushed on its own, so every piece after the first is the same
// bytes. Without its trailer: a reader that stops at a bound never gets there.
inline std::string bomba_gzip(std::size_t mib, char relleno = '\0') {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, static_cast<int>(Envoltura::Gzip), 9, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string ceros(1 << 16, relleno);
  auto pieza = [&] {
    std::string salida;
    char buf[1 << 16];
    z.next_in = reinterpret_cast<Bytef *>(ceros.data());
    z.avail_in = static_cast<uInt>(ceros.size());
    do {
      z.next_out = reinterpret_cast<Bytef *>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, Z_FULL_FLUSH);
      salida.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
    return salida;
  };
  std::string r = pieza();
  std::string repetida = pieza();
  deflateEnd(&z);
  for (std::size_t i = 1; i < mib * 16; ++i)
    r += repetida;
  return r;
}

} // namespace prueba
