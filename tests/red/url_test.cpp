#include "red/url.h"

#include <gtest/gtest.h>

namespace {

using lumo::red::analizar_url;
using lumo::red::destino_http;
using lumo::red::preparar_url;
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

// Where a plain-http request goes and what its request line and Host header say. The
// common shape is read from the normalised text, the rest part by part: both must agree
// with what libcurl itself would send.
struct CasoDestino {
  const char* entrada;
  const char* host;  // nullptr: not for the plain-http path
  std::uint16_t puerto;
  const char* cabecera_host;
  const char* objetivo;
};

TEST(DestinoHttp, FormasComunesYRaras) {
  const CasoDestino casos[] = {
      {"http://h:8080/u/p/1.ts", "h", 8080, "h:8080", "/u/p/1.ts"},
      {"http://h", "h", 80, "h", "/"},
      {"http://h:80/a", "h", 80, "h", "/a"},
      {"http://h:080/a", "h", 80, "h", "/a"},
      {"http://h/a/../b?x=1&y=%41#frag", "h", 80, "h", "/b?x=1&y=%41"},
      {"http://h/a?", "h", 80, "h", "/a?"},
      {"HTTP://Servidor.Ejemplo:81/x", "Servidor.Ejemplo", 81, "Servidor.Ejemplo:81", "/x"},
      {"http://[::1]:81/x?y", "::1", 81, "[::1]:81", "/x?y"},
      {"http://h/v\xc3\xad" "deo?q=\xc3\xa1", "h", 80, "h", "/v%c3%ad" "deo?q=\xc3\xa1"},
      {"http://u:p@h/x", nullptr, 0, nullptr, nullptr},
      {"http://u@h/x", nullptr, 0, nullptr, nullptr},
      {"https://h/x", nullptr, 0, nullptr, nullptr},
      {"ftp://h/x", nullptr, 0, nullptr, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    auto u = preparar_url(c.entrada);
    ASSERT_TRUE(u.ok) << u.error;
    auto d = destino_http(*u.url);
    if (!c.host) {
      EXPECT_FALSE(d.has_value());
      continue;
    }
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->host, c.host);
    EXPECT_EQ(d->puerto, c.puerto);
    EXPECT_EQ(d->cabecera_host, c.cabecera_host);
    EXPECT_EQ(d->objetivo, c.objetivo);
    EXPECT_EQ(d->texto, analizar_url(c.entrada).url);
  }
}

}  // namespace
