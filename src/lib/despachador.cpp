/*
 * Takes one message from the page through parsing, command lookup and argument check, then runs
 * the command here or on the worker pool. All outcomes, early refusals included, go through one
 * lambda that builds the reply text and brings it to the window's thread. The table, the
 * io_context and this object must outlive any posted command, because tasks keep pointers to them.
 */
#include "lib/despachador.h"

#include <boost/asio/post.hpp>

namespace lumo {

// Must be built on the window's thread: the thread that runs this constructor is the one later
// taken as the main one.
Despachador::Despachador(const TablaComandos& tabla, boost::asio::io_context& trabajo,
                         AlPrincipal al_principal)
    : tabla_(tabla),
      trabajo_(trabajo),
      al_principal_(std::move(al_principal)),
      hilo_principal_(std::this_thread::get_id()) {}

std::string Despachador::texto_respuesta(Resultado r) {
  // texto_valor is already JSON and is wrapped unparsed: [1] becomes {"ok":true,"valor":[1]}.
  if (r.ok && !r.texto_valor.empty()) {
    // The same text as the general form below, without building it from a copy.
    static constexpr std::string_view kAntes = R"({"ok":true,"valor":)";
    static_assert(kAntes.size() + 1 <= Resultado::kHolguraTextoValor);
    std::string& v = r.texto_valor;
    if (v.capacity() >= v.size() + kAntes.size() + 1) {
      v.insert(0, kAntes);  // moves the text within its own buffer
      v.push_back('}');
      // `v` is a reference, so without the move the whole text would be copied.
      return std::move(v);
    }
    std::string texto;
    texto.reserve(kAntes.size() + r.texto_valor.size() + 1);
    texto.append(kAntes).append(r.texto_valor).push_back('}');
    return texto;
  }
  Json j = Json::object();
  j["ok"] = r.ok;
  if (r.ok)
    j["valor"] = r.valor;
  else
    j["error"] = r.mensaje;
  // Invalid UTF-8 in a message must not turn into an exception here.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// An exception leaving a posted command would come out of the io_context's run() in a pool thread;
// here it becomes an error reply instead.
void ejecutar_protegido(const Comando& c, const Json& args, const Respondedor& r) {
  try {
    c.ejecutar(args, r);
  } catch (const std::exception& e) {
    r.error("Error interno en «" + c.nombre + "»: " + e.what());
  } catch (...) {
    r.error("Error interno en «" + c.nombre + "».");
  }
}

}  // namespace

void Despachador::despachar(std::string_view mensaje, Contestar contestar) {
  auto entregar = [this, contestar](Resultado r) {
    std::string texto = texto_respuesta(std::move(r));
    // A reply already on the window's thread is handed over at once, before despachar() returns.
    if (std::this_thread::get_id() == hilo_principal_)
      contestar(std::move(texto));
    else
      al_principal_([contestar, texto = std::move(texto)]() mutable { contestar(std::move(texto)); });
  };

  // Depth is bounded while parsing, before the message is copied, checked or written out:
  // every one of those recurses once per level.
  Json m;
  LecturaJson lectura = leer_json_acotado(mensaje, m);
  if (lectura == LecturaJson::DemasiadoProfunda) {
    entregar(Resultado::error("Mensaje del puente no válido: anida más de " +
                              std::to_string(kProfundidadMaximaJson) + " niveles."));
    return;
  }
  // The order matters: indexing a non-object by key throws, so is_object() comes first.
  if (lectura != LecturaJson::Valida || !m.is_object() || !m.contains("cmd") ||
      !m["cmd"].is_string()) {
    entregar(Resultado::error("Mensaje del puente no válido."));
    return;
  }
  std::string nombre = m["cmd"].get<std::string>();
  const Comando* c = tabla_.buscar(nombre);
  if (!c) {
    entregar(Resultado::error("Comando desconocido: «" + nombre + "»."));
    return;
  }
  Json args = m.contains("args") ? std::move(m["args"]) : Json::object();
  if (std::string e = comprobar_argumentos(*c, args); !e.empty()) {
    entregar(Resultado::error(e));
    return;
  }
  // The command sees only the keys it declares: others are dropped, and a declared key that was
  // not sent stays absent.
  Json declarados = Json::object();
  for (const auto& a : c->argumentos)
    if (auto it = args.find(a.clave); it != args.end()) declarados[a.clave] = std::move(*it);

  Respondedor r(c->nombre, entregar);
  if (c->hilo == Hilo::Principal) {
    ejecutar_protegido(*c, declarados, r);
    return;
  }
  boost::asio::post(trabajo_, [c, declarados = std::move(declarados), r]() {
    ejecutar_protegido(*c, declarados, r);
  });
}

}  // namespace lumo
