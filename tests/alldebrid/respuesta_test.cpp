#include "alldebrid/respuesta.h"

#include <gtest/gtest.h>

namespace lumo::alldebrid {
namespace {

struct Caso {
  const char* nombre;
  Extractor extraer;
  std::string cuerpo;
  Json esperado;  // the result; a string is the failure message when `falla`
  bool falla = false;
};

std::ostream& operator<<(std::ostream& os, const Caso& c) { return os << c.nombre; }

Caso bien(const char* nombre, Extractor e, std::string cuerpo, Json esperado) {
  return {nombre, e, std::move(cuerpo), std::move(esperado), false};
}
Caso mal(const char* nombre, Extractor e, std::string cuerpo, std::string mensaje) {
  return {nombre, e, std::move(cuerpo), Json(std::move(mensaje)), true};
}

// A success envelope around `data`.
std::string ok(const std::string& data) { return R"({"status":"success","data":)" + data + "}"; }

class Respuestas : public ::testing::TestWithParam<Caso> {};

TEST_P(Respuestas, DevuelveLoEsperado) {
  const auto& c = GetParam();
  auto r = interpretar_respuesta(c.cuerpo, c.extraer);
  if (c.falla) {
    EXPECT_FALSE(r.ok) << r.valor.dump();
    EXPECT_EQ(r.mensaje, c.esperado.get<std::string>());
  } else {
    EXPECT_TRUE(r.ok) << r.mensaje;
    EXPECT_EQ(r.valor, c.esperado);
  }
}

const std::string kFaltaPin = "AllDebrid no ha devuelto datos del PIN.";

std::vector<Caso> casos() {
  const Json pin = {{"pin", "ABCD"}, {"check", "c1"}, {"user_url", "https://u"}};
  auto pin_con = [&](Json vida) {
    Json d = pin;
    if (!vida.is_discarded()) d["expires_in"] = vida;
    return ok(d.dump());
  };
  auto pin_esperado = [&](std::uint64_t vida) {
    Json r = pin;
    r["expires_in"] = vida;
    return r;
  };
  return {
      // The envelope, whatever the command.
      mal("error_con_mensaje", extraer_pin,
          R"({"status":"error","error":{"code":"AUTH_BAD_APIKEY","message":"Clave mala"}})",
          "Clave mala"),
      mal("error_mensaje_vacio", extraer_pin, R"({"status":"error","error":{"message":""}})", ""),
      mal("error_sin_mensaje", extraer_pin, R"({"status":"error"})",
          "AllDebrid ha devuelto un error."),
      mal("error_mensaje_no_cadena", extraer_pin, R"({"status":"error","error":{"message":3}})",
          "AllDebrid ha devuelto un error."),
      mal("sin_status", extraer_pin, R"({"data":{}})", "AllDebrid ha devuelto un error."),
      mal("status_en_mayusculas", extraer_pin, R"({"status":"SUCCESS","data":{}})",
          "AllDebrid ha devuelto un error."),
      mal("documento_lista", extraer_pin, "[]", "AllDebrid ha devuelto un error."),
      mal("html", extraer_pin, "<html><body>502 Bad Gateway</body></html>",
          "Respuesta inválida de AllDebrid: parse error at line 1, column 1: syntax error while "
          "parsing value - invalid literal"),
      mal("vacio", extraer_pin, "",
          "Respuesta inválida de AllDebrid: parse error at line 1, column 1: syntax error while "
          "parsing value - unexpected end of input; expected '[', '{', or a literal"),
      mal("no_utf8", extraer_pin, "{\"status\":\"\xff\"}",
          "Respuesta inválida de AllDebrid: parse error at line 1, column 12: syntax error while "
          "parsing value - invalid string: ill-formed UTF-8 byte"),

      mal("numero_desbordado", extraer_pin, R"({"status":"success","data":{"expires_in":1e400}})",
          "Respuesta inválida de AllDebrid: number overflow parsing '1e400'"),

      // PIN.
      bien("pin_con_vida", extraer_pin, pin_con(120), pin_esperado(120)),
      bien("pin_sin_vida", extraer_pin, pin_con(Json::value_t::discarded), pin_esperado(600)),
      bien("pin_vida_fraccionaria", extraer_pin, pin_con(3.5), pin_esperado(600)),
      bien("pin_vida_negativa", extraer_pin, pin_con(-5), pin_esperado(600)),
      bien("pin_vida_texto", extraer_pin, pin_con("60"), pin_esperado(600)),
      bien("pin_vida_cero", extraer_pin, pin_con(0), pin_esperado(0)),
      mal("pin_sin_data", extraer_pin, R"({"status":"success"})", kFaltaPin),
      mal("pin_data_null", extraer_pin, ok("null"), kFaltaPin),
      mal("pin_sin_check", extraer_pin, ok(R"({"pin":"A","user_url":"u"})"),
          "AllDebrid no ha devuelto el campo esperado «check»."),
      mal("pin_orden_de_campos", extraer_pin, ok(R"({"check":"c"})"),
          "AllDebrid no ha devuelto el campo esperado «pin»."),
      mal("pin_url_no_cadena", extraer_pin, ok(R"({"pin":"A","check":"c","user_url":1})"),
          "AllDebrid no ha devuelto el campo esperado «user_url»."),

      // PIN state.
      bien("pin_sin_confirmar", extraer_estado_pin, ok(R"({"activated":false,"expires_in":500})"),
           {{"activado", false}, {"apikey", nullptr}}),
      bien("pin_confirmado", extraer_estado_pin, ok(R"({"activated":true,"apikey":"k"})"),
           {{"activado", true}, {"apikey", "k"}}),
      bien("pin_activated_no_booleano", extraer_estado_pin, ok(R"({"activated":1,"apikey":2})"),
           {{"activado", false}, {"apikey", nullptr}}),
      mal("pin_estado_sin_data", extraer_estado_pin, R"({"status":"success"})",
          "AllDebrid no ha devuelto el estado del PIN."),

      // Account.
      bien("cuenta_premium", extraer_cuenta,
           ok(R"({"user":{"username":"ana","isPremium":true,"premiumUntil":1767225600}})"),
           {{"username", "ana"}, {"es_premium", true}, {"premium_hasta", 1767225600}}),
      bien("cuenta_sin_premium", extraer_cuenta,
           ok(R"({"user":{"username":"ana","isPremium":"true","premiumUntil":1.5}})"),
           {{"username", "ana"}, {"es_premium", false}, {"premium_hasta", 0}}),
      bien("cuenta_premium_hasta_fuera_de_rango", extraer_cuenta,
           ok(R"({"user":{"username":"ana","premiumUntil":9223372036854775808}})"),
           {{"username", "ana"}, {"es_premium", false}, {"premium_hasta", 0}}),
      bien("cuenta_premium_hasta_negativo", extraer_cuenta,
           ok(R"({"user":{"username":"ana","premiumUntil":-9223372036854775808}})"),
           {{"username", "ana"}, {"es_premium", false}, {"premium_hasta", INT64_MIN}}),
      mal("cuenta_sin_user", extraer_cuenta, ok("{}"),
          "AllDebrid no ha devuelto datos de la cuenta."),
      mal("cuenta_sin_data", extraer_cuenta, R"({"status":"success"})",
          "AllDebrid no ha devuelto datos de la cuenta."),
      mal("cuenta_sin_username", extraer_cuenta, ok(R"({"user":{"isPremium":true}})"),
          "AllDebrid no ha devuelto el campo esperado «username»."),

      // Magnet upload.
      bien("magnet_subido", extraer_magnet_subido, ok(R"({"magnets":[{"id":42},{"id":7}]})"),
           {{"id", 42}}),
      mal("magnet_con_error_e_id", extraer_magnet_subido,
          ok(R"({"magnets":[{"id":42,"error":{"message":"Magnet no válido"}}]})"),
          "Magnet no válido"),
      mal("magnet_lista_vacia", extraer_magnet_subido, ok(R"({"magnets":[]})"),
          "AllDebrid no ha devuelto ningún magnet."),
      mal("magnet_objeto", extraer_magnet_subido, ok(R"({"magnets":{"id":1}})"),
          "AllDebrid no ha devuelto ningún magnet."),
      mal("magnet_id_texto", extraer_magnet_subido, ok(R"({"magnets":[{"id":"42"}]})"),
          "AllDebrid no ha devuelto el id del magnet."),
      mal("magnet_id_enorme", extraer_magnet_subido,
          ok(R"({"magnets":[{"id":18446744073709551615}]})"),
          "AllDebrid no ha devuelto el id del magnet."),

      // Magnet state.
      bien("estado_objeto_listo", extraer_estado_magnet,
           ok(R"({"magnets":{"statusCode":4,"status":"Ready"}})"),
           {{"listo", true}, {"fallido", false}, {"estado", "Ready"}}),
      bien("estado_lista_fallido", extraer_estado_magnet,
           ok(R"({"magnets":[{"statusCode":7,"status":"Error"},{"statusCode":4}]})"),
           {{"listo", false}, {"fallido", true}, {"estado", "Error"}}),
      bien("estado_descargando_sin_texto", extraer_estado_magnet,
           ok(R"({"magnets":{"statusCode":1}})"),
           {{"listo", false}, {"fallido", false}, {"estado", ""}}),
      bien("estado_codigo_no_entero", extraer_estado_magnet,
           ok(R"({"magnets":{"statusCode":"5","status":"x"}})"),
           {{"listo", false}, {"fallido", false}, {"estado", "x"}}),
      mal("estado_lista_vacia", extraer_estado_magnet, ok(R"({"magnets":[]})"),
          "AllDebrid no ha devuelto el estado del magnet."),
      mal("estado_magnets_texto", extraer_estado_magnet, ok(R"({"magnets":"x"})"),
          "AllDebrid no ha devuelto el estado del magnet."),
      mal("estado_sin_data", extraer_estado_magnet, R"({"status":"success"})",
          "AllDebrid no ha devuelto el estado del magnet."),

      // Magnet files.
      bien("archivos_arbol", extraer_archivos_magnet,
           ok(R"({"magnets":[{"files":[
               {"n":"Carpeta","e":[{"n":"a.mkv","l":"https://l/a"},
                                   {"n":"Sub","e":[{"l":"https://l/b"}]}]},
               {"n":"c.mp4","l":"https://l/c"},
               {"n":"vacía"},
               {"n":"rara","e":"no-lista"},
               {"n":7,"l":"https://l/d"},
               {"n":"x","l":5}]}]})"),
           Json::parse(R"([{"nombre":"a.mkv","enlace":"https://l/a"},
                           {"nombre":"Archivo","enlace":"https://l/b"},
                           {"nombre":"c.mp4","enlace":"https://l/c"},
                           {"nombre":"Archivo","enlace":"https://l/d"}])")),
      bien("archivos_files_no_lista", extraer_archivos_magnet,
           ok(R"({"magnets":[{"files":{}}]})"), Json::array()),
      mal("archivos_sin_files", extraer_archivos_magnet, ok(R"({"magnets":[{"id":1}]})"),
          "AllDebrid no ha devuelto la lista de archivos."),
      mal("archivos_error_del_magnet", extraer_archivos_magnet,
          ok(R"({"magnets":[{"id":"7","error":{"code":"MAGNET_MUST_BE_READY",
                                               "message":"Not ready"},"files":[]}]})"),
          "Not ready"),
      mal("archivos_magnets_objeto", extraer_archivos_magnet, ok(R"({"magnets":{"files":[]}})"),
          "AllDebrid no ha devuelto los archivos del magnet."),

      // Unlocked link.
      bien("enlace_con_nombre", extraer_enlace, ok(R"({"link":"https://d/f","filename":"f.mkv"})"),
           {{"enlace", "https://d/f"}, {"nombre_archivo", "f.mkv"}, {"diferido", nullptr}}),
      bien("enlace_sin_nombre", extraer_enlace, ok(R"({"link":"https://d/f"})"),
           {{"enlace", "https://d/f"}, {"nombre_archivo", "Archivo"}, {"diferido", nullptr}}),
      bien("enlace_diferido_numero", extraer_enlace,
           ok(R"({"link":"","filename":"f.mkv","delayed":4321})"),
           {{"enlace", ""}, {"nombre_archivo", "f.mkv"}, {"diferido", "4321"}}),
      bien("enlace_diferido_texto_sin_link", extraer_enlace, ok(R"({"delayed":"d-1"})"),
           {{"enlace", ""}, {"nombre_archivo", "Archivo"}, {"diferido", "d-1"}}),
      mal("enlace_vacio_sin_diferido", extraer_enlace, ok(R"({"link":"","delayed":0})"),
          "AllDebrid no ha devuelto el campo esperado «link»."),
      mal("enlace_sin_link", extraer_enlace, ok(R"({"filename":"f"})"),
          "AllDebrid no ha devuelto el campo esperado «link»."),
      mal("enlace_sin_data", extraer_enlace, R"({"status":"success","data":[]})",
          "AllDebrid no ha devuelto datos del enlace."),

      // Delayed link: 1 still generating, 2 ready, 3 failed.
      bien("diferido_procesando", extraer_enlace_diferido, ok(R"({"status":1,"time_left":20})"),
           {{"estado", 1}, {"enlace", ""}}),
      bien("diferido_listo", extraer_enlace_diferido, ok(R"({"status":2,"link":"https://d/g"})"),
           {{"estado", 2}, {"enlace", "https://d/g"}}),
      bien("diferido_error", extraer_enlace_diferido, ok(R"({"status":3})"),
           {{"estado", 3}, {"enlace", ""}}),
      mal("diferido_listo_sin_link", extraer_enlace_diferido, ok(R"({"status":2,"link":""})"),
          "AllDebrid no ha devuelto el campo esperado «link»."),
      mal("diferido_sin_estado", extraer_enlace_diferido, ok(R"({"status":"2"})"),
          "AllDebrid no ha devuelto el estado del enlace."),
      mal("diferido_error_de_la_api", extraer_enlace_diferido,
          R"({"status":"error","error":{"code":"DELAYED_INVALID_ID",
                                        "message":"This delayed ID is invalid"}})",
          "This delayed ID is invalid"),
  };
}

INSTANTIATE_TEST_SUITE_P(Tabla, Respuestas, ::testing::ValuesIn(casos()),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(AplanarArchivos, UnArbolMuyProfundoNoAgotaLaPila) {
  Json nodo = {{"n", "hoja"}, {"l", "https://l/x"}};
  for (int i = 0; i < 100000; ++i) nodo = {{"e", Json::array({std::move(nodo)})}};
  auto r = aplanar_archivos(Json::array({std::move(nodo)}));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["nombre"], "hoja");
}

}  // namespace
}  // namespace lumo::alldebrid
