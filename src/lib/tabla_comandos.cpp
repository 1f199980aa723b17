/*
 * Keeps commands by name, reads JSON text under a nesting bound, checks a call's arguments against
 * the declared ones and hands its single answer to a delivery callback. These steps do not call
 * one another: the caller parses, looks the command up, checks the arguments and then runs it with
 * a responder. The table has no lock, so a registration must not overlap a lookup on another
 * thread. The answer state is shared by the responder's copies and guarded by one atomic flag.
 */
#include "lib/tabla_comandos.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace lumo {

struct Respondedor::Estado {
  std::string comando;
  Entrega entrega;
  std::atomic<bool> respondido{false};

  void responder(Resultado r) {
    // The exchange tests and sets the flag in one step, so when two threads answer together just
    // one sees false and delivers.
    if (respondido.exchange(true)) return;
    entrega(std::move(r));
  }
  ~Estado() {
    // Runs on whichever thread drops the last copy, so the delivery can happen there too. It must
    // not throw: an exception leaving a destructor ends the process.
    if (!respondido.load())
      responder(Resultado::error("El comando «" + comando + "» terminó sin respuesta."));
  }
};

Respondedor::Respondedor(std::string comando, Entrega entrega)
    : estado_(std::make_shared<Estado>()) {
  estado_->comando = std::move(comando);
  estado_->entrega = std::move(entrega);
}

void Respondedor::operator()(Resultado r) const { estado_->responder(std::move(r)); }

void TablaComandos::registrar(Comando c) {
  // Copied first because `c` is moved from in the next statement, while the name is still needed
  // as the key and in the error text.
  std::string nombre = c.nombre;
  if (!comandos_.emplace(nombre, std::move(c)).second)
    throw std::logic_error("comando registrado dos veces: " + nombre);
}

const Comando* TablaComandos::buscar(std::string_view nombre) const {
  auto it = comandos_.find(std::string(nombre));
  // The pointer survives later registrations: the map does not move its elements when it grows,
  // and no method here removes one.
  return it == comandos_.end() ? nullptr : &it->second;
}

std::vector<std::string> TablaComandos::nombres() const {
  std::vector<std::string> v;
  for (const auto& [n, _] : comandos_) v.push_back(n);
  return v;
}

namespace {

bool encaja(const Json& v, TipoArgumento t) {
  switch (t) {
    case TipoArgumento::Cadena: return v.is_string();
    case TipoArgumento::Entero:
      // Commands read it as a signed 64-bit integer: a larger unsigned value would wrap
      // (18446744073709551615 became -1).
      if (v.is_number_unsigned())
        return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
      // Only signed values get here, and they fit by type. 3.0 is held as floating point, so it is
      // refused.
      return v.is_number_integer();
    case TipoArgumento::Numero: return v.is_number();
    case TipoArgumento::Booleano: return v.is_boolean();
    case TipoArgumento::Objeto: return v.is_object();
    case TipoArgumento::ObjetoDeCadenas:
      if (!v.is_object()) return false;
      for (const auto& [k, m] : v.items())
        if (!m.is_string()) return false;
      return true;
    case TipoArgumento::Lista: return v.is_array();
    case TipoArgumento::Cualquiera: return true;
  }
  return false;
}

const char* nombre_tipo(TipoArgumento t) {
  switch (t) {
    case TipoArgumento::Cadena: return "una cadena";
    case TipoArgumento::Entero: return "un entero de 64 bits con signo";
    case TipoArgumento::Numero: return "un número";
    case TipoArgumento::Booleano: return "un booleano";
    case TipoArgumento::Objeto: return "un objeto";
    case TipoArgumento::ObjetoDeCadenas: return "un objeto de cadenas";
    case TipoArgumento::Lista: return "una lista";
    case TipoArgumento::Cualquiera: return "un valor JSON";
  }
  return "";
}

}  // namespace

namespace {

// Counts nesting on top of one of the library's SAX consumers (the tree builder or the
// plain acceptor); returning false stops the parser at once.
template <class Base>
class ProfundidadAcotada : public Base {
 public:
  template <class... A>
  explicit ProfundidadAcotada(int maxima, A&&... a)
      : Base(std::forward<A>(a)...), maxima_(maxima) {}

  // The level is counted before the base builds anything, so the container that exceeds the bound
  // is never created.
  bool start_object(std::size_t n) { return entrar() && Base::start_object(n); }
  bool start_array(std::size_t n) { return entrar() && Base::start_array(n); }
  bool end_object() {
    --nivel_;
    return Base::end_object();
  }
  bool end_array() {
    --nivel_;
    return Base::end_array();
  }
  bool demasiado_profunda() const { return excedida_; }

 private:
  bool entrar() {
    // Open containers are counted, not the total: with a bound of 2, [[],[]] passes, while the
    // third bracket of [[[ stops the parse.
    if (++nivel_ <= maxima_) return true;
    excedida_ = true;
    return false;
  }
  int maxima_;
  int nivel_ = 0;
  bool excedida_ = false;
};

template <class Sax>
LecturaJson leer_con(std::string_view texto, Sax& sax) {
  bool ok = Json::sax_parse(texto, &sax, Json::input_format_t::json, /*strict=*/true);
  // Asked first because a parse stopped for depth also returns false and would otherwise pass for
  // malformed text.
  if (sax.demasiado_profunda()) return LecturaJson::DemasiadoProfunda;
  return ok ? LecturaJson::Valida : LecturaJson::NoValida;
}

}  // namespace

LecturaJson leer_json_acotado(std::string_view texto, Json& destino, int profundidad) {
  Json leido;
  // The final false turns off the parser's exceptions, so malformed text comes back as a result.
  ProfundidadAcotada<nlohmann::detail::json_sax_dom_parser<Json>> sax(profundidad, leido, false);
  LecturaJson r = leer_con(texto, sax);
  if (r == LecturaJson::Valida) destino = std::move(leido);
  return r;
}

LecturaJson comprobar_json_acotado(std::string_view texto, int profundidad) {
  ProfundidadAcotada<nlohmann::detail::json_sax_acceptor<Json>> sax(profundidad);
  return leer_con(texto, sax);
}

std::string comprobar_argumentos(const Comando& c, const Json& args) {
  if (!args.is_object())
    return "Argumentos no válidos para «" + c.nombre + "»: se esperaba un objeto.";
  for (const auto& a : c.argumentos) {
    auto it = args.find(a.clave);
    if (it == args.end()) {
      if (a.opcional) continue;
      return "Argumentos no válidos para «" + c.nombre + "»: falta la clave «" + a.clave + "».";
    }
    // A null stays in `args`, so a command must treat an optional key holding null like an absent
    // one.
    if (a.opcional && it->is_null()) continue;
    if (!encaja(*it, a.tipo))
      return "Argumentos no válidos para «" + c.nombre + "»: la clave «" + a.clave +
             "» debe ser " + nombre_tipo(a.tipo) + ".";
  }
  return {};
}

}  // namespace lumo
