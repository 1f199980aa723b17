#pragma once

#include <string>
#include <string_view>

namespace lumo::actualizaciones {

// Without ASCII white space at either end.
inline std::string_view recortar(std::string_view s) {
  constexpr std::string_view kBlancos = " \t\n\r\f\v";
  auto ini = s.find_first_not_of(kBlancos);
  if (ini == std::string_view::npos) return {};
  return s.substr(ini, s.find_last_not_of(kBlancos) - ini + 1);
}

// `texto` with every byte sequence that is not valid UTF-8 replaced by U+FFFD, so that
// outside bytes can be quoted in a message that travels as JSON.
std::string utf8_con_reemplazo(std::string_view texto);

}  // namespace lumo::actualizaciones
