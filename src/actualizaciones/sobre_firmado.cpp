/*
 * Opens a signed envelope and hands out its payload only once the signature has been verified. The
 * text is split at its dots, both encoded parts are decoded, the payload's key number selects an
 * entry of the key table, and that key checks the signature. The number is therefore read from a
 * payload not yet verified, and serves only to choose the key. Each failure returns its own
 * message and no payload. The built-in table is parsed once from a build setting and then shared.
 */
#include "actualizaciones/sobre_firmado.h"

#include <charconv>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "actualizaciones/texto.h"
#include "ajustes_compilacion.h"

namespace lumo::actualizaciones {

#ifndef LUMO_PRUEBA
// The throwaway test key (herramientas/claves-prueba) must never be trusted by a
// release build, whatever its build settings say.
static_assert(std::string_view(ajustes::kClavesActualizacion)
                      .find("NnSe6XRvWBj7T4tDJJ8wkp1BocwIjV8uzNutPSaxjNE=") ==
                  std::string_view::npos,
              "la clave de pruebas del actualizador no puede ir en un build de producto");
#endif

namespace {

// sodium_init may be called repeatedly: it returns 1 when the library is already set up, and only
// a negative result is a failure.
std::optional<std::string> decodificar(std::string_view texto, int variante) {
  if (sodium_init() < 0) return std::nullopt;
  // Room for the longest possible result, with or without padding: 43 unpadded characters hold 32
  // bytes and get 10 * 3 + 3 = 33. The string is cut to the real length after decoding.
  std::string salida(texto.size() / 4 * 3 + 3, '\0');
  size_t largo = 0;
  // No ignore set and no end pointer: every character must belong to the encoding.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(salida.data()), salida.size(),
                        texto.data(), texto.size(), nullptr, &largo, nullptr, variante) != 0)
    return std::nullopt;
  salida.resize(largo);
  return salida;
}

// Reads `k` of the payload: an integer 0-255, or nothing.
std::optional<std::uint8_t> numero_de_clave(const std::string& contenido) {
  auto doc = nlohmann::json::parse(contenido, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto k = doc.find("k");
  if (k == doc.end() || !k->is_number_unsigned()) return std::nullopt;
  auto n = k->get<std::uint64_t>();
  if (n > 255) return std::nullopt;
  return static_cast<std::uint8_t>(n);
}

}  // namespace

TablaClaves leer_tabla_claves(std::string_view texto) {
  TablaClaves tabla;
  while (!texto.empty()) {
    auto fin = texto.find(';');
    auto entrada = recortar(texto.substr(0, fin));
    // Advances before the entry is examined, so the `continue` statements below cannot repeat it.
    // An empty entry, as left by a doubled ';', has no '=' and is skipped.
    texto = fin == std::string_view::npos ? std::string_view{} : texto.substr(fin + 1);
    // The first '=' is the separator; later ones are base64 padding and stay in the key text.
    auto igual = entrada.find('=');
    if (igual == std::string_view::npos) continue;
    auto numero = recortar(entrada.substr(0, igual));
    unsigned n = 0;
    auto [p, ec] = std::from_chars(numero.data(), numero.data() + numero.size(), n);
    // The number must use up its whole text: "3x" stops at the x and is skipped. The range test
    // comes before the cast, which would otherwise turn 256 into 0.
    if (ec != std::errc{} || p != numero.data() + numero.size() || numero.empty() || n > 255)
      continue;
    tabla.push_back(
        {static_cast<std::uint8_t>(n), std::string(recortar(entrada.substr(igual + 1)))});
  }
  return tabla;
}

const TablaClaves& tabla_claves_incorporada() {
  static const TablaClaves tabla = leer_tabla_claves(ajustes::kClavesActualizacion);
  return tabla;
}

std::optional<std::string> decodificar_base64url(std::string_view texto) {
  return decodificar(texto, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> decodificar_base64(std::string_view texto) {
  return decodificar(texto, sodium_base64_VARIANT_ORIGINAL);
}

SobreVerificado verificar_sobre(std::string_view texto, const TablaClaves& claves) {
  auto fallo = [](std::string m) { return SobreVerificado{std::nullopt, std::move(m)}; };
  texto = recortar(texto);
  auto punto1 = texto.find('.');
  // Carries "not found" over from the first search, so the next test covers no dot, one dot and
  // more than two.
  auto punto2 = punto1 == std::string_view::npos ? punto1 : texto.find('.', punto1 + 1);
  if (punto2 == std::string_view::npos || texto.find('.', punto2 + 1) != std::string_view::npos)
    return fallo("El sobre firmado no tiene la forma esperada.");
  auto etiqueta = texto.substr(0, punto1);
  auto parte_contenido = texto.substr(punto1 + 1, punto2 - punto1 - 1);
  auto parte_firma = texto.substr(punto2 + 1);
  // The signature covers the text as received, tag included, and not the decoded payload: for
  // "v1.AAA.BBB" the signed bytes are "v1.AAA". Nothing is encoded again before verifying.
  auto firmado = texto.substr(0, punto2);

  if (etiqueta != "v1")
    return fallo("Versión de sobre desconocida: " + utf8_con_reemplazo(etiqueta) + ".");
  auto contenido = decodificar_base64url(parte_contenido);
  if (!contenido) return fallo("El contenido no es base64url.");
  auto firma = decodificar_base64url(parte_firma);
  if (!firma) return fallo("La firma no es base64url.");
  // The verify call takes no length for the signature and reads crypto_sign_BYTES from the
  // pointer, so the size is settled here. The public key gets the same test below.
  if (firma->size() != crypto_sign_BYTES)
    return fallo("La firma no tiene el tamaño de una firma Ed25519.");
  auto k = numero_de_clave(*contenido);
  if (!k) return fallo("El contenido no es legible.");

  const EntradaClave* entrada = nullptr;
  // If the table repeats a number, its first entry wins.
  for (const auto& e : claves)
    if (e.numero == *k) {
      entrada = &e;
      break;
    }
  if (!entrada) return fallo("Firmado con una clave desconocida (" + std::to_string(*k) + ").");
  auto clave = decodificar_base64(entrada->clave);
  if (!clave) return fallo("Clave pública mal escrita en el programa.");
  if (clave->size() != crypto_sign_PUBLICKEYBYTES)
    return fallo("Clave pública con un tamaño que no es el de Ed25519.");
  const auto* pk = reinterpret_cast<const unsigned char*>(clave->data());
  // Refuses non-canonical encodings, points off the curve and small-order points.
  if (crypto_core_ed25519_is_valid_point(pk) != 1) return fallo("Clave pública no válida.");
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(firma->data()),
                                  reinterpret_cast<const unsigned char*>(firmado.data()),
                                  firmado.size(), pk) != 0)
    return fallo("La firma no es válida.");
  return {std::move(contenido), {}};
}

}  // namespace lumo::actualizaciones
