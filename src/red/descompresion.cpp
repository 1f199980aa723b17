// Decoding of bodies fetched with Peticion::decodificar_aparte, with zlib as libcurl does,
// but bounded and on the caller's thread.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "red/cliente_http.h"
#include "red/motor.h"

namespace lumo::red {

namespace {

// libcurl refuses longer chains of encodings (a decompression bomb in layers).
constexpr std::size_t kMaxCodificaciones = 5;
constexpr std::size_t kPaso = 256 * 1024; // output grows by at least this much

std::string minusculas(std::string_view s) {
  std::string r(s);
  for (auto &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return r;
}

Error no_valido() {
  return error_de_curl(CURLE_BAD_CONTENT_ENCODING);
}

// Inflates `entrada` (gzip, or zlib-wrapped deflate falling back to raw deflate as
// libcurl does) into `salida`, at most `max` bytes. Data after the end of the stream
// is ignored, and so is a stream that stops short, as libcurl does.
std::optional<Error> inflar(std::string_view entrada, bool gzip, std::size_t max,
                            std::string &salida) {
  for (int intento = 0; intento < 2; ++intento) {
    z_stream z{};
    int bits = gzip ? 16 + MAX_WBITS : intento == 0 ? MAX_WBITS : -MAX_WBITS;
    if (inflateInit2(&z, bits) != Z_OK) return error_de_red(TipoError::Interna);
    salida.clear();
    std::size_t usado = 0;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.data()));
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(entrada.size(), UINT32_MAX));
    std::size_t resto_entrada = entrada.size() - z.avail_in;
    int r = Z_OK;
    while (true) {
      if (usado == salida.size()) {
        if (max && usado > max) break;
        std::size_t nuevo = std::max(usado + kPaso, usado * 2);
        if (max) nuevo = std::min(nuevo, max + 1);
        salida.resize(nuevo);
      }
      z.next_out = reinterpret_cast<Bytef *>(salida.data() + usado);
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(salida.size() - usado, UINT32_MAX));
      uInt antes = z.avail_out;
      r = inflate(&z, Z_NO_FLUSH);
      usado += antes - z.avail_out;
      if (z.avail_in == 0 && resto_entrada > 0) {
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(resto_entrada, UINT32_MAX));
        resto_entrada -= z.avail_in;
      }
      if (r == Z_STREAM_END) break;
      if (r == Z_BUF_ERROR && z.avail_in == 0) break; // input ended before the stream
      if (r != Z_OK && r != Z_BUF_ERROR) break;
      if (max && usado > max) break;
    }
    bool cabecera_zlib_mala =
        r == Z_DATA_ERROR && !gzip && intento == 0 && usado == 0 && z.total_in <= 2;
    inflateEnd(&z);
    if (max && usado > max) {
      salida = {};
      return error_de_red(TipoError::CuerpoDemasiadoGrande);
    }
    if (cabecera_zlib_mala) continue; // a raw deflate stream without the zlib wrapper
    if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) {
      salida = {};
      return no_valido();
    }
    salida.resize(usado);
    return std::nullopt;
  }
  return no_valido();
}

} // namespace

std::optional<Error> decodificar_cuerpo(Respuesta &respuesta, std::size_t max) {
  // Every "Content-Encoding" line, in order; the last coding was applied last.
  std::vector<std::string> codificaciones;
  for (const auto &[nombre, valor] : respuesta.cabeceras) {
    if (!nombres_iguales(nombre, "Content-Encoding")) continue;
    std::string_view v = valor;
    while (!v.empty()) {
      auto coma = v.find(',');
      auto parte = v.substr(0, coma);
      while (!parte.empty() && (parte.front() == ' ' || parte.front() == '\t'))
        parte.remove_prefix(1);
      while (!parte.empty() && (parte.back() == ' ' || parte.back() == '\t'))
        parte.remove_suffix(1);
      if (!parte.empty()) codificaciones.push_back(minusculas(parte));
      if (coma == std::string_view::npos) break;
      v.remove_prefix(coma + 1);
    }
  }
  std::erase(codificaciones, "identity");
  if (!codificaciones.empty() && respuesta.cuerpo.empty()) return std::nullopt;
  auto fallar = [&respuesta](Error e) {
    respuesta.cuerpo = {};
    return std::optional<Error>(std::move(e));
  };
  if (codificaciones.size() > kMaxCodificaciones) return fallar(no_valido());
  for (auto it = codificaciones.rbegin(); it != codificaciones.rend(); ++it) {
    bool gzip = *it == "gzip" || *it == "x-gzip";
    if (!gzip && *it != "deflate") return fallar(no_valido());
    std::string salida;
    if (auto e = inflar(respuesta.cuerpo, gzip, max, salida)) return fallar(std::move(*e));
    respuesta.cuerpo = std::move(salida);
  }
  if (max && respuesta.cuerpo.size() > max)
    return fallar(error_de_red(TipoError::CuerpoDemasiadoGrande));
  return std::nullopt;
}

} // namespace lumo::red
