#pragma once
// Pure helpers of the stream route: query, token and header-value checks.

#include <optional>
#include <string>
#include <string_view>

namespace lumo::proxy {

struct ConsultaStream {
  std::string url;
  std::string token;
};

// Form-decodes the query ("+" is a blank, %XX escapes) and takes `url` and `t` in any
// order; other keys are ignored. Empty when a key is missing or given twice.
std::optional<ConsultaStream> leer_consulta(std::string_view consulta);

// 32 characters of [a-z0-9] from the system's secure random source.
std::string generar_token();

// Byte-for-byte comparison whose time does not depend on where the texts differ.
bool token_coincide(std::string_view dado, std::string_view esperado);

// Visible ASCII, blanks and tabs only (what a Range or Location value must be).
bool es_imprimible(std::string_view valor);

}  // namespace lumo::proxy
