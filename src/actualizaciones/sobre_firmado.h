#pragma once
// The signed envelope that carries the update manifest: "v1.<payload>.<signature>",
// payload and signature in unpadded base64url, the signature an Ed25519 signature over
// "v1.<payload>" by the built-in key whose number the payload's member `k` names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::actualizaciones {

struct EntradaClave {
  std::uint8_t numero = 0;
  std::string clave;  // 32-byte Ed25519 public key, padded standard base64
};
using TablaClaves = std::vector<EntradaClave>;

// Reads "número=clave_base64" entries separated by ';'. Entries without '=' or whose
// number is not 0-255 are skipped; the key text is kept as written, so a badly written
// key shows up at verification time with its own message.
TablaClaves leer_tabla_claves(std::string_view texto);

// The table built into this program (build setting kClavesActualizacion).
const TablaClaves& tabla_claves_incorporada();

struct SobreVerificado {
  std::optional<std::string> contenido;  // the decoded payload bytes, when valid
  std::string mensaje;                   // the Spanish reason, when not
};

SobreVerificado verificar_sobre(std::string_view texto, const TablaClaves& claves);

// Strict decoders: no white space, no stray characters, canonical trailing bits.
std::optional<std::string> decodificar_base64url(std::string_view texto);  // no padding
std::optional<std::string> decodificar_base64(std::string_view texto);     // padded

}  // namespace lumo::actualizaciones
