#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "comandos/registro.h"
#include "comandos/texto.h"

namespace lumo {

namespace {

using namespace std::chrono_literals;

constexpr const char* kAgenteVlc = "VLC/3.0.18 LibVLC/3.0.18";
constexpr const char* kAgenteNavegador = "Mozilla/5.0 (compatible; LumoPlayer/1.0)";

// Wording of one GET relay; {} in each text is replaced by the detail.
struct Mensajes {
  const char* conectar;
  const char* estado;
  const char* leer;
};

std::string con_detalle(std::string_view plantilla, std::string_view detalle) {
  std::string s(plantilla);
  if (auto p = s.find("{}"); p != std::string::npos) s.replace(p, 2, detalle);
  return s;
}

std::string estado_legible(int estado) {
  return std::to_string(estado) + " " + std::string(red::frase_de_estado(estado));
}

bool es_exito(int estado) { return estado >= 200 && estado <= 299; }

// Far above any real answer (a 100 000-channel playlist is about 30 MB), low enough that a
// hostile server cannot fill the memory: counted on the body as received and again on
// the decoded body (a few KB of gzip can expand to gigabytes).
constexpr std::size_t kMaxCuerpoRelevo = 256u << 20;

// What one answer may carry to the page, as JSON text (escapes counted): a text near the
// body cap with the quotes and escaped slashes of a JSON answer still fits; the six-byte
// escapes of a body of control bytes would not (and are refused before, see es_texto).
constexpr std::size_t kMaxTextoPuente = kMaxCuerpoRelevo + kMaxCuerpoRelevo / 4;

// The body as the answer's JSON text, written once; nothing but a Spanish detail when it is
// not text or would not fit. The decoded body is freed once its text is written.
struct TextoParaLaPagina {
  std::string literal;
  const char* fallo = nullptr;
};

TextoParaLaPagina texto_para_la_pagina(std::string cuerpo) {
  if (!es_texto(cuerpo)) return {{}, "la respuesta no es texto"};
  auto literal = literal_json(cuerpo, kMaxTextoPuente, Resultado::kHolguraTextoValor);
  if (!literal) return {{}, "la respuesta es demasiado grande"};
  return {std::move(*literal)};
}

// Decoding a large body is real work: keep it off the network thread.
void en_el_runtime(const EstadoHost& estado, std::function<void()> trabajo) {
  if (estado.runtime)
    boost::asio::post(*estado.runtime, std::move(trabajo));
  else
    trabajo();
}

void relevo_get(const EstadoHost& estado, std::string url, const char* agente, Mensajes m,
                Respondedor responder) {
  if (!estado.cliente_relevo) {
    responder.error(con_detalle(m.conectar, "el cliente HTTP no está disponible"));
    return;
  }
  red::Peticion p{.url = std::move(url),
                  .agente = agente,
                  .cuerpo_solo_si_exito = true,
                  .max_cuerpo = kMaxCuerpoRelevo,
                  .decodificar_aparte = true};
  estado.cliente_relevo->enviar(std::move(p), [&estado, m, responder](red::Resultado r) {
    if (r.error && !r.cabecera_recibida)
      return responder.error(con_detalle(m.conectar, r.error->descripcion));
    // The status decides before the body: an error answer's body is not read.
    if (!es_exito(r.respuesta.estado))
      return responder.error(con_detalle(m.estado, estado_legible(r.respuesta.estado)));
    if (r.error) return responder.error(con_detalle(m.leer, r.error->descripcion));
    en_el_runtime(estado, [responder, m, respuesta = std::move(r.respuesta)]() mutable {
      if (auto e = red::decodificar_cuerpo(respuesta, kMaxCuerpoRelevo))
        return responder.error(con_detalle(m.leer, e->descripcion));
      auto t = texto_para_la_pagina(std::move(respuesta.cuerpo));
      if (t.fallo) return responder.error(con_detalle(m.leer, t.fallo));
      responder.exito_texto(std::move(t.literal));
    });
  });
}

void relevo_post(const EstadoHost& estado, const Json& args, Respondedor responder) {
  constexpr const char* kConectar = "No se ha podido conectar: {}";
  constexpr const char* kLeer = "No se ha podido leer la respuesta: {}";
  if (!estado.cliente_relevo) {
    responder.error(con_detalle(kConectar, "el cliente HTTP no está disponible"));
    return;
  }
  red::Peticion p{.metodo = "POST",
                  .url = args.at("url").get<std::string>(),
                  .cuerpo = args.at("cuerpo").get<std::string>(),
                  .max_cuerpo = kMaxCuerpoRelevo,
                  .decodificar_aparte = true};
  for (const auto& [nombre, valor] : args.at("headers").items())
    p.cabeceras.emplace_back(nombre, valor.get<std::string>());
  estado.cliente_relevo->enviar(std::move(p), [&estado, responder](red::Resultado r) {
    if (r.error)
      return responder.error(
          con_detalle(r.cabecera_recibida ? kLeer : kConectar, r.error->descripcion));
    en_el_runtime(estado, [responder, exito = es_exito(r.respuesta.estado),
                           respuesta = std::move(r.respuesta)]() mutable {
      if (auto e = red::decodificar_cuerpo(respuesta, kMaxCuerpoRelevo))
        return responder.error(con_detalle(kLeer, e->descripcion));
      if (exito) {
        auto t = texto_para_la_pagina(std::move(respuesta.cuerpo));
        if (t.fallo) return responder.error(con_detalle(kLeer, t.fallo));
        return responder.exito_texto(std::move(t.literal));
      }
      // An error status rejects with the server's own text (e.g. a JSON error object), under
      // the same bounds as a result.
      if (!es_texto(respuesta.cuerpo))
        return responder.error(con_detalle(kLeer, "la respuesta no es texto"));
      if (largo_literal_json(respuesta.cuerpo) > kMaxTextoPuente)
        return responder.error(con_detalle(kLeer, "la respuesta es demasiado grande"));
      responder.error(utf8_con_reemplazo(respuesta.cuerpo));
    });
  });
}

}  // namespace

red::Ajustes ajustes_cliente_relevo() {
  return red::Ajustes{.tiempo_total = 20s, .seguir_redirecciones = true, .max_redirecciones = 10};
}

void registrar_comandos_relevos(TablaComandos& tabla, EstadoHost& estado) {
  const EstadoHost* e = &estado;
  tabla.registrar({"peticion_api_xtream",
                   {{"url", TipoArgumento::Cadena}},
                   Hilo::Trabajo,
                   [e](const Json& args, Respondedor r) {
                     relevo_get(*e, args.at("url").get<std::string>(), kAgenteVlc,
                                {"No se ha podido conectar con el panel: {}",
                                 "El panel respondió con un error ({}).",
                                 "No se ha podido leer la respuesta del panel: {}"},
                                std::move(r));
                   }});
  tabla.registrar({"descargar_texto",
                   {{"url", TipoArgumento::Cadena}},
                   Hilo::Trabajo,
                   [e](const Json& args, Respondedor r) {
                     relevo_get(*e, args.at("url").get<std::string>(), kAgenteNavegador,
                                {"No se ha podido conectar con la URL indicada: {}",
                                 "El servidor respondió con un error ({}).",
                                 "No se ha podido leer la respuesta del servidor: {}"},
                                std::move(r));
                   }});
  tabla.registrar({"peticion_post_json",
                   {{"url", TipoArgumento::Cadena},
                    {"headers", TipoArgumento::ObjetoDeCadenas},
                    {"cuerpo", TipoArgumento::Cadena}},
                   Hilo::Trabajo,
                   [e](const Json& args, Respondedor r) { relevo_post(*e, args, std::move(r)); }});
}

}  // namespace lumo
