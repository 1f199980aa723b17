/*
 * Fills the set of service origins from the build's settings and, in the test build, checks a
 * replacement origin, applies it to every service and writes the script that tells the page.
 */
#include "lib/origenes.h"

#include <nlohmann/json.hpp>

#include "ajustes_compilacion.h"

namespace lumo {

OrigenesServicios origenes_compilados() {
  return {
      .alldebrid = ajustes::kAllDebridOrigen,
      .web = ajustes::kWebOrigen,
      .backend = ajustes::kBackendOrigen,
      .tmdb_api = ajustes::kTmdbApiOrigen,
      .tmdb_imagenes = ajustes::kTmdbImagenesOrigen,
  };
}

#ifdef LUMO_PRUEBA
std::optional<std::string> origen_mundo_valido(std::string_view valor) {
  constexpr std::string_view kPrefijo = "http://127.0.0.1:";
  if (!valor.starts_with(kPrefijo)) return std::nullopt;
  std::string_view puerto = valor.substr(kPrefijo.size());
  // Refusing a leading zero also rules out port 0, and at most five digits keep `n` to 99999, far
  // from overflow. "8080" passes, "70000" fails the last test, and a trailing slash fails as a
  // non-digit.
  if (puerto.empty() || puerto.size() > 5 || puerto.front() == '0') return std::nullopt;
  unsigned n = 0;
  for (char c : puerto) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 65535) return std::nullopt;
  return std::string(valor);
}

OrigenesServicios origenes_del_mundo(std::string_view origen) {
  std::string o(origen);
  return {.alldebrid = o, .web = o, .backend = o, .tmdb_api = o, .tmdb_imagenes = o};
}

std::string guion_origenes_pagina(const OrigenesServicios& o) {
  nlohmann::json j = {{"web", o.web},
                      {"backend", o.backend},
                      {"tmdbApi", o.tmdb_api},
                      {"tmdbImagenes", o.tmdb_imagenes}};
  // JSON text is also a valid JavaScript literal, with quotes escaped by dump(). The AllDebrid
  // origin is not handed over.
  return "globalThis.__lumoOrigenes = Object.freeze(" + j.dump() + ");";
}
#endif

}  // namespace lumo
