/*
 * Serves the page's embedded files: a request path is matched to a table entry, its bytes are
 * decompressed, and its content type and security policy are worked out as text. Each function
 * works from its arguments alone. The entry returned by a lookup points into the caller's table,
 * so it lasts only as long as that table's array.
 */
#include "lib/activos.h"

#include <brotli/decode.h>

namespace lumo {

namespace {

const Activo* exacto(const TablaActivos& t, std::string_view ruta) {
  for (const auto& a : t.activos)
    if (a.ruta == ruta) return &a;
  return nullptr;
}

}  // namespace

const Activo* buscar_activo(const TablaActivos& tabla, std::string_view ruta) {
  // Cut before any comparison, since table paths are matched byte for byte, case included.
  if (auto corte = ruta.find_first_of("?#"); corte != std::string_view::npos)
    ruta = ruta.substr(0, corte);
  if (ruta.empty() || ruta == "/") ruta = "/index.html";
  if (const Activo* a = exacto(tabla, ruta)) return a;
  std::string r(ruta);
  if (const Activo* a = exacto(tabla, r + ".html")) return a;
  // Without this, "/ayuda/" would be looked up as "/ayuda//index.html".
  if (!r.empty() && r.back() == '/') r.pop_back();
  if (const Activo* a = exacto(tabla, r + "/index.html")) return a;
  // Null only when the table has no "/index.html" either.
  return exacto(tabla, "/index.html");
}

std::string tipo_contenido(std::string_view ruta) {
  // The extension is compared with its case, so "PNG" is sent as plain bytes; a path without a dot
  // has an empty extension and ends the same way.
  auto punto = ruta.rfind('.');
  std::string_view ext = punto == std::string_view::npos ? "" : ruta.substr(punto + 1);
  if (ext == "html") return "text/html; charset=utf-8";
  if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "json") return "application/json";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  return "application/octet-stream";
}

std::optional<std::string> descomprimir(const Activo& a) {
  std::string salida(a.tam_original, '\0');
  // Holds the room available on entry and the bytes written on return. Output longer than
  // tam_original fails in the decoder, and shorter output fails the size comparison.
  size_t tam = salida.size();
  auto r = BrotliDecoderDecompress(a.tam_comprimido, a.datos, &tam,
                                   reinterpret_cast<uint8_t*>(salida.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || tam != a.tam_original) return std::nullopt;
  return salida;
}

std::string politica_seguridad(std::string_view tmdb_origen,
                               std::span<const std::string_view> hashes_extra) {
  // Hashes are added as they stand, so each must already carry its single quotes.
  std::string script = "script-src 'self' blob:";
  for (auto h : hashes_extra) {
    script += ' ';
    script += h;
  }
  std::string connect = "connect-src 'self' http://127.0.0.1:*";
  if (!tmdb_origen.empty()) {
    connect += ' ';
    connect += tmdb_origen;
  }
  connect += " blob:";
  return "default-src 'self'; " + script +
         "; worker-src 'self' blob:; style-src 'self' 'unsafe-inline'; img-src * data: blob:; "
         "media-src 'self' http://127.0.0.1:* blob:; " +
         connect + "; object-src 'none'; base-uri 'self'; form-action 'self'";
}

}  // namespace lumo
