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

// Parses `texto` into `u`; with a base already in `u`, a relative reference is
// resolved against it.
UrlPreparada fijar(Url u, std::string_view texto) {
  if (!u) return {false, nullptr, curl_url_strerror(CURLUE_OUT_OF_MEMORY)};
  // The parser needs a NUL-terminated string; an embedded NUL would cut it short.
  if (texto.find('\0') != std::string_view::npos)
    return {false, nullptr, curl_url_strerror(CURLUE_MALFORMED_INPUT)};
  std::string copia(texto);
  CURLUcode r = curl_url_set(u.get(), CURLUPART_URL, copia.c_str(), kBanderas);
  if (r != CURLUE_OK) return {false, nullptr, curl_url_strerror(r)};
  return {true, std::shared_ptr<CURLU>(u.release(), BorrarUrl{}), {}};
}

UrlAnalizada texto_de(const UrlPreparada& p) {
  if (!p.ok) return {false, {}, p.error};
  char* texto = nullptr;
  CURLUcode r = curl_url_get(p.url.get(), CURLUPART_URL, &texto, 0);
  if (r != CURLUE_OK) return {false, {}, curl_url_strerror(r)};
  UrlAnalizada a{true, texto, {}};
  curl_free(texto);
  return a;
}

}  // namespace

UrlPreparada preparar_url(std::string_view texto) { return fijar(Url(curl_url()), texto); }

UrlPreparada resolver_url(const std::shared_ptr<Curl_URL>& base, std::string_view referencia) {
  return fijar(Url(curl_url_dup(base.get())), referencia);
}

UrlAnalizada analizar_url(std::string_view texto) { return texto_de(preparar_url(texto)); }

UrlAnalizada resolver_url(std::string_view base, std::string_view referencia) {
  auto b = preparar_url(base);
  if (!b.ok) return texto_de(b);
  return texto_de(resolver_url(b.url, referencia));
}

}  // namespace lumo::red
