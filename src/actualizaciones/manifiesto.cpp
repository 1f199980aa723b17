/*
 * Turns the decoded payload of the envelope into a Manifiesto and supplies the helpers needed
 * around a download. Version text goes through the same strict reader when a manifest is read and
 * when an installer name is built, so neither accepts a form the other refuses. Digest checking is
 * split in two: one function hashes the bytes to lowercase hexadecimal, the other compares that
 * text with the announced one. Bad input comes back as an empty optional, a null pointer or false,
 * and JSON parsing runs with exceptions turned off.
 */
#include "actualizaciones/manifiesto.h"

#include <charconv>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "actualizaciones/texto.h"

namespace lumo::actualizaciones {

namespace {

using Json = nlohmann::json;

// A JSON null counts as absent: `"notas": null` reads as no notes, while a null `version` is
// refused as missing.
const Json* miembro(const Json& o, const char* clave) {
  auto it = o.find(clave);
  return it == o.end() || it->is_null() ? nullptr : &*it;
}

std::optional<Descarga> leer_descarga(const Json& d) {
  if (!d.is_object()) return std::nullopt;
  auto* url = miembro(d, "url");
  auto* sha = miembro(d, "sha256");
  auto* bytes = miembro(d, "bytes");
  if (!url || !url->is_string() || !sha || !sha->is_string() || !bytes ||
      !bytes->is_number_unsigned())
    return std::nullopt;
  return Descarga{url->get<std::string>(), sha->get<std::string>(),
                  bytes->get<std::uint64_t>()};
}

}  // namespace

// For "1.2" the first pass stores 1 and drops "1.", the second finds no dot, stores 2 and returns
// {1, 2, 0, 0}. A trailing dot, as in "1.", leaves an empty part that the next pass refuses.
std::optional<Version> leer_version(std::string_view texto) {
  Version v;
  for (std::size_t i = 0;; ++i) {
    // A fourth dot brings the loop here, so "1.2.3.4.5" is refused before `partes` is indexed past
    // its end.
    if (i == kPartesVersion) return std::nullopt;
    auto punto = texto.find('.');
    auto parte = texto.substr(0, punto);
    // Nine digits always fit in 32 bits, so from_chars cannot overflow below.
    if (parte.empty() || parte.size() > 9 ||
        parte.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    std::from_chars(parte.data(), parte.data() + parte.size(), v.partes[i]);
    if (punto == std::string_view::npos) return v;
    texto.remove_prefix(punto + 1);
  }
}

std::optional<Manifiesto> leer_manifiesto(std::string_view contenido) {
  auto doc = Json::parse(contenido, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto* version = miembro(doc, "version");
  auto* notas = miembro(doc, "notas");
  auto* plataformas = miembro(doc, "plataformas");
  if (!version || !version->is_string() || (notas && !notas->is_string()) || !plataformas ||
      !plataformas->is_object() || !leer_version(version->get_ref<const std::string&>()))
    return std::nullopt;
  Manifiesto m;
  m.version = version->get<std::string>();
  if (notas) m.notas = notas->get<std::string>();
  // The platforms this program knows are checked whichever one it installs from;
  // other members are ignored.
  for (const char* nombre : {"windows", "linux", "android"}) {
    auto* d = miembro(*plataformas, nombre);
    // An absent platform is skipped, but one that is present and malformed rejects the whole
    // manifest.
    if (!d) continue;
    auto descarga = leer_descarga(*d);
    if (!descarga) return std::nullopt;
    m.plataformas.emplace(nombre, std::move(*descarga));
  }
  return m;
}

// The pointer points into `m`, so it must not be used after `m` is gone.
const Descarga* descarga_para_este_sistema(const Manifiesto& m) {
  auto it = m.plataformas.find(kPlataforma);
  return it == m.plataformas.end() ? nullptr : &it->second;
}

std::optional<std::string> nombre_instalador(std::string_view version) {
  // The version comes from a signed manifest, but it still must not turn the file name
  // into a path or disguise its extension.
  if (!leer_version(version)) return std::nullopt;
  return "Lumo-Player-" + std::string(version) + "-setup.exe";
}

std::string sha256_hex(std::string_view datos) {
  unsigned char resumen[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(resumen, reinterpret_cast<const unsigned char*>(datos.data()),
                     datos.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, resumen, sizeof resumen);
  return hex;
}

// Only `anunciado` is folded to lower case, so `calculado` must already be lowercase: ("ab", "AB")
// matches, ("AB", "ab") does not.
bool coincide_hex(std::string_view calculado, std::string_view anunciado) {
  anunciado = recortar(anunciado);
  if (anunciado.size() != calculado.size()) return false;
  for (size_t i = 0; i < calculado.size(); ++i) {
    char a = anunciado[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != calculado[i]) return false;
  }
  return true;
}

}  // namespace lumo::actualizaciones
