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

// Why an address does not parse, in words the user can read (libcurl's own are English).
std::string descripcion(CURLUcode r) {
  switch (r) {
    case CURLUE_OUT_OF_MEMORY: return "sin memoria";
    case CURLUE_NO_SCHEME:
    case CURLUE_BAD_SCHEME: return "falta el protocolo (http:// o https://) o no es válido";
    case CURLUE_NO_HOST:
    case CURLUE_BAD_HOSTNAME:
    case CURLUE_BAD_IPV6: return "falta el nombre del servidor o no es válido";
    case CURLUE_BAD_PORT_NUMBER: return "el puerto no es válido";
    case CURLUE_BAD_LOGIN:
    case CURLUE_BAD_USER:
    case CURLUE_BAD_PASSWORD: return "el usuario o la contraseña de la dirección no son válidos";
    case CURLUE_BAD_PATH:
    case CURLUE_BAD_QUERY:
    case CURLUE_BAD_FRAGMENT:
      return "la dirección contiene caracteres no permitidos (espacios, saltos de línea)";
    default: return "la dirección no está bien formada";
  }
}

// Parses `texto` into `u`; with a base already in `u`, a relative reference is
// resolved against it.
UrlPreparada fijar(Url u, std::string_view texto) {
  if (!u) return {false, nullptr, descripcion(CURLUE_OUT_OF_MEMORY)};
  // The parser needs a NUL-terminated string; an embedded NUL would cut it short.
  if (texto.find('\0') != std::string_view::npos)
    return {false, nullptr, descripcion(CURLUE_MALFORMED_INPUT)};
  std::string copia(texto);
  CURLUcode r = curl_url_set(u.get(), CURLUPART_URL, copia.c_str(), kBanderas);
  if (r != CURLUE_OK) return {false, nullptr, descripcion(r)};
  return {true, std::shared_ptr<CURLU>(u.release(), BorrarUrl{}), {}};
}

UrlAnalizada texto_de(const UrlPreparada& p) {
  if (!p.ok) return {false, {}, p.error};
  char* texto = nullptr;
  CURLUcode r = curl_url_get(p.url.get(), CURLUPART_URL, &texto, 0);
  if (r != CURLUE_OK) return {false, {}, descripcion(r)};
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

namespace {

// One part of `url`, or empty when it has none.
std::optional<std::string> parte(const Curl_URL& url, CURLUPart que, unsigned banderas = 0) {
  char* texto = nullptr;
  // The parser only reads the handle (its declaration lacks the const).
  if (curl_url_get(const_cast<CURLU*>(&url), que, &texto, banderas) != CURLUE_OK || !texto)
    return std::nullopt;
  std::string r(texto);
  curl_free(texto);
  return r;
}

std::optional<std::uint16_t> leer_puerto(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  unsigned long n = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned long>(c - '0');
    if (n > 65535) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

// Any other address, part by part as the parser gives them.
std::optional<DestinoHttp> destino_por_partes(const Curl_URL& url, std::string texto) {
  auto esquema = parte(url, CURLUPART_SCHEME);
  if (!esquema || *esquema != "http") return std::nullopt;
  if (parte(url, CURLUPART_USER) || parte(url, CURLUPART_PASSWORD) ||
      parte(url, CURLUPART_ZONEID))
    return std::nullopt;
  auto host = parte(url, CURLUPART_HOST);
  auto puerto_texto = parte(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!host || host->empty() || !puerto_texto) return std::nullopt;
  auto puerto = leer_puerto(*puerto_texto);
  if (!puerto) return std::nullopt;
  DestinoHttp d;
  d.puerto = *puerto;
  d.cabecera_host = *host;
  if (d.puerto != 80) d.cabecera_host += ":" + std::to_string(d.puerto);
  d.host = host->size() > 2 && host->front() == '[' && host->back() == ']'
               ? host->substr(1, host->size() - 2)
               : *host;
  // Encoded as libcurl sends it (bytes outside ASCII become %xx; the query goes as it is).
  d.objetivo = parte(url, CURLUPART_PATH, CURLU_URLENCODE).value_or("/");
  if (d.objetivo.empty()) d.objetivo = "/";
  if (auto consulta = parte(url, CURLUPART_QUERY)) d.objetivo += "?" + *consulta;
  d.texto = std::move(texto);
  return d;
}

bool es_alfanumerico(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool es_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A host name the parser keeps as written: letters, digits, '-' and '.', with no empty
// label and not made only of digits, hex letters and 'x' (the parser reads such names as
// numeric IPv4 forms like "0x7f.1" and rewrites them), unless it is already a dotted
// quad in canonical form.
bool host_sencillo(std::string_view h) {
  if (h.empty() || h.front() == '.' || h.find("..") != std::string_view::npos) return false;
  bool solo_numerico = true;
  for (char c : h) {
    if (!es_alfanumerico(c) && c != '-' && c != '.') return false;
    if (!es_hex(c) && c != '.' && c != 'x' && c != 'X') solo_numerico = false;
  }
  if (!solo_numerico) return true;
  int partes = 0;
  std::size_t i = 0;
  while (i <= h.size()) {
    auto punto = h.find('.', i);
    auto parte = h.substr(i, punto == std::string_view::npos ? std::string_view::npos : punto - i);
    if (parte.empty() || parte.size() > 3 || (parte.size() > 1 && parte[0] == '0')) return false;
    int v = 0;
    for (char c : parte) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    ++partes;
    if (punto == std::string_view::npos) break;
    i = punto + 1;
  }
  return partes == 4;
}

// Path and query characters the parser passes through untouched: unreserved, sub-delims,
// ':', '@', '/', '?' and well-formed %xx escapes.
bool resto_sencillo(std::string_view r) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    char c = r[i];
    if (es_alfanumerico(c)) continue;
    switch (c) {
      case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'':
      case '(': case ')': case '*': case '+': case ',': case ';': case '=': case ':':
      case '@': case '/': case '?':
        continue;
      case '%':
        if (i + 2 < r.size() && es_hex(r[i + 1]) && es_hex(r[i + 2])) {
          i += 2;
          continue;
        }
        return false;
      default:
        return false;
    }
  }
  return true;
}

// No "." or ".." segment in the path (the parser removes them).
bool sin_segmentos_de_punto(std::string_view ruta) {
  std::size_t i = 0;
  while (i < ruta.size()) {
    auto barra = ruta.find('/', i);
    auto segmento = ruta.substr(i, barra == std::string_view::npos ? std::string_view::npos : barra - i);
    if (segmento == "." || segmento == "..") return false;
    if (barra == std::string_view::npos) break;
    i = barra + 1;
  }
  return true;
}

}  // namespace

std::optional<DestinoHttp> destino_http_sencillo(std::string_view texto) {
  constexpr std::string_view kEsquema = "http://";
  if (texto.substr(0, kEsquema.size()) != kEsquema) return std::nullopt;
  auto fin_autoridad = texto.find_first_of("/?", kEsquema.size());
  std::string_view autoridad = texto.substr(kEsquema.size(), fin_autoridad == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : fin_autoridad - kEsquema.size());
  std::string_view resto =
      fin_autoridad == std::string_view::npos ? std::string_view() : texto.substr(fin_autoridad);
  DestinoHttp d;
  auto dos_puntos = autoridad.find(':');
  std::string_view host = autoridad.substr(0, dos_puntos);
  if (!host_sencillo(host)) return std::nullopt;
  if (dos_puntos != std::string_view::npos) {
    auto puerto = autoridad.substr(dos_puntos + 1);
    if (puerto.empty() || puerto[0] == '0') return std::nullopt;
    auto n = leer_puerto(puerto);
    if (!n) return std::nullopt;
    d.puerto = *n;
  }
  if (!resto_sencillo(resto) || (!resto.empty() && resto.back() == '?')) return std::nullopt;
  auto interrogacion = resto.find('?');
  if (!sin_segmentos_de_punto(resto.substr(0, interrogacion))) return std::nullopt;
  d.host = host;
  d.cabecera_host = host;
  if (d.puerto != 80) {
    d.cabecera_host += ':';
    d.cabecera_host += std::to_string(d.puerto);
  }
  // The parser writes an absent path as "/".
  if (resto.empty() || resto.front() == '?') d.objetivo = "/";
  d.objetivo += resto;
  d.texto.reserve(kEsquema.size() + autoridad.size() + d.objetivo.size());
  d.texto.append(texto.substr(0, kEsquema.size() + autoridad.size()));
  d.texto += d.objetivo;
  return d;
}

std::optional<DestinoHttp> destino_http(const Curl_URL& url) {
  auto texto = parte(url, CURLUPART_URL);
  if (!texto) return std::nullopt;
  // The parser's own text of a common address has the simple shape: one call to the
  // parser instead of one per part.
  if (auto d = destino_http_sencillo(*texto)) {
    // An empty query ("/a?") is sent with its "?", but the normalised text drops it.
    if (d->objetivo.find('?') == std::string::npos && parte(url, CURLUPART_QUERY)) d->objetivo += '?';
    return d;
  }
  return destino_por_partes(url, std::move(*texto));
}

}  // namespace lumo::red
