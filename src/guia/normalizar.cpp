/*
 * Brings channel names to a form that can be compared directly, and turns XMLTV times and shift
 * values into seconds. A name is decoded one code point at a time, folded to lower-case letters
 * and digits, gathered into words and joined again without its quality words. A time passes a
 * digit count and range checks, becomes days and seconds since the epoch, and then has its offset
 * taken off. Apart from constant tables nothing is shared, so calls need no order.
 */
#include "guia/normalizar.h"

#include <array>
#include <cmath>
#include <vector>

namespace lumo::guia {

namespace {

// One code point of `s` from `i`; a byte that does not start valid UTF-8 is read as
// Latin-1 (guides and lists in Latin-1 without saying so are common).
char32_t siguiente(std::string_view s, std::size_t &i) {
  // Needs i < s.size(), and moves i on by at least one, which is what ends the caller's loop. A
  // stray continuation byte gives length 0. A sequence cut short by the end is read as one byte
  // too: in a Latin-1 "España" the byte F1 claims four bytes, only two are left, and it is
  // returned as "ñ".
  auto b = static_cast<unsigned char>(s[i]);
  int largo = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (largo <= 1 || i + largo > s.size()) {
    ++i;
    return b;
  }
  // The mask keeps the lead byte's own bits: 0x1f, 0x0f or 0x07 for two, three or four bytes. C3
  // A9 gives 3, then 3 << 6 | 0x29 = 0xE9, "é".
  char32_t c = b & (0x7f >> largo);
  for (int k = 1; k < largo; ++k) {
    auto x = static_cast<unsigned char>(s[i + k]);
    if ((x & 0xc0) != 0x80) {
      ++i;
      return b;
    }
    c = (c << 6) | (x & 0x3f);
  }
  i += largo;
  return c;
}

void poner_utf8(std::string &s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xc0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xe0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    s += static_cast<char>(0xf0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Latin-1 letters from U+00C0 and Latin Extended-A (U+0100 to U+017F) without their marks;
// ' ' marks a sign that separates words (× and ÷).
constexpr std::string_view kLatin1 = "aaaaaaaceeeeiiiidnooooo ouuuuyts"
                                     "aaaaaaaceeeeiiiidnooooo ouuuuyty";
// Indexed by c - 0x100, one ASCII letter per code point: a letter added or lost shifts all that
// follow, and the assertion below notices only a changed length.
constexpr std::string_view kLatinA = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii"
                                     "iijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssss"
                                     "ttttttuuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(kLatin1.size() == 64 && kLatinA.size() == 128);

bool es_calidad(std::string_view p) {
  return p == "hd" || p == "fhd" || p == "uhd" || p == "4k" || p == "sd";
}

bool es_digito(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

std::string minusculas_ascii(std::string_view s) {
  std::string r(s);
  for (auto &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return r;
}

std::string normalizar_nombre(std::string_view nombre) {
  // The last element is the word being built. cortar() always leaves it empty, so the final
  // pop_back() drops no real word. "Cine +1HD" becomes "cine", "+1", "hd" and is returned as "cine
  // +1".
  std::vector<std::string> palabras(1);
  auto cortar = [&] {
    if (palabras.back() == "+") palabras.back().clear(); // a lone plus sign is punctuation
    if (!palabras.back().empty()) palabras.emplace_back();
  };
  for (std::size_t i = 0; i < nombre.size();) {
    char32_t c = siguiente(nombre, i);
    char letra = 0;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      letra = static_cast<char>(c);
    } else if (c >= 'A' && c <= 'Z') {
      letra = static_cast<char>(c | 0x20);
    } else if (c >= 0xc0 && c <= 0xff) {
      letra = kLatin1[c - 0xc0];
    } else if (c >= 0x100 && c <= 0x17f) {
      letra = kLatinA[c - 0x100];
    } else if (c == '+') {
      cortar();
      palabras.back().assign(1, '+');
      continue;
    } else if (c >= 0x180 && !(c >= 0x2000 && c <= 0x206f) && !(c >= 0x3000 && c <= 0x303f)) {
      // Other scripts (Greek, Cyrillic, Arabic, CJK…) are kept as they are.
      if (palabras.back() == "+") cortar();
      poner_utf8(palabras.back(), c);
      continue;
    }
    // Whatever matched no branch above ends the word: blanks, ASCII punctuation, U+0080 to U+00BF
    // and the two punctuation blocks left out of the last branch. "L'Équipe" gives "l equipe".
    if (letra == 0 || letra == ' ') {
      cortar();
      continue;
    }
    // "+1" takes digits only: "+1hd" is "+1" and "hd".
    if (!palabras.back().empty() && palabras.back()[0] == '+' && !es_digito(letra)) cortar();
    palabras.back() += letra;
  }
  cortar();
  palabras.pop_back();
  // Stays true when every word is a quality word, so "HD" gives "hd" while "Cine HD" gives "cine".
  // A name of punctuation alone has no words and gives an empty text.
  bool solo_calidad = true;
  for (const auto &p : palabras)
    solo_calidad = solo_calidad && es_calidad(p);
  std::string r;
  for (const auto &p : palabras) {
    if (!solo_calidad && es_calidad(p)) continue;
    if (!r.empty()) r += ' ';
    r += p;
  }
  return r;
}

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), as in H. Hinnant's
// "chrono-compatible low-level date algorithms".
std::int64_t dias_desde_epoca(int y, unsigned m, unsigned d) {
  // The year is counted from March, so that a leap day falls at its end and month lengths follow
  // one formula. For 2000-03-01 the era is 5 and doe is 0: 5 * 146097 - 719468 = day 11017.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// `m` must be 1 to 12, since it indexes the table; the caller tests the month before it calls.
unsigned dias_del_mes(int y, unsigned m) {
  static constexpr std::array<unsigned, 12> kDias{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool bisiesto = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && bisiesto ? 29 : kDias[m - 1];
}

// Checks neither bounds nor characters: the caller must already know that the range holds digits.
int numero(std::string_view s, std::size_t desde, std::size_t largo) {
  int n = 0;
  for (std::size_t i = desde; i < desde + largo; ++i)
    n = n * 10 + (s[i] - '0');
  return n;
}

std::string_view recortar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

} // namespace

std::optional<std::int64_t> leer_fecha_xmltv(std::string_view texto) {
  texto = recortar(texto);
  std::size_t cifras = 0;
  while (cifras < texto.size() && es_digito(texto[cifras]))
    ++cifras;
  // Only whole fields are accepted, from a bare date (8) to seconds (14); this also guarantees the
  // digits that numero() reads below.
  if (cifras != 8 && cifras != 10 && cifras != 12 && cifras != 14) return std::nullopt;
  int y = numero(texto, 0, 4);
  unsigned m = static_cast<unsigned>(numero(texto, 4, 2));
  unsigned d = static_cast<unsigned>(numero(texto, 6, 2));
  int h = cifras >= 10 ? numero(texto, 8, 2) : 0;
  int mi = cifras >= 12 ? numero(texto, 10, 2) : 0;
  int s = cifras >= 14 ? numero(texto, 12, 2) : 0;
  // The month is tested before dias_del_mes() uses it. Second 60, a leap second, is let through
  // and counts as the first second of the next minute.
  if (y < 1970 || y > 2200 || m < 1 || m > 12 || d < 1 || d > dias_del_mes(y, m) || h > 23 ||
      mi > 59 || s > 60)
    return std::nullopt;
  std::int64_t t = dias_desde_epoca(y, m, d) * 86400 + h * 3600 + mi * 60 + s;
  auto zona = recortar(texto.substr(cifras));
  if (zona.empty() || zona == "Z" || zona == "UTC" || zona == "GMT") return t;
  if (zona[0] != '+' && zona[0] != '-') return std::nullopt;
  int signo = zona[0] == '-' ? -1 : 1;
  zona.remove_prefix(1);
  std::string hhmm;
  // A colon may stand only after two digits, so "05:30" and "0530" both leave "0530".
  for (std::size_t i = 0; i < zona.size(); ++i) {
    if (es_digito(zona[i]))
      hhmm += zona[i];
    else if (!(zona[i] == ':' && i == 2))
      return std::nullopt;
  }
  if (hhmm.size() != 2 && hhmm.size() != 4) return std::nullopt;
  int oh = numero(hhmm, 0, 2), om = hhmm.size() == 4 ? numero(hhmm, 2, 2) : 0;
  if (oh > 14 || om > 59) return std::nullopt;
  // "+0100" is an hour ahead of UTC: the same instant is an hour earlier in UTC.
  return t - signo * (oh * 3600 + om * 60);
}

std::optional<std::int64_t> leer_desplazamiento(std::string_view texto) {
  texto = recortar(texto);
  if (texto.empty()) return std::nullopt;
  double signo = 1;
  if (texto[0] == '+' || texto[0] == '-') {
    signo = texto[0] == '-' ? -1 : 1;
    texto.remove_prefix(1);
  }
  double entero = 0, fraccion = 0, escala = 1;
  bool cifras = false, coma = false;
  for (char c : texto) {
    if (es_digito(c)) {
      cifras = true;
      if (coma) {
        escala /= 10;
        fraccion += (c - '0') * escala;
      } else {
        entero = entero * 10 + (c - '0');
        // Stops a long run of digits early; the real limit of 24 hours is tested at the end.
        if (entero > 1000) return std::nullopt;
      }
    } else if ((c == '.' || c == ',') && !coma) {
      coma = true;
    } else {
      return std::nullopt;
    }
  }
  double horas = signo * (entero + fraccion);
  // A lone sign or decimal mark has no digits and is refused; exactly 24 hours is still accepted.
  if (!cifras || std::fabs(horas) > 24) return std::nullopt;
  // Rounding absorbs the error of decimal fractions held in binary: "-1,5" gives -5400 and "0,333"
  // gives 1199.
  return static_cast<std::int64_t>(std::llround(horas * 3600));
}

} // namespace lumo::guia
