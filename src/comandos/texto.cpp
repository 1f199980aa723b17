#include "comandos/texto.h"

namespace lumo {

namespace {

constexpr std::string_view kReemplazo = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `s`, or, when it is not valid,
// minus the length of its maximal invalid prefix (at least 1).
int medir(std::string_view s) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) return 1;
  int largo;
  unsigned char min2 = 0x80, max2 = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) largo = 2;
  else if (c == 0xE0) largo = 3, min2 = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) largo = 3;
  else if (c == 0xED) largo = 3, max2 = 0x9F;  // no UTF-16 surrogates
  else if (c >= 0xEE && c <= 0xEF) largo = 3;
  else if (c == 0xF0) largo = 4, min2 = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) largo = 4;
  else if (c == 0xF4) largo = 4, max2 = 0x8F;  // nothing above U+10FFFF
  else return -1;
  for (int i = 1; i < largo; ++i) {
    if (static_cast<size_t>(i) >= s.size()) return -i;
    unsigned char lo = i == 1 ? min2 : 0x80, hi = i == 1 ? max2 : 0xBF;
    if (b(i) < lo || b(i) > hi) return -i;
  }
  return largo;
}

}  // namespace

std::string utf8_con_reemplazo(std::string_view bytes) {
  std::string salida;
  salida.reserve(bytes.size());
  size_t inicio_valido = 0, i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    int n = medir(bytes.substr(i));
    if (n > 0) {
      i += static_cast<size_t>(n);
      continue;
    }
    salida.append(bytes.substr(inicio_valido, i - inicio_valido));
    salida.append(kReemplazo);
    i += static_cast<size_t>(-n);
    inicio_valido = i;
  }
  if (inicio_valido == 0) return std::string(bytes);
  salida.append(bytes.substr(inicio_valido));
  return salida;
}

}  // namespace lumo
