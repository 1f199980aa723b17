/*
 * Copies text while replacing malformed UTF-8, so the result is valid UTF-8 whatever bytes come
 * in. Each pass takes one ASCII byte, one complete sequence or one broken stretch.
 */
#include "actualizaciones/texto.h"

namespace lumo::actualizaciones {

std::string utf8_con_reemplazo(std::string_view s) {
  static constexpr std::string_view kReemplazo = "\xEF\xBF\xBD";
  std::string salida;
  salida.reserve(s.size());
  size_t i = 0;
  auto byte = [&](size_t j) { return static_cast<unsigned char>(s[j]); };
  while (i < s.size()) {
    unsigned char b = byte(i);
    if (b < 0x80) {
      salida += static_cast<char>(b);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte (no overlongs,
    // no surrogates, nothing above U+10FFFF).
    size_t largo = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) largo = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      largo = 3;
      if (b == 0xE0) min2 = 0xA0;
      if (b == 0xED) max2 = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      largo = 4;
      if (b == 0xF0) min2 = 0x90;
      if (b == 0xF4) max2 = 0x8F;
    }
    // Counts the bytes accepted so far, lead byte included; 0 means the byte cannot start a
    // sequence.
    size_t validos = largo ? 1 : 0;
    while (validos > 0 && validos < largo && i + validos < s.size()) {
      unsigned char c = byte(i + validos);
      unsigned char lo = validos == 1 ? min2 : 0x80, hi = validos == 1 ? max2 : 0xBF;
      if (c < lo || c > hi) break;
      ++validos;
    }
    if (largo && validos == largo) {
      salida.append(s.substr(i, largo));
      i += largo;
    } else {
      salida += kReemplazo;
      // Skips only the accepted prefix: E2 82 41 gives one U+FFFD and then "A". A stray 80 has no
      // prefix, so 1 is used to keep the loop moving.
      i += validos ? validos : 1;
    }
  }
  return salida;
}

}  // namespace lumo::actualizaciones
