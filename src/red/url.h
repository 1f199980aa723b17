#pragma once
// URL parsing with the same parser the HTTP client uses, so that what is accepted here
// is exactly what a request will reach. Error descriptions never contain the URL.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct Curl_URL;  // libcurl's parsed URL (CURLU)

namespace lumo::red {

struct UrlAnalizada {
  bool ok = false;
  std::string url;    // normalised absolute form when ok
  std::string error;  // the parser's description when !ok
};

// Parses an absolute URL of any scheme (an unsupported scheme fails later, at request
// time, as the client's own error).
UrlAnalizada analizar_url(std::string_view texto);

// Resolves `referencia` (absolute, or relative like "/a/b" or "c?d") against `base`.
UrlAnalizada resolver_url(std::string_view base, std::string_view referencia);

// A parsed address the client can use as it is (Peticion::url_analizada), so that a
// request does not parse its URL twice. Read-only once made.
struct UrlPreparada {
  bool ok = false;
  std::shared_ptr<Curl_URL> url;  // when ok
  std::string error;              // the parser's description when !ok
};

// Same acceptance as analizar_url.
UrlPreparada preparar_url(std::string_view texto);

// Same as resolver_url, against an already parsed base.
UrlPreparada resolver_url(const std::shared_ptr<Curl_URL>& base, std::string_view referencia);

// Where a plain-http request for `url` goes, in the forms a request needs: only for
// the http scheme without a user name, password or IPv6 zone; empty otherwise.
struct DestinoHttp {
  std::string host;        // name or IP literal, IPv6 without brackets
  std::uint16_t puerto = 80;
  std::string cabecera_host;  // value of the Host header ("name", "name:8080", "[::1]:81")
  std::string objetivo;       // request target: path and query ("/a/b?c")
  std::string texto;          // the whole address in the parser's normalised form
};
std::optional<DestinoHttp> destino_http(const Curl_URL& url);

// The same for the commonest shape of address, read without the parser:
// "http://host[:port][/path][?query]" in plain ASCII, with a host name or a dotted IPv4
// address, nothing that normalisation would change (dot segments, leading zeros,
// malformed escapes, an empty query) and no user name or fragment. Whatever it accepts,
// preparar_url accepts too and destino_http gives the same answer for; empty means
// "ask the parser", not "invalid".
std::optional<DestinoHttp> destino_http_sencillo(std::string_view texto);

}  // namespace lumo::red
