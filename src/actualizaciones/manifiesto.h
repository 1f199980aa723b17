#pragma once
// The update manifest carried by the signed envelope, versions and the digest check of a
// downloaded installer.

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::actualizaciones {

// A release number: up to kPartesVersion numbers, major first. Absent parts count as 0,
// so 1.2 and 1.2.0 are the same version. Compared number by number, major first.
inline constexpr std::size_t kPartesVersion = 4;
struct Version {
  std::array<std::uint32_t, kPartesVersion> partes{};
  auto operator<=>(const Version&) const = default;
};

// Only plain dotted numbers are versions: one to kPartesVersion parts of one to nine ASCII
// digits, separated by single dots, nothing around them. The text becomes part of a file
// name, so anything else (blanks, signs, letters, control or direction characters) is
// refused rather than read leniently.
std::optional<Version> leer_version(std::string_view texto);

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
  std::string version;  // as written; leer_version accepts it
  std::string notas;    // "" when absent
  std::map<std::string, Descarga, std::less<>> plataformas;  // the members present
};

// The payload of a verified envelope, or nothing when it is not JSON, a required member
// is missing or of the wrong type, or the version is not a plain dotted number.
std::optional<Manifiesto> leer_manifiesto(std::string_view contenido);

const Descarga* descarga_para_este_sistema(const Manifiesto& m);

// "Lumo-Player-{version}-setup.exe", or nothing when the text is not a version.
std::optional<std::string> nombre_instalador(std::string_view version);

std::string sha256_hex(std::string_view datos);  // 64 lowercase hexadecimal digits

// True when the digest `calculado` (from sha256_hex) is `anunciado` (trimmed, ASCII case
// ignored, same length).
bool coincide_hex(std::string_view calculado, std::string_view anunciado);

}  // namespace lumo::actualizaciones
