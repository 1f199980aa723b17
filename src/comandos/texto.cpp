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

// Walks `bytes` as UTF-8: `valido` gets each run of valid text, `invalido` is called once
// for each maximal invalid subsequence (which becomes one U+FFFD).
template <class Valido, class Invalido>
void recorrer_utf8(std::string_view bytes, Valido valido, Invalido invalido) {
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
    if (i > inicio_valido) valido(bytes.substr(inicio_valido, i - inicio_valido));
    invalido();
    i += static_cast<size_t>(-n);
    inicio_valido = i;
  }
  if (i > inicio_valido) valido(bytes.substr(inicio_valido));
}

bool es_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Escapes of the JSON writer (nlohmann's dump without ensure_ascii): the short forms where
// JSON has one, \u00xx for the other control bytes, everything else as it is.
char escape_corto(unsigned char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

std::size_t largo_escapado(unsigned char c) {
  if (escape_corto(c)) return 2;
  return c < 0x20 ? 6 : 1;
}

void escribir_escapado(std::string& s, std::string_view texto) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t desde = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    auto c = static_cast<unsigned char>(texto[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    s.append(texto.substr(desde, i - desde));
    desde = i + 1;
    if (char e = escape_corto(c)) {
      s.push_back('\\');
      s.push_back(e);
    } else {
      s.append("\\u00");
      s.push_back(kHex[c >> 4]);
      s.push_back(kHex[c & 15]);
    }
  }
  s.append(texto.substr(desde));
}

}  // namespace

std::string utf8_con_reemplazo(std::string_view bytes) {
  std::string salida;
  bool hubo_invalido = false;
  recorrer_utf8(
      bytes, [&](std::string_view v) { salida.append(v); },
      [&] {
        if (!hubo_invalido) salida.reserve(bytes.size());
        hubo_invalido = true;
        salida.append(kReemplazo);
      });
  if (!hubo_invalido) return std::string(bytes);
  return salida;
}

bool es_texto(std::string_view bytes) {
  // A few stray control bytes are tolerated, and one in a thousand of a long answer.
  const std::size_t tolerados = 64 + bytes.size() / 1000;
  std::size_t controles = 0;
  for (char c : bytes)
    if (es_control(static_cast<unsigned char>(c)) && ++controles > tolerados) return false;
  return true;
}

std::size_t largo_literal_json(std::string_view bytes) {
  std::size_t largo = 2;
  recorrer_utf8(
      bytes,
      [&](std::string_view v) {
        for (char c : v) largo += largo_escapado(static_cast<unsigned char>(c));
      },
      [&] { largo += kReemplazo.size(); });
  return largo;
}

std::optional<std::string> literal_json(std::string_view bytes, std::size_t maximo,
                                        std::size_t holgura) {
  const std::size_t largo = largo_literal_json(bytes);
  if (largo > maximo) return std::nullopt;
  std::string s;
  s.reserve(largo + holgura);
  s.push_back('"');
  recorrer_utf8(
      bytes, [&](std::string_view v) { escribir_escapado(s, v); },
      [&] { s.append(kReemplazo); });
  s.push_back('"');
  return s;
}

}  // namespace lumo
