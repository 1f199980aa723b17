/*
 * Decodes and checks the texts of a stream request, and makes the token it is compared with.
 * `leer_consulta` splits the raw query before decoding each part, so an escaped "&" or "=" stays
 * inside its value. The functions share no state.
 */
#include "proxy/consulta.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>

namespace lumo::proxy {

namespace {

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape is kept as written, as browsers' form decoding does.
std::string decodificar(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  // An escape needs two characters after "%", so a "%4" at the end stays as written. "%2F" gives 2
  // * 16 + 15 = 47, a "/".
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      r += ' ';
    } else if (c == '%' && i + 2 < s.size() && valor_hex(s[i + 1]) >= 0 &&
               valor_hex(s[i + 2]) >= 0) {
      r += static_cast<char>(valor_hex(s[i + 1]) * 16 + valor_hex(s[i + 2]));
      i += 2;
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace

std::optional<ConsultaStream> leer_consulta(std::string_view consulta) {
  std::optional<std::string> url, token;
  while (!consulta.empty()) {
    auto amp = consulta.find('&');
    auto par = consulta.substr(0, amp);
    // Without a further "&" the view becomes empty, which ends the loop after this pair.
    consulta = amp == std::string_view::npos ? std::string_view() : consulta.substr(amp + 1);
    if (par.empty()) continue;
    auto igual = par.find('=');
    std::string clave = decodificar(par.substr(0, igual));
    // A key without "=" counts as given, with an empty value; "t=&t=x" is therefore a repetition.
    std::string valor = igual == std::string_view::npos ? "" : decodificar(par.substr(igual + 1));
    std::optional<std::string>* destino = clave == "url" ? &url : clave == "t" ? &token : nullptr;
    if (!destino) continue;
    if (*destino) return std::nullopt;  // a repeated key is ambiguous
    *destino = std::move(valor);
  }
  if (!url || !token) return std::nullopt;
  return ConsultaStream{std::move(*url), std::move(*token)};
}

std::string generar_token() {
  static constexpr std::string_view kAlfabeto = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string t;
  for (int i = 0; i < 32; ++i) {
    // Eight random bytes for each character: with a single byte, 256 = 7 * 36 + 4 would favour the
    // first four letters.
    std::uint64_t v;
    // 2^64 mod 36 leaves a bias below 2^-59: negligible.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
      throw std::runtime_error("sin fuente de azar segura");
    t += kAlfabeto[v % kAlfabeto.size()];
  }
  return t;
}

bool token_coincide(std::string_view dado, std::string_view esperado) {
  // The length is no secret (always 32); the content is compared in constant time.
  return dado.size() == esperado.size() &&
         CRYPTO_memcmp(dado.data(), esperado.data(), esperado.size()) == 0;
}

bool es_imprimible(std::string_view valor) {
  // Line breaks fail, so an accepted value cannot end a header line early; an empty value passes.
  for (unsigned char c : valor)
    if (!((c >= 0x20 && c <= 0x7e) || c == '\t')) return false;
  return true;
}

}  // namespace lumo::proxy
