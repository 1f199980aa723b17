#pragma once
// The update manifest carried by the signed envelope, version triples and the digest
// check of a downloaded installer.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::actualizaciones {

// Major, minor, patch. Compared number by number, major first.
struct TripleVersion {
  std::uint32_t mayor = 0, menor = 0, parche = 0;
  auto operator<=>(const TripleVersion&) const = default;
};

// "1.2" and "1.2.x" read as (1, 2, 0): a missing or unreadable piece counts as 0 and
// pieces after the third are ignored. Each piece may carry a leading '+'.
TripleVersion leer_version(std::string_view texto);

struct Descarga {
  std::string url;
  std::string sha256;  // hexadecimal, either case, white space around it allowed
  std::uint64_t bytes = 0;
};

// The member of `plataformas` this build installs from.
#ifdef _WIN32
inline constexpr const char* kPlataforma = "windows";
#else
inline constexpr const char* kPlataforma = "linux";
#endif

struct Manifiesto {
  std::string version;  // as written
  std::string notas;    // "" when absent
  std::map<std::string, Descarga, std::less<>> plataformas;  // the members present
};

// The payload of a verified envelope, or nothing when it is not JSON or a required
// member is missing or of the wrong type.
std::optional<Manifiesto> leer_manifiesto(std::string_view contenido);

const Descarga* descarga_para_este_sistema(const Manifiesto& m);

// "Lumo-Player-{version}-setup.exe", or nothing when the version text could leave the
// download folder or is not a usable file name.
std::optional<std::string> nombre_instalador(std::string_view version);

std::string sha256_hex(std::string_view datos);  // 64 lowercase hexadecimal digits

// True when `datos` hashes to `anunciado` (trimmed, ASCII case ignored, same length).
bool coincide_resumen(std::string_view datos, std::string_view anunciado);

}  // namespace lumo::actualizaciones
