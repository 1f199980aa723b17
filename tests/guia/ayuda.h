#pragma once
// Shared pieces of the guide tests: a fresh folder per test, the fixtures, and a guide
// indexed from bytes the way a download feeds it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "guia/indexador.h"

namespace prueba_guia {

namespace fs = std::filesystem;

inline std::string leer(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string fixture(const std::string &nombre) {
  return leer(fs::path(LUMO_FUENTES) / "tests/guia/datos" / nombre);
}

class CarpetaTemporal {
public:
  CarpetaTemporal() {
    std::string p = (fs::temp_directory_path() / "lumo-guia-XXXXXX").string();
    if (!mkdtemp(p.data())) throw std::runtime_error("mkdtemp");
    ruta_ = p;
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    fs::remove_all(ruta_, ec);
  }
  const fs::path &ruta() const { return ruta_; }

private:
  fs::path ruta_;
};

struct Indexado {
  std::optional<std::string> error;
  lumo::guia::Recuento recuento;
};

// Feeds `datos` in chunks of `trozo` bytes, then completes and swaps the index in at
// `destino` (as the sources do, without a reader open).
inline Indexado indexar(const fs::path &destino, std::string_view datos,
                        lumo::guia::Limites limites = {}, std::size_t trozo = 1000) {
  lumo::guia::Indexador ix(destino, limites);
  Indexado r;
  for (std::size_t i = 0; i < datos.size() && !r.error; i += trozo)
    r.error = ix.alimentar(datos.substr(i, trozo));
  if (!r.error) r.error = ix.terminar();
  r.recuento = ix.recuento();
  if (!r.error) fs::rename(ix.ruta_nueva(), destino);
  return r;
}

} // namespace prueba_guia
