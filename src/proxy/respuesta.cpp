#include "proxy/respuesta.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lumo::proxy {

namespace {

bool blanco(char c) {
  return c == ' ' || c == '\t';
}

std::string_view recortar(std::string_view s) {
  while (!s.empty() && blanco(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && (blanco(s.back()) || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Whether a comma-separated header value holds `token` (case-insensitive).
bool contiene_token(std::string_view valor, std::string_view token) {
  while (true) {
    auto coma = valor.find(',');
    if (red::nombres_iguales(recortar(valor.substr(0, coma)), token)) return true;
    if (coma == std::string_view::npos) return false;
    valor.remove_prefix(coma + 1);
  }
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// As libcurl: 16 hex digits at most in a chunk size.
constexpr int kMaxCifrasTrozo = 16;

} // namespace

bool LectorRespuesta::linea_de_estado(std::string_view l) {
  while (!l.empty() && blanco(l.front()))
    l.remove_prefix(1);
  if (l.substr(0, 5) != "HTTP/" || l.size() < 6 || l[5] < '0' || l[5] > '9') return false;
  int mayor = l[5] - '0', menor = 0;
  l.remove_prefix(6);
  if (l.size() >= 2 && l[0] == '.' && l[1] >= '0' && l[1] <= '9') {
    menor = l[1] - '0';
    l.remove_prefix(2);
  }
  if (l.empty() || !blanco(l.front())) return false;
  while (!l.empty() && blanco(l.front()))
    l.remove_prefix(1);
  if (l.size() < 3) return false;
  int estado = 0;
  for (int i = 0; i < 3; ++i) {
    if (l[i] < '0' || l[i] > '9') return false;
    estado = estado * 10 + (l[i] - '0');
  }
  version_ = mayor * 10 + menor;
  cabecera_.estado = estado;
  // Whatever follows is the reason phrase, control bytes included: it is only shown
  // when printable (planear_respuesta).
  cabecera_.razon = std::string(recortar(l.substr(3)));
  return true;
}

bool LectorRespuesta::linea_de_campo(std::string_view l) {
  if (blanco(l.front())) {
    // Obsolete line folding: the value goes on.
    if (cabecera_.cabeceras.empty()) return true;
    auto resto = recortar(l);
    auto &v = cabecera_.cabeceras.back().second;
    if (!resto.empty()) {
      v += ' ';
      v += resto;
    }
    return true;
  }
  auto dos_puntos = l.find(':');
  if (dos_puntos == std::string_view::npos) return false; // libcurl: "Header without colon"
  // The name as sent, blanks before the colon included: libcurl knows a field only by
  // its name followed by the colon, so "Content-Length : 5" is no length for either path.
  cabecera_.cabeceras.emplace_back(std::string(l.substr(0, dos_puntos)),
                                   std::string(recortar(l.substr(dos_puntos + 1))));
  return true;
}

bool LectorRespuesta::empezar_cuerpo() {
  int estado = cabecera_.estado;
  bool cerrar = false, mantener = false, trozos = false;
  const std::string *longitud = nullptr;
  for (const auto &[n, v] : cabecera_.cabeceras) {
    if (red::nombres_iguales(n, "Connection")) {
      cerrar = cerrar || contiene_token(v, "close");
      mantener = mantener || contiene_token(v, "keep-alive");
    } else if (red::nombres_iguales(n, "Transfer-Encoding")) {
      trozos = trozos || contiene_token(v, "chunked");
    } else if (red::nombres_iguales(n, "Content-Length")) {
      longitud = &v; // the last one counts, as in libcurl
    }
  }
  reutilizable_ = !cerrar && (version_ >= 11 || mantener);
  if (estado == 204 || estado == 304 || (estado >= 100 && estado < 200 && estado != 101)) {
    estado_ = Estado::Acabada;
    return true;
  }
  if (trozos) {
    // Chunked framing wins over any length, which is then not used at all.
    estado_ = Estado::TamTrozo;
    quedan_ = 0;
    cifras_ = 0;
    return true;
  }
  if (longitud) {
    std::string_view v = recortar(*longitud);
    // As libcurl's reading (strtoll): one "+" may come before the digits.
    if (v.size() > 1 && v[0] == '+' && v[1] >= '0' && v[1] <= '9') v.remove_prefix(1);
    std::size_t cifras = 0;
    std::uint64_t n = 0;
    bool desborda = false;
    while (cifras < v.size() && v[cifras] >= '0' && v[cifras] <= '9') {
      std::uint64_t d = static_cast<std::uint64_t>(v[cifras] - '0');
      if (n > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - d) / 10)
        desborda = true;
      else
        n = n * 10 + d;
      ++cifras;
    }
    if (cifras == 0) return false; // libcurl: "Invalid Content-Length"
    if (!desborda) {
      quedan_ = n;
      cabecera_.longitud = static_cast<std::int64_t>(n);
      estado_ = n == 0 ? Estado::Acabada : Estado::Longitud;
      return true;
    }
    // A length too large to hold is ignored, and the body runs until the close.
  }
  estado_ = Estado::HastaCierre;
  reutilizable_ = false;
  return true;
}

LectorRespuesta::Resultado LectorRespuesta::leer_cabeza(std::string_view datos) {
  std::size_t pos = 0;
  while (pos < datos.size()) {
    const char *nl =
        static_cast<const char *>(std::memchr(datos.data() + pos, '\n', datos.size() - pos));
    std::size_t fin = nl ? static_cast<std::size_t>(nl - datos.data()) : datos.size();
    if (bytes_cabeza_ + linea_.size() + (fin - pos) > red::kMaxCabeceraRespuesta)
      return {Paso::Error, pos, {}};
    if (!nl) {
      linea_.append(datos.data() + pos, fin - pos);
      return {Paso::Falta, datos.size(), {}};
    }
    std::string_view linea;
    if (linea_.empty()) {
      linea = datos.substr(pos, fin - pos);
    } else {
      linea_.append(datos.data() + pos, fin - pos);
      linea = linea_;
    }
    bytes_cabeza_ += linea.size() + 1;
    pos = fin + 1;
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    if (primera_linea_) {
      if (!linea_de_estado(linea)) return {Paso::Error, pos, {}};
      primera_linea_ = false;
    } else if (linea.empty()) {
      int estado = cabecera_.estado;
      if (estado >= 100 && estado < 200 && estado != 101) {
        // An interim answer: the real one follows on the same connection.
        cabecera_ = {};
        primera_linea_ = true;
        bytes_cabeza_ = 0;
        linea_.clear();
        continue;
      }
      linea_.clear();
      linea_.shrink_to_fit();
      if (!empezar_cuerpo()) return {Paso::Error, pos, {}};
      return {Paso::Cabecera, pos, {}};
    } else if (!linea_de_campo(linea)) {
      return {Paso::Error, pos, {}};
    }
    linea_.clear();
  }
  return {Paso::Falta, pos, {}};
}

LectorRespuesta::Resultado LectorRespuesta::leer(std::string_view datos) {
  if (estado_ == Estado::Cabeza) return leer_cabeza(datos);
  std::size_t pos = 0;
  while (true) {
    switch (estado_) {
    case Estado::Cabeza:
      return {Paso::Error, pos, {}}; // not reached
    case Estado::Acabada:
      return {Paso::Fin, pos, {}};
    case Estado::HastaCierre:
      if (pos == datos.size()) return {Paso::Falta, pos, {}};
      return {Paso::Cuerpo, pos, datos.substr(pos)};
    case Estado::Longitud:
    case Estado::DatosTrozo:
      if (pos == datos.size()) return {Paso::Falta, pos, {}};
      return {Paso::Cuerpo, pos,
              datos.substr(pos, static_cast<std::size_t>(
                                    std::min<std::uint64_t>(quedan_, datos.size() - pos)))};
    case Estado::TamTrozo: {
      if (pos == datos.size()) return {Paso::Falta, pos, {}};
      int v = valor_hex(datos[pos]);
      if (v < 0) {
        if (cifras_ == 0) return {Paso::Error, pos, {}};
        estado_ = Estado::ExtTrozo;
        break;
      }
      if (cifras_ == kMaxCifrasTrozo || quedan_ > (std::numeric_limits<std::uint64_t>::max() >> 5))
        return {Paso::Error, pos, {}};
      quedan_ = quedan_ * 16 + static_cast<std::uint64_t>(v);
      ++cifras_;
      ++pos;
      break;
    }
    case Estado::ExtTrozo: {
      // Extensions (and a CR) up to the LF, skipped without being kept.
      const void *nl = std::memchr(datos.data() + pos, '\n', datos.size() - pos);
      if (!nl) return {Paso::Falta, datos.size(), {}};
      pos = static_cast<std::size_t>(static_cast<const char *>(nl) - datos.data()) + 1;
      if (quedan_ == 0) {
        estado_ = Estado::Remolque;
        linea_vacia_ = true;
      } else {
        estado_ = Estado::DatosTrozo;
      }
      break;
    }
    case Estado::FinDatos:
      if (pos == datos.size()) return {Paso::Falta, pos, {}};
      if (datos[pos] == '\n') {
        estado_ = Estado::TamTrozo;
        quedan_ = 0;
        cifras_ = 0;
      } else if (datos[pos] != '\r') {
        return {Paso::Error, pos, {}};
      }
      ++pos;
      break;
    case Estado::Remolque: {
      if (pos == datos.size()) return {Paso::Falta, pos, {}};
      // Trailers count against the same bound as a head, as on libcurl's path: an
      // answer whose trailers never end is cut rather than kept open for ever.
      if (bytes_remolque_ > red::kMaxCabeceraRespuesta) return {Paso::Error, pos, {}};
      char c = datos[pos];
      if (c == '\n') {
        ++pos;
        ++bytes_remolque_;
        if (linea_vacia_) {
          estado_ = Estado::Acabada;
          return {Paso::Fin, pos, {}};
        }
        linea_vacia_ = true;
      } else if (c == '\r') {
        ++pos;
        ++bytes_remolque_;
      } else {
        // A trailer field: skipped to its LF, never kept.
        linea_vacia_ = false;
        const void *nl = std::memchr(datos.data() + pos, '\n', datos.size() - pos);
        std::size_t fin = nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - datos.data())
                             : datos.size();
        bytes_remolque_ += fin - pos;
        pos = fin;
      }
      break;
    }
    }
  }
}

void LectorRespuesta::cuerpo_tomado(std::size_t n) {
  if (estado_ == Estado::Longitud || estado_ == Estado::DatosTrozo) {
    quedan_ -= n;
    if (quedan_ == 0) estado_ = estado_ == Estado::Longitud ? Estado::Acabada : Estado::FinDatos;
  }
}

bool LectorRespuesta::al_cerrar() const {
  return estado_ == Estado::HastaCierre || estado_ == Estado::Acabada;
}

} // namespace lumo::proxy
