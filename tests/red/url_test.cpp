/*
 * Checks how addresses are parsed, normalised, resolved against a base and turned into the
 * destination of a plain HTTP request. Fixed tables cover parsing and resolving, and also
 * destino_http, which works from the handle that preparar_url returns. destino_http_sencillo takes
 * the raw text instead, so a seeded random test compares each destination it accepts with the
 * parts libcurl reports for the same address. The tests share no state, and a failed ASSERT inside
 * a loop ends that test, leaving its later cases unrun.
 */
#include "red/url.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace {

using lumo::red::analizar_url;
using lumo::red::destino_http;
using lumo::red::destino_http_sencillo;
using lumo::red::preparar_url;
using lumo::red::resolver_url;

struct CasoUrl {
  const char* entrada;
  const char* esperada;  // nullptr: must fail
  // Prints only the input, because esperada may be null and must not be streamed as a C string.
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
    // An empty text is found at position 0 of any string, so the check that the error doesn't echo
    // the input only makes sense for a non-empty one.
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

// A relative reference replaces the last segment and drops the base query: "c?y=1" against
// "/a/b?x" gives "/a/c?y=1". "../z" climbs from "/a/" to the root, and "//otro:9/x" keeps nothing
// of the base but its scheme.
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
  // Carries the port only when it isn't 80, and keeps the brackets of an IPv6 address, which host
  // drops.
  const char* cabecera_host;
  const char* objetivo;
};

TEST(DestinoHttp, FormasComunesYRaras) {
  // Raw bytes in the path come out percent-encoded in lower case, while those in the query pass
  // unchanged. The literals are split before "deo" because d and e are hex digits and would
  // otherwise extend the \x escape.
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
    // The address has already parsed by here, so an empty result is destino_http declining it, not
    // a parse failure.
    if (!c.host) {
      EXPECT_FALSE(d.has_value());
      continue;
    }
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->host, c.host);
    EXPECT_EQ(d->puerto, c.puerto);
    EXPECT_EQ(d->cabecera_host, c.cabecera_host);
    EXPECT_EQ(d->objetivo, c.objetivo);
    // The text keeps the fragment, as analizar_url does, although objetivo leaves it out.
    EXPECT_EQ(d->texto, analizar_url(c.entrada).url);
  }
}

// What libcurl's parser says of an address, part by part, as a request would use it.
struct PartesSegunLibcurl {
  std::string host;
  unsigned puerto = 0;
  std::string objetivo;  // path (encoded as libcurl sends it) and query
  std::string texto;     // the whole normalised address
};

PartesSegunLibcurl segun_libcurl(Curl_URL& url) {
  // libcurl allocates the text, so it is copied and then released with curl_free; a part that
  // can't be obtained becomes nullopt.
  auto parte = [&](CURLUPart que, unsigned banderas = 0) -> std::optional<std::string> {
    char* t = nullptr;
    if (curl_url_get(&url, que, &t, banderas) != CURLUE_OK || !t) return std::nullopt;
    std::string r(t);
    curl_free(t);
    return r;
  };
  PartesSegunLibcurl p;
  p.host = parte(CURLUPART_HOST).value_or("");
  // Without CURLU_DEFAULT_PORT, an address that names no port would yield none, and the fallback
  // would give 0 instead of 80.
  p.puerto = static_cast<unsigned>(std::stoul(parte(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("0")));
  p.objetivo = parte(CURLUPART_PATH, CURLU_URLENCODE).value_or("/");
  // libcurl returns the query without its question mark, so it is put back.
  if (auto q = parte(CURLUPART_QUERY)) p.objetivo += "?" + *q;
  p.texto = parte(CURLUPART_URL).value_or("");
  return p;
}

// The reader without the parser must agree with the parser on everything it accepts.
// Addresses are put together from pieces that normalisation would leave alone or
// change, and from hosts the parser reads as numbers.
TEST(DestinoHttpSencillo, CoincideConElAnalizadorEnLoQueAcepta) {
  // Several of these are other spellings of an IPv4 address: 2130706433 is 0x7f000001, that is
  // 127.0.0.1.
  const std::string hosts[] = {"h", "H.Ex", "127.0.0.1", "255.255.255.255", "a-b.c", "h.", "-h",
                               "xn--a.b", "127.1", "0x7f.0.0.1", "2130706433", "010.0.0.1",
                               "1.2.3.256", "1.2.3.4.5", "1.2.3.04", "cafe.be", "ff.ee", "0",
                               ".h", "a..b", "[::1]", "u:p@h", "u@h", "h%41"};
  const std::string puertos[] = {"", ":80", ":8080", ":65535", ":080", ":0", ":65536", ":", ":8a"};
  const std::string piezas[] = {
      "a", "Z", "0", "/", "//", "?", "&", "=", ":", "@", "!", "$", "'", "(", ")", "*", "+", ",", ";",
      "~", "-", "_", "%41", "%2F", ".", "..", "/../", "/./", "/.", "/..",
      // Beyond here, only the parser's business.
      "%", "%4g", "[", "]", "\"", "<", ">", "\\", "^", "`", "{", "|", "}", "#", " ", "\xc3\xa1"};
  // Counts the entries of piezas before the inner comment; it must change whenever a piece is
  // added to or removed from that first group.
  constexpr std::size_t kPiezasSeguras = 30;
  std::mt19937 azar(11);
  int aceptadas = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string u = (azar() % 8 ? "http://" : azar() % 2 ? "HTTP://" : "https://") +
                     hosts[azar() % std::size(hosts)] + puertos[azar() % std::size(puertos)];
    // Half of the addresses draw only from the first group, so that enough of them are accepted to
    // be compared.
    std::size_t tope = azar() % 2 ? kPiezasSeguras : std::size(piezas);
    // Adds zero to seven pieces with no slash forced in between, so a piece can also extend the
    // port: ":80" followed by "0" reads as port 800.
    for (int j = static_cast<int>(azar() % 8); j > 0; --j) u += piezas[azar() % tope];
    auto rapido = destino_http_sencillo(u);
    // Declining an address is never an error here; only a wrong answer is.
    if (!rapido) continue;
    ++aceptadas;
    SCOPED_TRACE(u);
    auto analizada = preparar_url(u);
    ASSERT_TRUE(analizada.ok) << analizada.error;
    auto esperado = segun_libcurl(*analizada.url);
    ASSERT_EQ(rapido->host, esperado.host);
    ASSERT_EQ(rapido->puerto, esperado.puerto);
    ASSERT_EQ(rapido->objetivo, esperado.objetivo);
    ASSERT_EQ(rapido->texto, esperado.texto);
    ASSERT_EQ(rapido->cabecera_host,
              esperado.puerto == 80 ? esperado.host : esperado.host + ":" + std::to_string(esperado.puerto));
  }
  // The common shapes must actually take this path, or it saves nothing.
  EXPECT_GT(aceptadas, 1000);
  // The count could be reached with odd shapes alone, so typical addresses are also checked one by
  // one.
  for (const char* comun : {"http://panel.ejemplo.tv:8080/live/usuario/clave/1234.ts",
                            "http://10.0.0.2/hls/canal.m3u8?token=abc%2Fdef&x=1",
                            "http://h:25461/movie/u/p/99.mkv"})
    EXPECT_TRUE(destino_http_sencillo(comun).has_value()) << comun;
}

}  // namespace
