#pragma once
// The page's files embedded in the executable, and how a request path finds one.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumo {

struct Activo {
  std::string_view ruta;         // "/index.html", "/assets/index-….js"
  const unsigned char* datos;    // Brotli-compressed bytes
  std::size_t tam_comprimido;
  std::size_t tam_original;
};

struct TablaActivos {
  std::span<const Activo> activos;
  std::span<const std::string_view> hashes_script;  // "'sha256-…'" of index.html's scripts
};

// The table generated from the built page (linked only into the executable).
TablaActivos tabla_activos_pagina();

// The root "/" means "/index.html"; an unknown path tries path + ".html", then
// path + "/index.html", then "/index.html" itself. Query and fragment are ignored.
const Activo* buscar_activo(const TablaActivos& tabla, std::string_view ruta);

// Content type by extension; unknown extensions are served as bytes.
std::string tipo_contenido(std::string_view ruta);

// Decompresses an asset; nullopt if the bytes are damaged.
std::optional<std::string> descomprimir(const Activo& a);

// The content-security policy sent with every page file. `tmdb_origen` is the TMDB API
// origin admitted in connect-src; `hashes_extra` (index.html only) extend script-src.
std::string politica_seguridad(std::string_view tmdb_origen,
                               std::span<const std::string_view> hashes_extra = {});

}  // namespace lumo
