// lumo-firmar-manifiesto SEMILLA < contenido.json > manifiesto.txt
//
// SEMILLA is a file holding a 32-byte Ed25519 seed in standard base64 (for tests:
// herramientas/claves-prueba/clave-actualizaciones-prueba.semilla). The JSON on the
// standard input is signed as it is (its member `k` must name the key) and the envelope
// "v1.<payload>.<signature>" is written to the standard output. For example, with an
// installer file `instalador` served by `python3 -m http.server 8000` from a folder that
// also holds descargas/manifiesto.txt:
//
//   suma=$(sha256sum instalador | cut -d' ' -f1); bytes=$(stat -c%s instalador)
//   echo "{\"k\":1,\"version\":\"0.2.0\",\"plataformas\":{\"linux\":{
//     \"url\":\"http://127.0.0.1:8000/instalador\",\"sha256\":\"$suma\",\"bytes\":$bytes}}}" |
//     build/prueba/lumo-firmar-manifiesto SEMILLA > descargas/manifiesto.txt
//
// and point the web origin build setting at http://127.0.0.1:8000.

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <sodium.h>

#include "actualizaciones/sobre_firmado.h"
#include "actualizaciones/texto.h"

using namespace lumo::actualizaciones;

namespace {

std::string base64url(const unsigned char* datos, size_t n) {
  std::string s(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(s.data(), s.size(), datos, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  s.resize(s.size() - 1);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: lumo-firmar-manifiesto SEMILLA < contenido.json > manifiesto.txt\n";
    return 2;
  }
  if (sodium_init() < 0) return 1;
  std::ifstream f(argv[1]);
  std::stringstream ss;
  ss << f.rdbuf();
  auto semilla = decodificar_base64(recortar(ss.str()));
  if (!f || !semilla || semilla->size() != crypto_sign_SEEDBYTES) {
    std::cerr << "la semilla no es una clave Ed25519 de 32 bytes en base64\n";
    return 1;
  }
  unsigned char publica[crypto_sign_PUBLICKEYBYTES], secreta[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(publica, secreta,
                           reinterpret_cast<const unsigned char*>(semilla->data()));

  std::string contenido(std::istreambuf_iterator<char>(std::cin), {});
  auto firmado = "v1." + base64url(reinterpret_cast<const unsigned char*>(contenido.data()),
                                   contenido.size());
  unsigned char firma[crypto_sign_BYTES];
  crypto_sign_detached(firma, nullptr, reinterpret_cast<const unsigned char*>(firmado.data()),
                       firmado.size(), secreta);
  auto sobre = firmado + "." + base64url(firma, sizeof firma);
  sodium_memzero(secreta, sizeof secreta);

  // Refuse to write an envelope this key cannot vouch for (k missing or not this key).
  std::string clave(sodium_base64_ENCODED_LEN(sizeof publica, sodium_base64_VARIANT_ORIGINAL),
                    '\0');
  sodium_bin2base64(clave.data(), clave.size(), publica, sizeof publica,
                    sodium_base64_VARIANT_ORIGINAL);
  clave.resize(clave.size() - 1);
  TablaClaves tabla;
  for (int k = 0; k < 256; ++k) tabla.push_back({static_cast<std::uint8_t>(k), clave});
  auto comprobado = verificar_sobre(sobre, tabla);
  if (!comprobado.contenido) {
    std::cerr << comprobado.mensaje << "\n";
    return 1;
  }
  std::cout << sobre << "\n";
  return 0;
}
