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

// The parser needs a NUL-terminated string; an embedded NUL would cut it short.
CURLUcode fijar_codigo(CURLU* u, std::string_view texto);

UrlAnalizada fijar(CURLU* u, std::string_view texto) {
  CURLUcode r = fijar_codigo(u, texto);
  if (r != CURLUE_OK) return {false, {}, curl_url_strerror(r)};
  return texto_de(u);
}

CURLUcode fijar_codigo(CURLU* u, std::string_view texto) {
  if (texto.find('\0') != std::string_view::npos) return CURLUE_MALFORMED_INPUT;
  std::string copia(texto);
  return curl_url_set(u, CURLUPART_URL, copia.c_str(), kBanderas);
}

UrlPreparada preparada(Url u, CURLUcode r) {
  if (r != CURLUE_OK) return {false, nullptr, curl_url_strerror(r)};
  return {true, std::shared_ptr<CURLU>(u.release(), BorrarUrl{}), {}};
}

}  // namespace

UrlPreparada preparar_url(std::string_view texto) {
  Url u(curl_url());
  if (!u) return {false, nullptr, curl_url_strerror(CURLUE_OUT_OF_MEMORY)};
  CURLUcode r = fijar_codigo(u.get(), texto);
  return preparada(std::move(u), r);
}

UrlPreparada resolver_url(const std::shared_ptr<Curl_URL>& base, std::string_view referencia) {
  Url u(curl_url_dup(base.get()));
  if (!u) return {false, nullptr, curl_url_strerror(CURLUE_OUT_OF_MEMORY)};
  // With a base already set, curl_url_set resolves a relative reference against it.
  CURLUcode r = fijar_codigo(u.get(), referencia);
  return preparada(std::move(u), r);
}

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
