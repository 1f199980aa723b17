#include "alldebrid/comandos.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "red/cliente_http.h"
#include "soporte/comprimir.h"
#include "soporte/host_prueba.h"
#include "soporte/servidor_http.h"

namespace lumo::alldebrid {
namespace {

// A stand-in for the API: every request gets the reply set last, and is recorded.
class ApiFalsa {
 public:
  ApiFalsa()
      : servidor_([this](const prueba::Solicitud&, prueba::Canal& c) {
          std::lock_guard l(mutex_);
          c.escribir(respuesta_);
          c.cerrar();
        }) {}
  void responder(std::string cruda) {
    std::lock_guard l(mutex_);
    respuesta_ = std::move(cruda);
  }
  std::string base() const { return servidor_.base(); }
  std::vector<prueba::Solicitud> recibidas() const { return servidor_.recibidas(); }

 private:
  std::mutex mutex_;
  std::string respuesta_;
  prueba::ServidorHttp servidor_;
};

std::string json_ok(const std::string& data) {
  return prueba::respuesta(200, R"({"status":"success","data":)" + data + "}",
                           {{"Content-Type", "application/json"}}, "OK");
}

class AllDebrid : public ::testing::Test {
 protected:
  void SetUp() override { registrar_comandos(host_.tabla, host_.estado, api_.base()); }
  ApiFalsa api_;
  prueba::HostPrueba host_;
};

struct CasoPeticion {
  const char* comando;
  Json args;
  std::string respuesta;
  const char* metodo;
  std::string objetivo;  // path and query
  std::string cuerpo;    // form body of a POST
  Json resultado;
};

std::ostream& operator<<(std::ostream& os, const CasoPeticion& c) { return os << c.comando; }

class Peticiones : public AllDebrid, public ::testing::WithParamInterface<CasoPeticion> {};

TEST_P(Peticiones, UnaPeticionConSuFormaYElResultadoLeido) {
  const auto& c = GetParam();
  api_.responder(c.respuesta);
  auto r = host_.invocar(c.comando, c.args);
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(r.valor, c.resultado);

  auto recibidas = api_.recibidas();
  ASSERT_EQ(recibidas.size(), 1u);
  const auto& s = recibidas[0];
  EXPECT_EQ(s.metodo, c.metodo);
  EXPECT_EQ(s.objetivo, c.objetivo);
  EXPECT_FALSE(s.tiene("user-agent"));
  if (c.args.contains("apikey")) {
    EXPECT_EQ(s.cabecera("authorization"), "Bearer " + c.args["apikey"].get<std::string>());
  } else {
    EXPECT_FALSE(s.tiene("authorization"));
  }
  if (std::string(c.metodo) == "POST") {
    EXPECT_EQ(s.cabecera("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(s.cuerpo, c.cuerpo);
  }
}

const char* kClave = "clave secreta/1+2";

INSTANTIATE_TEST_SUITE_P(
    Tabla, Peticiones,
    ::testing::Values(
        CasoPeticion{
            "alldebrid_pin_obtener",
            Json::object(),
            json_ok(R"({"pin":"AB12","check":"c","user_url":"https://u","expires_in":300})"),
            "GET",
            "/v4.1/pin/get?agent=lumoplayer",
            "",
            {{"pin", "AB12"}, {"check", "c"}, {"user_url", "https://u"}, {"expires_in", 300}}},
        CasoPeticion{"alldebrid_pin_comprobar",
                     {{"pin", "AB 12"}, {"check", "x&y=z"}},
                     json_ok(R"({"activated":false})"),
                     "GET",
                     "/v4/pin/check?agent=lumoplayer&pin=AB+12&check=x%26y%3Dz",
                     "",
                     {{"activado", false}, {"apikey", nullptr}}},
        CasoPeticion{"alldebrid_cuenta",
                     {{"apikey", kClave}},
                     json_ok(R"({"user":{"username":"ana","isPremium":true,"premiumUntil":5}})"),
                     "GET",
                     "/v4/user",
                     "",
                     {{"username", "ana"}, {"es_premium", true}, {"premium_hasta", 5}}},
        CasoPeticion{"alldebrid_subir_magnet",
                     {{"apikey", kClave}, {"magnet", "magnet:?xt=urn:btih:AB&dn=Un título"}},
                     json_ok(R"({"magnets":[{"id":99}]})"),
                     "POST",
                     "/v4/magnet/upload",
                     "magnets%5B%5D=magnet%3A%3Fxt%3Durn%3Abtih%3AAB%26dn%3DUn+t%C3%ADtulo",
                     {{"id", 99}}},
        CasoPeticion{"alldebrid_estado_magnet",
                     {{"apikey", kClave}, {"id", -7}},
                     json_ok(R"({"magnets":{"statusCode":4,"status":"Ready"}})"),
                     "POST",
                     "/v4.1/magnet/status",
                     "id=-7",
                     {{"listo", true}, {"fallido", false}, {"estado", "Ready"}}},
        CasoPeticion{"alldebrid_archivos_magnet",
                     {{"apikey", kClave}, {"id", 1234567890123}},
                     json_ok(R"({"magnets":[{"files":[{"n":"D","e":[{"n":"a","l":"L1"}]}]}]})"),
                     "POST",
                     "/v4/magnet/files",
                     "id%5B%5D=1234567890123",
                     Json::parse(R"([{"nombre":"a","enlace":"L1"}])")},
        CasoPeticion{"alldebrid_desbloquear_enlace",
                     {{"apikey", kClave}, {"enlace", "https://host/f?a=1 b"}},
                     json_ok(R"({"link":"https://d/f"})"),
                     "POST",
                     "/v4/link/unlock",
                     "link=https%3A%2F%2Fhost%2Ff%3Fa%3D1+b",
                     {{"enlace", "https://d/f"},
                      {"nombre_archivo", "Archivo"},
                      {"diferido", nullptr}}},
        CasoPeticion{"alldebrid_enlace_diferido",
                     {{"apikey", kClave}, {"id", "98 7"}},
                     json_ok(R"({"status":2,"time_left":0,"link":"https://d/g"})"),
                     "POST",
                     "/v4/link/delayed",
                     "id=98+7",
                     {{"estado", 2}, {"enlace", "https://d/g"}}}),
    [](const auto& info) { return std::string(info.param.comando); });

TEST_F(AllDebrid, LasRespuestasDeErrorSeLeenIgual) {
  struct Caso {
    std::string respuesta;
    std::string mensaje;
  } casos[] = {
      {prueba::respuesta(
           401,
           R"({"status":"error","error":{"code":"AUTH_BAD_APIKEY","message":"Bad apikey"}})",
           {}, "Unauthorized"),
       "Bad apikey"},
      {prueba::respuesta(500, R"({"status":"error"})", {}, "Internal Server Error"),
       "AllDebrid ha devuelto un error."},
      {prueba::respuesta(502, "<html>Bad Gateway</html>", {{"Content-Type", "text/html"}},
                         "Bad Gateway"),
       "Respuesta inválida de AllDebrid: parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"status\":",
       "Respuesta inválida de AllDebrid: la conexión se ha cortado"},
  };
  for (const auto& c : casos) {
    api_.responder(c.respuesta);
    auto r = host_.invocar("alldebrid_cuenta", {{"apikey", kClave}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje, c.mensaje);
  }
}

// Answers far larger than any AllDebrid document, sent as they are or as a gzip bomb, fail
// with the read message; a compressed answer of normal size is still read.
struct CasoGrande {
  const char* nombre;
  std::function<std::string()> respuesta;
  const char* mensaje;  // nullptr: read as the account
};

class RespuestasGrandes : public AllDebrid, public ::testing::WithParamInterface<CasoGrande> {};

TEST_P(RespuestasGrandes, SeCortanConUnMensaje) {
  api_.responder(GetParam().respuesta());
  auto r = host_.invocar("alldebrid_cuenta", {{"apikey", kClave}});
  if (!GetParam().mensaje) {
    ASSERT_TRUE(r.ok) << r.mensaje;
    EXPECT_EQ(r.valor["username"], "ana");
  } else {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje, GetParam().mensaje);
  }
}

const char* kCuenta =
    R"({"status":"success","data":{"user":{"username":"ana","isPremium":false}}})";
const char* kDemasiado =
    "Respuesta inválida de AllDebrid: la respuesta supera el tamaño máximo admitido";

INSTANTIATE_TEST_SUITE_P(
    Casos, RespuestasGrandes,
    ::testing::Values(
        CasoGrande{"GzipNormal",
                   [] {
                     return prueba::respuesta(200, prueba::comprimir(kCuenta),
                                              {{"Content-Encoding", "gzip"}});
                   },
                   nullptr},
        CasoGrande{"BombaDeBlancos",
                   [] {
                     return prueba::respuesta(200, prueba::bomba_gzip(2048, ' '),
                                              {{"Content-Encoding", "gzip"}});
                   },
                   kDemasiado},
        CasoGrande{"BombaDeflate",
                   [] {
                     return prueba::respuesta(
                         200,
                         prueba::comprimir(std::string(1 << 20, ' '), 64,
                                           prueba::Envoltura::Zlib),
                         {{"Content-Encoding", "deflate"}});
                   },
                   kDemasiado},
        CasoGrande{"CincoMiBSinComprimir",
                   [] { return prueba::respuesta(200, std::string(5 << 20, ' ') + kCuenta); },
                   kDemasiado}),
    [](const auto& i) { return std::string(i.param.nombre); });

// The peak resident size since the last reset (Linux: writing 5 to clear_refs resets it).
long pico_kib() {
  std::ifstream f("/proc/self/status");
  for (std::string l; std::getline(f, l);)
    if (l.rfind("VmHWM:", 0) == 0) return std::stol(l.substr(6));
  return -1;
}

// 2 MB of gzip standing for 2 GiB of blanks (the answer that took the host to 8 GB, kept
// the network thread busy and made the command last 74-87 s): the command fails within its
// 20 s, the memory stays near where it was, and a request of another client on the same
// network thread (a playing stream's, say) is answered meanwhile.
TEST_F(AllDebrid, UnaBombaGzipNoLlenaLaMemoriaNiDetieneLaRed) {
  api_.responder(prueba::respuesta(200, prueba::bomba_gzip(2048, ' '),
                                   {{"Content-Encoding", "gzip"}}));
  prueba::ServidorHttp sano([](const prueba::Solicitud&, prueba::Canal& c) {
    c.escribir(prueba::respuesta(200, "sano"));
  });
  red::ClienteHttp otro;
  ASSERT_TRUE(std::ofstream("/proc/self/clear_refs") << "5");
  const long antes = pico_kib();

  const auto inicio = std::chrono::steady_clock::now();
  auto orden = std::async(std::launch::async,
                          [&] { return host_.invocar("alldebrid_cuenta", {{"apikey", kClave}}); });
  for (int i = 0; i < 2000 && api_.recibidas().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto antes_sano = std::chrono::steady_clock::now();
  auto r_sano = otro.enviar_y_esperar({.url = sano.base() + "/"});
  const auto espera_sano = std::chrono::steady_clock::now() - antes_sano;
  auto r = orden.get();
  const auto duracion = std::chrono::steady_clock::now() - inicio;

  const long pico = pico_kib() - antes;
  using ms = std::chrono::milliseconds;
  std::printf("[ cifras   ] orden %lld ms, petición de al lado %lld ms, pico +%ld MiB\n",
              static_cast<long long>(std::chrono::duration_cast<ms>(duracion).count()),
              static_cast<long long>(std::chrono::duration_cast<ms>(espera_sano).count()),
              pico / 1024);
  EXPECT_EQ(r.mensaje, kDemasiado);
  EXPECT_LT(duracion, std::chrono::seconds(20));
  ASSERT_TRUE(r_sano.ok());
  EXPECT_EQ(r_sano.respuesta.cuerpo, "sano");
  // Half the command's limit: the decoding took the network thread for twenty seconds.
  EXPECT_LT(espera_sano, std::chrono::seconds(10));
  // The body cap and its decoded copy, a few MiB, and far from the gigabytes of the bomb.
  EXPECT_LT(pico, 64 * 1024) << "KiB por encima del pico de antes";
}

TEST(AllDebridSinServidor, NoSePuedeConectarYLaClaveNoAparece) {
  std::string origen;
  {
    ApiFalsa cerrada;
    origen = cerrada.base();
  }
  prueba::HostPrueba host;
  registrar_comandos(host.tabla, host.estado, origen);
  auto r = host.invocar("alldebrid_cuenta", {{"apikey", kClave}});
  EXPECT_EQ(r.mensaje,
            "No se ha podido conectar con AllDebrid: conexión rechazada o servidor inalcanzable");
  // A key that cannot travel in a header fails before any request, without being quoted.
  r = host.invocar("alldebrid_cuenta", {{"apikey", "mala\r\nX-Otra: 1"}});
  EXPECT_EQ(r.mensaje.rfind("No se ha podido conectar con AllDebrid: ", 0), 0u);
  EXPECT_EQ(r.mensaje.find("mala"), std::string::npos);
}

TEST(CodificarFormulario, ComoUnFormularioHtml) {
  EXPECT_EQ(codificar_formulario("aZ09*-._ ~!/[]ñ"), "aZ09*-._+%7E%21%2F%5B%5D%C3%B1");
}

}  // namespace
}  // namespace lumo::alldebrid
