/*
 * Checks how raw bytes become text fit for JSON, and how text is told apart from binary. One table
 * drives two tests: the decoded string, and the JSON literal, whose expected value is that string
 * serialised. A second table probes the limit on control bytes from both sides.
 */
#include "comandos/texto.h"

#include <gtest/gtest.h>

#include <limits>

#include "lib/tabla_comandos.h"

namespace {

struct CasoTexto {
  std::string entrada;
  std::string esperada;
  // GoogleTest prints a parameter through this, so invalid UTF-8 shows as hex. The unsigned byte
  // keeps both indexes in 0 to 15: \xF3 prints f3.
  friend void PrintTo(const CasoTexto& c, std::ostream* os) {
    *os << "hex_";
    for (unsigned char b : c.entrada) *os << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
  }
};

class Utf8ConReemplazo : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(Utf8ConReemplazo, ReemplazaCadaSubsecuenciaInvalidaMaximal) {
  EXPECT_EQ(lumo::utf8_con_reemplazo(GetParam().entrada), GetParam().esperada);
}

// The literal that crosses the bridge is the one the JSON writer makes of the decoded text.
TEST_P(Utf8ConReemplazo, ElLiteralEsElDelEscritorJson) {
  const std::string esperado = lumo::Json(GetParam().esperada).dump();
  auto literal = lumo::literal_json(GetParam().entrada, esperado.size(), 32);
  ASSERT_TRUE(literal);
  EXPECT_EQ(*literal, esperado);
  EXPECT_GE(literal->capacity(), literal->size() + 32);
  // Even an empty string dumps as two quotes, so the subtraction cannot wrap.
  EXPECT_FALSE(lumo::literal_json(GetParam().entrada, esperado.size() - 1))
      << "el máximo cuenta el literal escapado";
}

// The UTF-8 bytes of U+FFFD. Keep the space in R "n": without it the compiler would read a raw
// string prefix.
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
                      CasoTexto{"\x80\xBF", R R},                       // lone continuations
                      CasoTexto{std::string("\0\x01\x1f\x7f\"\\/\b\f\n\r\t", 12),
                                std::string("\0\x01\x1f\x7f\"\\/\b\f\n\r\t", 12)},
                      CasoTexto{"\x01\xE1\"", "\x01" R "\""}));
#undef R

struct CasoEsTexto {
  const char* nombre;
  std::string bytes;
  bool texto;
};

class EsTexto : public ::testing::TestWithParam<CasoEsTexto> {};

TEST_P(EsTexto, SoloUnosPocosBytesDeControl) {
  EXPECT_EQ(lumo::es_texto(GetParam().bytes), GetParam().texto);
}

// Places the control bytes at a fixed step: 64 in 999 bytes fall on multiples of 15, up to 945.
// More controls than bytes would make the step 0.
std::string lista_con(std::size_t bytes, char control, std::size_t controles) {
  std::string s(bytes, 'a');
  for (std::size_t i = 0; i < controles; ++i) s[i * (bytes / controles)] = control;
  return s;
}

// The pairs around the limit fit 64 control bytes plus one per full 1000 bytes: 64 for 999, 1064
// for 1,000,000. Newlines and tabs do not count.
INSTANTIATE_TEST_SUITE_P(
    Casos, EsTexto,
    ::testing::Values(
        CasoEsTexto{"Vacio", "", true},
        CasoEsTexto{"LineasYTabuladores",
                    std::string(100'000, '\n') + std::string(1000, '\t') + "\r", true},
        CasoEsTexto{"UnosPocosSueltos", lista_con(999, '\x1f', 64), true},
        CasoEsTexto{"UnoDeMasEnLoPequeno", lista_con(999, '\x1f', 65), false},
        CasoEsTexto{"UnoPorMilEnLoGrande", lista_con(1'000'000, '\x0b', 1064), true},
        CasoEsTexto{"MasDeUnoPorMil", lista_con(1'000'000, '\x0b', 1065), false},
        CasoEsTexto{"Ceros", std::string(4096, '\0'), false},
        CasoEsTexto{"Binario", lista_con(1 << 20, '\x01', 1 << 19), false}),
    [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace
