#include "red/url.h"

#include <gtest/gtest.h>

namespace {

using lumo::red::analizar_url;
using lumo::red::resolver_url;

struct CasoUrl {
  const char* entrada;
  const char* esperada;  // nullptr: must fail
  friend void PrintTo(const CasoUrl& c, std::ostream* os) { *os << '"' << c.entrada << '"'; }
};

class AnalizarUrl : public ::testing::TestWithParam<CasoUrl> {};

TEST_P(AnalizarUrl, NormalizaOFallaSinRepetirLaEntrada) {
  auto r = analizar_url(GetParam().entrada);
  if (GetParam().esperada) {
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.url, GetParam().esperada);
  } else {
    ASSERT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    if (*GetParam().entrada) {
      EXPECT_EQ(r.error.find(GetParam().entrada), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AnalizarUrl,
    ::testing::Values(CasoUrl{"http://ejemplo.com", "http://ejemplo.com/"},
                      CasoUrl{"https://a.b:8443/x/../y?q=1&r=%20#f", "https://a.b:8443/y?q=1&r=%20#f"},
                      CasoUrl{"ftp://servidor/lista.m3u", "ftp://servidor/lista.m3u"},
                      CasoUrl{"http://u:p@h/ruta?a=b&c=d", "http://u:p@h/ruta?a=b&c=d"},
                      CasoUrl{"secreto-sin-esquema", nullptr}, CasoUrl{"/solo/una/ruta", nullptr},
                      CasoUrl{"http://", nullptr}, CasoUrl{"", nullptr},
                      CasoUrl{"http://a b/", nullptr}));

TEST(ResolverUrl, RelativasYAbsolutas) {
  EXPECT_EQ(resolver_url("http://h:8/a/b?x", "/c/d").url, "http://h:8/c/d");
  EXPECT_EQ(resolver_url("http://h:8/a/b?x", "c?y=1").url, "http://h:8/a/c?y=1");
  EXPECT_EQ(resolver_url("http://h/a/b", "../z").url, "http://h/z");
  EXPECT_EQ(resolver_url("http://h/a", "https://otro/x").url, "https://otro/x");
  EXPECT_EQ(resolver_url("http://h/a", "//otro:9/x").url, "http://otro:9/x");
  EXPECT_FALSE(resolver_url("http://h/a", "http://").ok);
}

}  // namespace
