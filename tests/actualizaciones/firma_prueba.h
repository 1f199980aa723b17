/*
 * Produces the keys and signed envelopes the update tests feed to the verifier. A key pair comes
 * either from the seed file, which gives the same pair on each run, or from libsodium's random
 * generator. Its firmar method then builds the envelope text, using base64url for the parts. The
 * two functions that make a pair call sodium_init first, so a test should get its pair from them
 * before signing.
 */
#pragma once
// Signs envelopes with the throwaway test key of herramientas/claves-prueba, the key
// the test build trusts as number 1.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sodium.h>

#include "actualizaciones/sobre_firmado.h"
#include "actualizaciones/texto.h"

namespace prueba {

// sodium_base64_ENCODED_LEN counts the terminating NUL, and sodium_bin2base64 needs room for it.
// One input byte gives a buffer of 3 that is cut to 2 characters, with no "=" padding.
inline std::string base64url(std::string_view datos) {
  std::string salida(
      sodium_base64_ENCODED_LEN(datos.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(salida.data(), salida.size(),
                    reinterpret_cast<const unsigned char*>(datos.data()), datos.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  salida.resize(salida.size() - 1);  // the terminating NUL
  return salida;
}

inline std::string base64(std::string_view datos) {
  std::string salida(sodium_base64_ENCODED_LEN(datos.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(salida.data(), salida.size(),
                    reinterpret_cast<const unsigned char*>(datos.data()), datos.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  salida.resize(salida.size() - 1);
  return salida;
}

inline std::string leer_archivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) throw std::runtime_error("no se puede leer " + ruta);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Both arrays stay uninitialised until clave_de_prueba or clave_al_azar fills them.
struct ParDeClaves {
  unsigned char publica[crypto_sign_PUBLICKEYBYTES];
  unsigned char secreta[crypto_sign_SECRETKEYBYTES];

  std::string publica_base64() const {
    return base64({reinterpret_cast<const char*>(publica), sizeof publica});
  }

  // "v1.<payload>.<signature>" over `contenido`.
  std::string firmar(std::string_view contenido) const {
    // The signature covers the "v1." prefix and the encoded text, not the raw bytes of contenido.
    std::string firmado = "v1." + base64url(contenido);
    unsigned char firma[crypto_sign_BYTES];
    crypto_sign_detached(firma, nullptr, reinterpret_cast<const unsigned char*>(firmado.data()),
                         firmado.size(), secreta);
    return firmado + "." + base64url({reinterpret_cast<const char*>(firma), sizeof firma});
  }
};

inline ParDeClaves clave_de_prueba() {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  std::string ruta = std::string(LUMO_FUENTES) +
                     "/herramientas/claves-prueba/clave-actualizaciones-prueba.semilla";
  auto semilla = lumo::actualizaciones::decodificar_base64(
      lumo::actualizaciones::recortar(leer_archivo(ruta)));
  // crypto_sign_seed_keypair reads exactly crypto_sign_SEEDBYTES bytes through a bare pointer, so
  // the size must be checked before the call.
  if (!semilla || semilla->size() != crypto_sign_SEEDBYTES)
    throw std::runtime_error("semilla de prueba no válida");
  ParDeClaves par;
  crypto_sign_seed_keypair(par.publica, par.secreta,
                           reinterpret_cast<const unsigned char*>(semilla->data()));
  return par;
}

inline ParDeClaves clave_al_azar() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  ParDeClaves par;
  crypto_sign_keypair(par.publica, par.secreta);
  return par;
}

}  // namespace prueba
