#include "red/url.h"

#include <curl/curl.h>

#include <memory>

namespace lumo::red {

namespace {

struct BorrarUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, BorrarUrl>;

// Any scheme parses; whether the client speaks it is decided at request time.
constexpr unsigned kBanderas = CURLU_NON_SUPPORT_SCHEME;

UrlAnalizada texto_de(CURLU* u) {
  char* texto = nullptr;
  CURLUcode r = curl_url_get(u, CURLUPART_URL, &texto, 0);
  if (r != CURLUE_OK) return {false, {}, curl_url_strerror(r)};
  UrlAnalizada a{true, texto, {}};
  curl_free(texto);
  return a;
}

UrlAnalizada fijar(CURLU* u, std::string_view texto) {
  // The parser needs a NUL-terminated string; an embedded NUL would cut it short.
  if (texto.find('\0') != std::string_view::npos)
    return {false, {}, curl_url_strerror(CURLUE_MALFORMED_INPUT)};
  std::string copia(texto);
  CURLUcode r = curl_url_set(u, CURLUPART_URL, copia.c_str(), kBanderas);
  if (r != CURLUE_OK) return {false, {}, curl_url_strerror(r)};
  return texto_de(u);
}

}  // namespace

UrlAnalizada analizar_url(std::string_view texto) {
  Url u(curl_url());
  if (!u) return {false, {}, curl_url_strerror(CURLUE_OUT_OF_MEMORY)};
  return fijar(u.get(), texto);
}

UrlAnalizada resolver_url(std::string_view base, std::string_view referencia) {
  Url u(curl_url());
  if (!u) return {false, {}, curl_url_strerror(CURLUE_OUT_OF_MEMORY)};
  if (auto b = fijar(u.get(), base); !b.ok) return b;
  // With a base already set, curl_url_set resolves a relative reference against it.
  return fijar(u.get(), referencia);
}

}  // namespace lumo::red
