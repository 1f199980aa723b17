/*
 * Turns AllDebrid's JSON replies into the results the page receives. One entry point parses the
 * body and checks the overall status, and only a successful document reaches the extractor chosen
 * by the caller. Extractors look under "data" and test types before converting: a missing
 * essential field becomes an error, while an optional one gets a default. The lookup helpers
 * return pointers into the parsed document, whose values are copied into the result before the
 * document is destroyed.
 */
#include "alldebrid/respuesta.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumo::alldebrid {

namespace {

constexpr const char* kNombrePorDefecto = "Archivo";
constexpr std::uint64_t kVidaPinPorDefecto = 600;

// Accepts a value of whatever type and returns null unless it is an object, so callers can probe
// nodes they have not checked. A member holding JSON null is returned as present and then fails
// the callers' type tests.
const Json* miembro(const Json& o, const char* clave) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(clave);
  return it == o.end() ? nullptr : &*it;
}

const Json* objeto(const Json& o, const char* clave) {
  auto* m = miembro(o, clave);
  return m && m->is_object() ? m : nullptr;
}

// Null means absent or not text; an empty string is returned as found, and callers that need
// content test for it themselves.
const std::string* cadena(const Json& o, const char* clave) {
  auto* m = miembro(o, clave);
  return m && m->is_string() ? m->get_ptr<const std::string*>() : nullptr;
}

// Fractions are refused, even 4.0. Unsigned values above the signed maximum are refused too, where
// a plain conversion would give a negative number.
std::optional<std::int64_t> entero64(const Json* v) {
  if (!v || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  return v->get<std::int64_t>();
}

// Only a JSON true counts; 1 and "true" give false.
bool es_verdadero(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }

Resultado falta_campo(const char* clave) {
  return Resultado::error(std::string("AllDebrid no ha devuelto el campo esperado «") + clave +
                          "».");
}

// nlohmann's text without its "[json.exception...]" tag and without the "last read"
// echo of the input, which may hold bytes that are not UTF-8.
std::string texto_de_error_json(const char* what) {
  std::string t = what;
  if (!t.empty() && t.front() == '[') {
    auto fin = t.find("] ");
    if (fin != std::string::npos) t.erase(0, fin + 2);
  }
  // Cuts from the echo to the end, so "invalid literal; last read: 'x'" keeps only "invalid
  // literal".
  auto eco = t.find("; last read");
  if (eco != std::string::npos) t.erase(eco);
  return t;
}

}  // namespace

Resultado interpretar_respuesta(std::string_view cuerpo, Extractor extraer) {
  Json doc;
  try {
    doc = Json::parse(cuerpo);
  } catch (const Json::exception& e) {  // syntax errors, and numbers out of range
    return Resultado::error("Respuesta inválida de AllDebrid: " + texto_de_error_json(e.what()));
  }
  auto* estado = miembro(doc, "status");
  // A valid document that is not an object, such as [], has no status and also ends in the general
  // error below.
  if (!estado || !estado->is_string() || estado->get_ref<const std::string&>() != "success") {
    const Json* error = objeto(doc, "error");
    if (auto* m = error ? cadena(*error, "message") : nullptr) return Resultado::error(*m);
    return Resultado::error("AllDebrid ha devuelto un error.");
  }
  // Runs outside the try block above, so a JSON exception thrown by an extractor would not be
  // turned into an error result here.
  return extraer(doc);
}

Resultado extraer_pin(const Json& doc) {
  auto* data = objeto(doc, "data");
  if (!data) return Resultado::error("AllDebrid no ha devuelto datos del PIN.");
  Json r = Json::object();
  for (const char* clave : {"pin", "check", "user_url"}) {
    auto* v = cadena(*data, clave);
    if (!v) return falta_campo(clave);
    r[clave] = *v;
  }
  // Optional, unlike the three texts above: a missing, negative, fractional or textual lifetime
  // falls back to kVidaPinPorDefecto.
  auto* vida = miembro(*data, "expires_in");
  r["expires_in"] =
      vida && vida->is_number_unsigned() ? vida->get<std::uint64_t>() : kVidaPinPorDefecto;
  return Resultado::exito(std::move(r));
}

Resultado extraer_estado_pin(const Json& doc) {
  auto* data = objeto(doc, "data");
  if (!data) return Resultado::error("AllDebrid no ha devuelto el estado del PIN.");
  auto* apikey = cadena(*data, "apikey");
  // `apikey` is present in the result in both cases, as null when the reply brings no key.
  return Resultado::exito({{"activado", es_verdadero(miembro(*data, "activated"))},
                           {"apikey", apikey ? Json(*apikey) : Json(nullptr)}});
}

Resultado extraer_cuenta(const Json& doc) {
  auto* data = objeto(doc, "data");
  auto* usuario = data ? objeto(*data, "user") : nullptr;
  if (!usuario) return Resultado::error("AllDebrid no ha devuelto datos de la cuenta.");
  auto* nombre = cadena(*usuario, "username");
  if (!nombre) return falta_campo("username");
  // An expiry that is missing or not an integer is given as 0, and a missing premium mark as
  // false; only the user name is required.
  return Resultado::exito(
      {{"username", *nombre},
       {"es_premium", es_verdadero(miembro(*usuario, "isPremium"))},
       {"premium_hasta", entero64(miembro(*usuario, "premiumUntil")).value_or(0)}});
}

Resultado extraer_magnet_subido(const Json& doc) {
  auto* data = objeto(doc, "data");
  auto* magnets = data ? miembro(*data, "magnets") : nullptr;
  if (!magnets || !magnets->is_array() || magnets->empty())
    return Resultado::error("AllDebrid no ha devuelto ningún magnet.");
  // The command uploads a single magnet, so only the first item matters. It may carry its own
  // error although the overall status was a success; an error without a message falls through to
  // the id check.
  const Json& primero = magnets->front();
  if (auto* error = objeto(primero, "error"))
    if (auto* m = cadena(*error, "message")) return Resultado::error(*m);
  auto id = entero64(miembro(primero, "id"));
  if (!id) return Resultado::error("AllDebrid no ha devuelto el id del magnet.");
  return Resultado::exito({{"id", *id}});
}

Resultado extraer_estado_magnet(const Json& doc) {
  auto* data = objeto(doc, "data");
  auto* magnets = data ? miembro(*data, "magnets") : nullptr;
  const Json* magnet = nullptr;
  // Both shapes are accepted: a list, of which the first item is taken, or the magnet object
  // itself. An empty list leaves `magnet` null.
  if (magnets && magnets->is_array() && !magnets->empty()) magnet = &magnets->front();
  if (magnets && magnets->is_object()) magnet = magnets;
  if (!magnet) return Resultado::error("AllDebrid no ha devuelto el estado del magnet.");
  // Code 4 is ready and anything above it failed. Lower codes set neither flag, and a missing code
  // counts as 0, so the magnet then appears as still in progress.
  auto codigo = entero64(miembro(*magnet, "statusCode")).value_or(0);
  auto* texto = cadena(*magnet, "status");
  return Resultado::exito(
      {{"listo", codigo == 4}, {"fallido", codigo > 4}, {"estado", texto ? *texto : ""}});
}

Resultado extraer_archivos_magnet(const Json& doc) {
  auto* data = objeto(doc, "data");
  auto* magnets = data ? miembro(*data, "magnets") : nullptr;
  if (!magnets || !magnets->is_array() || magnets->empty())
    return Resultado::error("AllDebrid no ha devuelto los archivos del magnet.");
  // AllDebrid reports a failure of this one magnet inside the list ({id, error}).
  if (auto* error = objeto(magnets->front(), "error"))
    if (auto* m = cadena(*error, "message")) return Resultado::error(*m);
  auto* archivos = miembro(magnets->front(), "files");
  if (!archivos) return Resultado::error("AllDebrid no ha devuelto la lista de archivos.");
  // If `files` is present but not a list, the result is an empty list and not an error.
  return Resultado::exito(aplanar_archivos(*archivos));
}

namespace {

// The id of a link that AllDebrid is still generating: a number or a text, as a text.
std::optional<std::string> id_diferido(const Json& data) {
  auto* v = miembro(data, "delayed");
  // Zero and negative numbers do not count as an id, nor does an empty text, so the caller goes on
  // to report the missing link.
  if (auto n = entero64(v); n && *n > 0) return std::to_string(*n);
  if (v && v->is_string() && !v->get_ref<const std::string&>().empty())
    return v->get<std::string>();
  return std::nullopt;
}

}  // namespace

Resultado extraer_enlace(const Json& doc) {
  auto* data = objeto(doc, "data");
  if (!data) return Resultado::error("AllDebrid no ha devuelto datos del enlace.");
  auto* enlace = cadena(*data, "link");
  auto* nombre = cadena(*data, "filename");
  Json r = {{"enlace", enlace ? *enlace : ""},
            {"nombre_archivo", nombre ? *nombre : kNombrePorDefecto},
            {"diferido", nullptr}};
  // A usable link wins even if the reply also carries a delayed id; `diferido` then stays null.
  if (enlace && !enlace->empty()) return Resultado::exito(std::move(r));
  // Some hosters answer with an empty link and the id to ask link/delayed with.
  if (auto id = id_diferido(*data)) {
    r["diferido"] = *id;
    return Resultado::exito(std::move(r));
  }
  return falta_campo("link");
}

Resultado extraer_enlace_diferido(const Json& doc) {
  auto* data = objeto(doc, "data");
  auto estado = data ? entero64(miembro(*data, "status")) : std::nullopt;
  if (!estado) return Resultado::error("AllDebrid no ha devuelto el estado del enlace.");
  auto* enlace = cadena(*data, "link");
  // Status 2 without a link is an error, because that status promises one. With other statuses the
  // link may be missing and is returned as "".
  if (*estado == 2 && (!enlace || enlace->empty())) return falta_campo("link");
  return Resultado::exito({{"estado", *estado}, {"enlace", enlace ? *enlace : ""}});
}

// Walks the tree depth first and keeps the order of the reply. A node with a text `l` is a file;
// otherwise a list in `e` is entered, and the folder's own name is dropped. [{n:"a", l:"x"},
// {n:"d", e:[{l:"y"}]}] gives a/x and then Archivo/y, since the second file has no name.
Json aplanar_archivos(const Json& nodos) {
  Json salida = Json::array();
  // An explicit stack instead of recursion: the tree comes from outside and may be
  // nested deeper than a worker thread's stack allows.
  std::vector<std::pair<const Json*, size_t>> pila;
  if (nodos.is_array()) pila.emplace_back(&nodos, 0);
  while (!pila.empty()) {
    // These are references into the top of the stack, where `i` is the next child to visit, so a
    // list resumes where it stopped once its inner lists are done.
    auto& [lista, i] = pila.back();
    if (i == lista->size()) {
      pila.pop_back();
      continue;
    }
    // The index moves on before the push below, which may reallocate `pila` and leave `lista` and
    // `i` dangling. `nodo` refers to the JSON tree and is not affected.
    const Json& nodo = (*lista)[i++];
    if (auto* enlace = cadena(nodo, "l")) {
      auto* nombre = cadena(nodo, "n");
      salida.push_back({{"nombre", nombre ? *nombre : kNombrePorDefecto}, {"enlace", *enlace}});
    } else if (auto* hijos = miembro(nodo, "e"); hijos && hijos->is_array()) {
      pila.emplace_back(hijos, 0);
    }
  }
  return salida;
}

}  // namespace lumo::alldebrid
