#include "comandos/texto.h"

#include <gtest/gtest.h>

namespace {

struct CasoTexto {
  std::string entrada;
  std::string esperada;
  friend void PrintTo(const CasoTexto& c, std::ostream* os) {
    *os << "hex_";
    for (unsigned char b : c.entrada) *os << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
  }
};

class Utf8ConReemplazo : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(Utf8ConReemplazo, ReemplazaCadaSubsecuenciaInvalidaMaximal) {
  EXPECT_EQ(lumo::utf8_con_reemplazo(GetParam().entrada), GetParam().esperada);
}

#define R "\xEF\xBF\xBD"
INSTANTIATE_TEST_SUITE_P(
    Casos, Utf8ConReemplazo,
    ::testing::Values(CasoTexto{"", ""}, CasoTexto{"ascii", "ascii"},
                      CasoTexto{"ñ€😀", "ñ€😀"},
                      CasoTexto{"canci\xF3n", "canci" R "n"},          // Latin-1 ó
                      CasoTexto{"\xE1\xE9", R R},                       // two Latin-1 letters
                      CasoTexto{"a\xE2\x82", "a" R},                    // cut at the end
                      CasoTexto{"\xE2\x82x", R "x"},                    // cut in the middle
                      CasoTexto{"\xC0\x80", R R},                       // overlong
                      CasoTexto{"\xED\xA0\x80", R R R},                 // surrogate
                      CasoTexto{"\xF4\x90\x80\x80", R R R R},           // above U+10FFFF
                      CasoTexto{"\x80\xBF", R R}));                     // lone continuations
#undef R

}  // namespace
