#pragma once
// The table of host commands the page may call through the bridge. Every folder of
// src/ that offers commands exposes a `registrar_comandos_*` function that adds its
// entries here; src/main.cpp calls them all before the shell runs. The plugins
// ("plugin:store|…" and the rest, src/plugins) act on the store and the event listeners
// the shell owns: the shell registers them (`registrar_plugins`) when it starts.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumo {

// Ordered: store objects keep their members in insertion order (the order lists are shown).
using Json = nlohmann::ordered_json;

// JSON type of one declared argument; the bridge checks it before the command runs.
enum class TipoArgumento {
  Cadena,           // string
  Entero,           // integer (a JSON number without fraction)
  Numero,           // any number
  Booleano,         // boolean
  Objeto,           // object
  ObjetoDeCadenas,  // object whose every member value is a string
  Lista,            // array
  Cualquiera,       // any JSON value, null included
};

struct Argumento {
  std::string clave;
  TipoArgumento tipo;
  bool opcional = false;
};

// The single answer of one call: a JSON result, or one Spanish message for the user.
struct Resultado {
  bool ok = true;
  Json valor;           // when ok and `texto_valor` is empty
  std::string mensaje;  // when !ok
  // When ok and not empty: the result already serialised as JSON text, sent as it stands
  // (a large stored value is written once into the answer instead of being copied).
  std::string texto_valor;
  // Spare capacity that lets the bridge wrap `texto_valor` into its answer in the same
  // buffer: a producer of hundreds of MB reserves it so that the value is never copied.
  static constexpr std::size_t kHolguraTextoValor = 32;

  static Resultado exito(Json v) { return {true, std::move(v), {}, {}}; }
  static Resultado exito_texto(std::string json) { return {true, nullptr, {}, std::move(json)}; }
  static Resultado error(std::string m) { return {false, nullptr, std::move(m), {}}; }
};

// Answers a call exactly once. Copies share one answer: the first call wins, later
// ones are ignored. If every copy is dropped unanswered, the call is rejected with
// "El comando «nombre» terminó sin respuesta." so the page never waits forever.
// Safe to call from any thread.
class Respondedor {
 public:
  using Entrega = std::function<void(Resultado)>;
  Respondedor(std::string comando, Entrega entrega);
  void operator()(Resultado r) const;
  void exito(Json v) const { (*this)(Resultado::exito(std::move(v))); }
  // `json` must be one complete JSON text (see Resultado::texto_valor).
  void exito_texto(std::string json) const { (*this)(Resultado::exito_texto(std::move(json))); }
  void error(std::string m) const { (*this)(Resultado::error(std::move(m))); }

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

enum class Hilo {
  Principal,  // runs on the window's thread and must answer before returning
  Trabajo,    // started on the worker pool; may answer later from any thread
};

struct Comando {
  std::string nombre;
  std::vector<Argumento> argumentos;
  Hilo hilo = Hilo::Trabajo;
  // `args` holds only declared keys, already checked.
  std::function<void(const Json& args, Respondedor responder)> ejecutar;
};

class TablaComandos {
 public:
  // Registering the same name twice is a programming error (throws std::logic_error).
  void registrar(Comando c);
  const Comando* buscar(std::string_view nombre) const;  // exact, byte for byte
  std::vector<std::string> nombres() const;

 private:
  std::unordered_map<std::string, Comando> comandos_;
};

// The deepest nesting of arrays and objects read from the page or from a store file. A
// page message of 100 000 nested arrays (200 KB) parses without recursion, but copying,
// writing or comparing the tree recurses once per level and overflowed the window's
// stack. The page's own values nest a few levels; 100 leaves room without ever nearing a
// stack's size.
inline constexpr int kProfundidadMaximaJson = 100;

enum class LecturaJson { Valida, NoValida, DemasiadoProfunda };

// Parses `texto` into `destino`, stopping as soon as arrays and objects nest deeper than
// `profundidad`: nothing deeper is ever built. `destino` is only meaningful when Valida.
LecturaJson leer_json_acotado(std::string_view texto, Json& destino,
                              int profundidad = kProfundidadMaximaJson);
// The same check without building anything (a store file is kept as text).
LecturaJson comprobar_json_acotado(std::string_view texto,
                                   int profundidad = kProfundidadMaximaJson);

// Checks `args` against the command's declared arguments. Returns an empty string when
// they match, or the bridge's own text naming the command and the key.
std::string comprobar_argumentos(const Comando& c, const Json& args);

}  // namespace lumo
