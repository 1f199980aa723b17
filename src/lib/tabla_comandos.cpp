#include "lib/tabla_comandos.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace lumo {

struct Respondedor::Estado {
  std::string comando;
  Entrega entrega;
  std::atomic<bool> respondido{false};

  void responder(Resultado r) {
    if (respondido.exchange(true)) return;
    entrega(std::move(r));
  }
  ~Estado() {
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
  std::string nombre = c.nombre;
  if (!comandos_.emplace(nombre, std::move(c)).second)
    throw std::logic_error("comando registrado dos veces: " + nombre);
}

const Comando* TablaComandos::buscar(std::string_view nombre) const {
  auto it = comandos_.find(std::string(nombre));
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

std::string comprobar_argumentos(const Comando& c, const Json& args) {
  if (!args.is_object())
    return "Argumentos no válidos para «" + c.nombre + "»: se esperaba un objeto.";
  for (const auto& a : c.argumentos) {
    auto it = args.find(a.clave);
    if (it == args.end()) {
      if (a.opcional) continue;
      return "Argumentos no válidos para «" + c.nombre + "»: falta la clave «" + a.clave + "».";
    }
    if (a.opcional && it->is_null()) continue;
    if (!encaja(*it, a.tipo))
      return "Argumentos no válidos para «" + c.nombre + "»: la clave «" + a.clave +
             "» debe ser " + nombre_tipo(a.tipo) + ".";
  }
  return {};
}

}  // namespace lumo
