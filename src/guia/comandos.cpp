/*
 * Turns the page's guide commands into calls on one shared `Guias` object. Each handler unpacks
 * its JSON arguments, applies the limits below and lets `responder_con` send either the result or
 * a Spanish error. The commands share no state besides that object, which the handlers hold
 * jointly through a `shared_ptr`. Progress travels the other way: `Guias` calls the notice
 * function given in `registrar_comandos_guia`, which emits it as a page event.
 */
#include <string>
#include <vector>

#include "guia/registro.h"
#include "lib/inicio.h"

namespace lumo::guia {

namespace {

// The page asks for the rows and hours it draws: a screen of channels, a day or two.
constexpr std::size_t kMaxCanalesConsulta = 500;
// In seconds: 1,296,000, so a query covers fifteen days at most.
constexpr std::int64_t kMaxVentana = 15 * 86400;
constexpr int kMaxProgramasCanal = 1000;
constexpr int kMaxCanalesPagina = 500;
constexpr int kMaxDesde = 1'000'000;

// An absent key yields `def`. A present value that is not a string makes `get` throw, which
// `responder_con` turns into the generic index message.
std::string cadena(const Json &a, const char *k, std::string def = {}) {
  auto it = a.find(k);
  return it != a.end() ? it->get<std::string>() : def;
}

std::int64_t entero(const Json &a, const char *k, std::int64_t def) {
  auto it = a.find(k);
  return it != a.end() ? it->get<std::int64_t>() : def;
}

// Calls `f` and answers with its value. An `ErrorGuia` reaches the page in its own words, so its
// handler must come first; other standard exceptions are replaced by one fixed sentence and their
// detail is dropped.
template <class F> void responder_con(Respondedor &r, F f) {
  try {
    r.exito(f());
  } catch (const ErrorGuia &e) {
    r.error(e.what());
  } catch (const std::exception &) {
    r.error("Guía: no se ha podido leer el índice.");
  }
}

} // namespace

void registrar_comandos(TablaComandos &tabla, std::shared_ptr<Guias> guias) {
  const Argumento kLista{"lista", TipoArgumento::Cadena};
  tabla.registrar({"guia_registrar",
                   {kLista,
                    {"urls", TipoArgumento::Lista},
                    {"agente", TipoArgumento::Cadena, true},
                    {"forzar", TipoArgumento::Booleano, true}},
                   Hilo::Trabajo,
                   [guias](const Json &a, Respondedor r) {
                     responder_con(r, [&] {
                       std::vector<std::string> urls;
                       for (const auto &u : a.at("urls")) {
                         // The table only declares `urls` as a list, so the element type is
                         // checked here to give a precise message instead of the generic one.
                         if (!u.is_string())
                           throw ErrorGuia("Guía: las direcciones deben ser texto.");
                         urls.push_back(u.get<std::string>());
                       }
                       auto it = a.find("forzar");
                       return guias->registrar(cadena(a, "lista"), urls, cadena(a, "agente"),
                                               it != a.end() && it->get<bool>());
                     });
                   }});
  tabla.registrar({"guia_estado", {kLista}, Hilo::Trabajo, [guias](const Json &a, Respondedor r) {
                     responder_con(r, [&] { return guias->estado(cadena(a, "lista")); });
                   }});
  tabla.registrar({"guia_cancelar", {kLista}, Hilo::Trabajo, [guias](const Json &a, Respondedor r) {
                     responder_con(r, [&] { return Json(guias->cancelar(cadena(a, "lista"))); });
                   }});
  tabla.registrar({"guia_canales",
                   {kLista,
                    {"buscar", TipoArgumento::Cadena, true},
                    {"desde", TipoArgumento::Entero, true},
                    {"limite", TipoArgumento::Entero, true}},
                   Hilo::Trabajo,
                   [guias](const Json &a, Respondedor r) {
                     responder_con(r, [&] {
                       // Kept as 64-bit until the range check has passed; only then are the casts
                       // to int lossless. The largest sum `Guias::canales` forms is 1,000,000 +
                       // 500, well within an int.
                       auto desde = entero(a, "desde", 0), limite = entero(a, "limite", 100);
                       if (desde < 0 || desde > kMaxDesde || limite < 1 ||
                           limite > kMaxCanalesPagina)
                         throw ErrorGuia("Guía: la página de canales pedida no es válida.");
                       return guias->canales(cadena(a, "lista"), cadena(a, "buscar"),
                                             static_cast<int>(desde), static_cast<int>(limite));
                     });
                   }});
  tabla.registrar({"guia_programas",
                   {kLista,
                    {"canales", TipoArgumento::Lista},
                    {"desde", TipoArgumento::Entero},
                    {"hasta", TipoArgumento::Entero},
                    {"tvg_shift", TipoArgumento::Cadena, true},
                    {"limite", TipoArgumento::Entero, true}},
                   Hilo::Trabajo,
                   [guias](const Json &a, Respondedor r) {
                     responder_con(r, [&] {
                       const auto &canales = a.at("canales");
                       if (canales.size() > kMaxCanalesConsulta)
                         throw ErrorGuia("Guía: se piden demasiados canales a la vez (como mucho " +
                                         std::to_string(kMaxCanalesConsulta) + ").");
                       // `Guias::programas` uses `clave` as the key of its answer and reads a
                       // missing one as an empty string, so such channels would all land on the
                       // same entry.
                       for (const auto &c : canales)
                         if (!c.is_object() || !c.contains("clave") || !c["clave"].is_string())
                           throw ErrorGuia("Guía: cada canal pedido necesita su «clave».");
                       auto desde = entero(a, "desde", 0), hasta = entero(a, "hasta", 0);
                       auto limite = entero(a, "limite", 200);
                       // An empty or reversed interval is refused too: from 0, a `hasta` of
                       // 1296000 passes, while 0 and 1296001 do not.
                       if (hasta <= desde || hasta - desde > kMaxVentana)
                         throw ErrorGuia("Guía: el intervalo de tiempo pedido no es válido.");
                       if (limite < 1 || limite > kMaxProgramasCanal)
                         throw ErrorGuia("Guía: el número de programas pedido no es válido.");
                       return guias->programas(cadena(a, "lista"), canales, desde, hasta,
                                               cadena(a, "tvg_shift"), static_cast<int>(limite));
                     });
                   }});
}

} // namespace lumo::guia

namespace lumo {

void registrar_comandos_guia(TablaComandos &tabla, EstadoHost &estado) {
  EstadoHost *e = &estado;
  auto guias = std::make_shared<guia::Guias>(
      guia::Configuracion{.carpeta = carpeta_datos() / "guias"}, [e](const Json &carga) {
        // `emitir` is looked up at each notice, so it may be set after registration; until then
        // notices are dropped.
        if (e->emitir) e->emitir("guia://progreso", carga);
      });
  guia::registrar_comandos(tabla, std::move(guias));
}

} // namespace lumo
