/*
 * Runs the guide manager against a local HTTP server that can answer properly or fail in a chosen
 * way, and checks what the page would then see. A test sets the server's mode, registers the list,
 * waits for the work to end, and reads the source's state and the programmes. Most of the failure
 * tests load a good guide first, so they can show that it survives. The last test goes through the
 * command table instead and checks how bad arguments are refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "guia/ayuda.h"
#include "guia/registro.h"
#include "soporte/host_prueba.h"
#include "soporte/servidor_http.h"

namespace {

using namespace lumo;
using namespace lumo::guia;
using namespace prueba_guia;
using namespace std::chrono_literals;
using prueba::Canal;
using prueba::respuesta;
using prueba::ServidorHttp;
using prueba::Solicitud;

constexpr std::int64_t kDia = 1748736000; // 2025-06-01 00:00:00 UTC
// Unix time of an hour on that day. The cast comes after the multiplication so fractions count:
// h(11.5) is kDia + 41400.
constexpr std::int64_t h(double horas) {
  return kDia + static_cast<std::int64_t>(horas * 3600);
}

// A guide server whose one address answers as `modo` says at the time of the request.
class Fuentes : public ::testing::Test {
protected:
  // The order matters: the failure table below stores these as plain numbers, from Error404 = 1 to
  // Bomba = 5.
  enum class Modo { Bien, Error404, Cortada, SinFin, Estancada, Bomba };

  Fuentes()
      : servidor_([this](const Solicitud &s, Canal &c) { servir(s, c); }),
        guias_(std::make_unique<Guias>(configuracion(), [this](const Json &a) {
          std::lock_guard l(m_);
          avisos_.push_back(a);
        })) {}

  // The limits are small so that the endless and stalled replies end quickly: the first runs into
  // the size cap, the second into the 4 seconds.
  Configuracion configuracion() {
    return {.carpeta = carpeta_.ruta() / "guias",
            .limites = {.max_descomprimido = 1 << 20, .max_tiempo = 4s}};
  }

  // The last part of the path names the fixture to send, so /basica.xml.gz serves basica.xml.gz.
  // The mode is read once per request; a change affects only later requests.
  void servir(const Solicitud &s, Canal &c) {
    std::string nombre = s.objetivo.substr(s.objetivo.rfind('/') + 1);
    switch (modo_.load()) {
    case Modo::Bien:
      c.escribir(respuesta(200, fixture(nombre)));
      break;
    case Modo::Error404:
      c.escribir(respuesta(404, "no"));
      break;
    case Modo::Cortada:
      // Promises 5000 bytes but closes after 900 at most, so the client can tell that the body is
      // incomplete.
      c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" +
                 fixture(nombre).substr(0, 900));
      c.cerrar();
      break;
    case Modo::SinFin:
      // A body that never ends: channels for ever, until the client hangs up.
      c.escribir("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<tv>");
      // Each round sends 1017 bytes, so about 1,030 rounds pass the 1 << 20 cap. The loop ends
      // when a write fails, which is how the client's hang-up is noticed.
      while (c.escribir(std::string(1000, ' ') + "<channel id=\"x\"/>")) {
      }
      c.cerrar();
      break;
    case Modo::Estancada:
      // Four bytes of the promised 100000 arrive and then nothing for 60 seconds, well beyond the
      // client's 4.
      c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<tv>");
      c.dormir(60s);
      c.cerrar();
      break;
    case Modo::Bomba:
      c.escribir(respuesta(200, fixture("bomba_entidades.xml")));
      break;
    }
  }

  std::string url(const char *archivo = "basica.xml") { return servidor_.base() + "/" + archivo; }

  // Waits before reading the state, so callers see the finished result and not an update in
  // progress. Tests that need to act during a download must call guias_->registrar themselves.
  Json registrar(bool forzar = false, const char *archivo = "basica.xml") {
    auto e = guias_->registrar("lista", {url(archivo)}, "Agente/1.0", forzar);
    guias_->esperar("lista");
    return guias_->estado("lista").at(0);
  }

  // What the page would ask for the rows it draws, 11:30 to 12:00.
  Json programas(const std::string &tvg_shift = "") {
    Json canales = Json::array({{{"clave", "a"}, {"tvg_id", "mundo1.es"}, {"tvg_shift", "0"}},
                                {{"clave", "b"}, {"nombre", "Mundo Deportes HD"}},
                                {{"clave", "c"}, {"tvg_id", "nada"}},
                                {{"clave", "d"}, {"guia", "cine1.es"}, {"tvg_id", "cine.es"}},
                                {{"clave", "e"}, {"tvg_id", "MUNDO1.ES"}}});
    return guias_->programas("lista", canales, h(11.5), h(12), tvg_shift, 50);
  }

  // Copies under the lock, because the manager's callback may append while the test is reading.
  std::vector<std::string> textos_de_aviso() {
    std::lock_guard l(m_);
    std::vector<std::string> r;
    for (auto &a : avisos_)
      r.push_back(a.value("progreso", ""));
    return r;
  }

  CarpetaTemporal carpeta_;
  std::atomic<Modo> modo_{Modo::Bien};
  ServidorHttp servidor_;
  std::mutex m_;
  std::vector<Json> avisos_;
  // Declared last so that it is destroyed first: its callback uses m_ and avisos_, and its
  // downloads use the server and the folder.
  std::unique_ptr<Guias> guias_;
};

TEST_F(Fuentes, DescargaIndexaYContestaLaVentanaPedida) {
  // The plain and the gzip file must give the same counts.
  for (const char *archivo : {"basica.xml", "basica.xml.gz"}) {
    auto e = registrar(false, archivo);
    EXPECT_EQ(e["error"], "") << archivo;
    EXPECT_TRUE(e["ultima_correcta"].is_number());
    EXPECT_EQ(e["canales"], 4);
    EXPECT_EQ(e["programas"], 6);
    EXPECT_EQ(e["actualizando"], false);
  }
  for (const auto &s : servidor_.recibidas())
    EXPECT_EQ(s.cabecera("user-agent"), "Agente/1.0");
  auto textos = textos_de_aviso();
  EXPECT_NE(std::find(textos.begin(), textos.end(), "Guía: indexando 100 %"), textos.end());

  // A null entry means no channel matched; an empty programme list means one did but has nothing
  // in the window. Key e also shows that ids match whatever their case.
  auto p = programas("+1.5");
  // Its own tvg-shift of 0 wins over the list's: 11:30 in the guide.
  ASSERT_EQ(p["a"]["programas"].size(), 1u);
  EXPECT_EQ(p["a"]["programas"][0]["titulo"], "Economía al día");
  EXPECT_EQ(p["a"]["programas"][0]["inicio"], h(11.5));
  // The list's 1.5 h: the guide's 10:00 programme shows at 11:30.
  ASSERT_EQ(p["e"]["programas"].size(), 1u);
  EXPECT_EQ(p["e"]["programas"][0]["titulo"], "Informativo & tiempo");
  EXPECT_EQ(p["e"]["programas"][0]["inicio"], h(11.5));
  EXPECT_EQ(p["e"]["programas"][0]["fin"], h(12.5));
  EXPECT_EQ(p["e"]["programas"][0]["episodio"], "T2 E5");
  EXPECT_EQ(p["b"]["programas"][0]["titulo"], "Fútbol");
  EXPECT_TRUE(p["c"].is_null());
  // The user's choice is matched, and has nothing in that window.
  EXPECT_EQ(p["d"], Json({{"programas", Json::array()}}));

  auto canales = guias_->canales("lista", "mundo", 0, 10);
  EXPECT_EQ(canales["canales"].size(), 2u);
  EXPECT_EQ(canales["mas"], false);
}

struct CasoFallo {
  const char *nombre;
  // An int because Fuentes::Modo is protected and cannot be named out here; the test casts it
  // back.
  int modo;
  const char *mensaje;
};

// Fuentes already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class FalloDeFuente : public Fuentes, public ::testing::WithParamInterface<CasoFallo> {};

TEST_P(FalloDeFuente, ConservaLaGuiaAnteriorYDiceElMotivo) {
  auto bien = registrar();
  ASSERT_EQ(bien["error"], "");
  modo_ = static_cast<Modo>(GetParam().modo);
  // Forced, since the guide just loaded is still fresh and would not be downloaded again.
  auto e = registrar(true);
  EXPECT_NE(e["error"].get<std::string>().find(GetParam().mensaje), std::string::npos)
      << e["error"];
  EXPECT_EQ(e["ultima_correcta"], bien["ultima_correcta"]);
  EXPECT_EQ(e["programas"], 6);
  EXPECT_EQ(programas()["b"]["programas"][0]["titulo"], "Fútbol");
  // Without forcing, a failed source is not tried again at once.
  auto pedidas = servidor_.recibidas().size();
  registrar();
  EXPECT_EQ(servidor_.recibidas().size(), pedidas);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, FalloDeFuente,
    ::testing::Values(CasoFallo{"Error404", 1, "respondió con un error (404 Not Found)"},
                      CasoFallo{"Cortada", 2, "se ha cortado la descarga"},
                      CasoFallo{"SinFin", 3, "tamaño máximo"}, CasoFallo{"Estancada", 4, "tiempo"},
                      CasoFallo{"BombaDeEntidades", 5, "bomba de entidades"}),
    [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(Fuentes, CancelarConservaLaGuiaAnterior) {
  ASSERT_EQ(registrar()["error"], "");
  modo_ = Modo::Estancada;
  guias_->registrar("lista", {url()}, "", true);
  // Cancelling makes sense only once the download is running. It must also come before the 4
  // second limit, or the error would be the timeout's.
  ASSERT_TRUE(
      ServidorHttp::esperar([&] { return guias_->estado("lista")[0]["actualizando"] == true; }));
  EXPECT_TRUE(guias_->cancelar("lista"));
  guias_->esperar("lista");
  auto e = guias_->estado("lista")[0];
  EXPECT_EQ(e["error"], Indexador::kCancelado);
  EXPECT_EQ(programas()["b"]["programas"][0]["titulo"], "Fútbol");
}

TEST_F(Fuentes, IndiceDanadoSeApartaYSeReconstruye) {
  ASSERT_EQ(registrar()["error"], "");
  auto ruta = guias_->ruta_indice(url());
  // A new manager, as after a restart: nothing is open yet when the file is damaged.
  guias_ = std::make_unique<Guias>(configuracion());
  guias_->registrar("lista", {url()}, "", false);
  // The temporary stream closes at the end of this statement, so the damaged bytes are in the file
  // before the next query opens it.
  std::ofstream(ruta, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
  // This query meets the damage and gets no data; the rebuild it sets off is awaited below.
  EXPECT_TRUE(programas()["b"].is_null());
  guias_->esperar("lista");
  EXPECT_TRUE(fs::exists(ruta.string() + ".danado"));
  EXPECT_EQ(programas()["b"]["programas"][0]["titulo"], "Fútbol");
}

TEST_F(Fuentes, TrasReiniciarUsaElIndiceSinDescargarOtraVez) {
  ASSERT_EQ(registrar()["error"], "");
  modo_ = Modo::Error404;
  // A forced failure leaves both an error and an earlier success time, and the new manager must
  // recover the two from disk.
  auto fallida = registrar(true);
  guias_ = std::make_unique<Guias>(configuracion());
  auto pedidas = servidor_.recibidas().size();
  auto e = guias_->registrar("lista", {url()}, "", false).at(0);
  EXPECT_EQ(servidor_.recibidas().size(), pedidas);
  EXPECT_EQ(e["error"], fallida["error"]);
  EXPECT_EQ(e["ultima_correcta"], fallida["ultima_correcta"]);
  EXPECT_EQ(programas()["b"]["programas"][0]["titulo"], "Fútbol");
}

TEST_F(Fuentes, MientrasCorreRefrescaLaGuiaCaducadaSinQueSeVuelvaARegistrar) {
  auto config = configuracion();
  // The guide expires after 1 second and is checked every 100 ms, with no delay between attempts,
  // so a second request should appear well within the 10 seconds allowed.
  config.caducidad = 1s;
  config.reintento = 0s;
  config.revision = 100ms;
  guias_ = std::make_unique<Guias>(config);
  auto primera = registrar();
  ASSERT_EQ(primera["error"], "");
  auto pedidas = servidor_.recibidas().size();
  EXPECT_TRUE(ServidorHttp::esperar([&] { return servidor_.recibidas().size() > pedidas; }, 10s));
  guias_->esperar("lista");
  EXPECT_GT(guias_->estado("lista")[0]["ultima_correcta"], primera["ultima_correcta"]);
}

TEST(ComandosGuia, RechazanLoQueNoTieneSentido) {
  CarpetaTemporal c;
  prueba::HostPrueba host;
  guia::registrar_comandos(host.tabla, std::make_shared<Guias>(Configuracion{.carpeta = c.ruta()}));
  struct Caso {
    const char *comando;
    Json args;
    const char *mensaje;
  };
  // Each case breaks one rule: the URL scheme, the URL type, a window that ends before it starts,
  // a channel without its clave, and a page size of 0.
  const Caso casos[] = {
      {"guia_registrar", {{"lista", "l"}, {"urls", {"ftp://127.0.0.1/g.xml"}}}, "http y https"},
      {"guia_registrar", {{"lista", "l"}, {"urls", {1}}}, "deben ser texto"},
      {"guia_programas",
       {{"lista", "l"}, {"canales", Json::array()}, {"desde", 10}, {"hasta", 5}},
       "intervalo"},
      {"guia_programas",
       {{"lista", "l"}, {"canales", {{{"tvg_id", "x"}}}}, {"desde", 0}, {"hasta", 5}},
       "clave"},
      {"guia_canales", {{"lista", "l"}, {"limite", 0}}, "página"},
  };
  for (const auto &k : casos) {
    auto r = host.invocar(k.comando, k.args);
    EXPECT_FALSE(r.ok) << k.comando;
    EXPECT_NE(r.mensaje.find(k.mensaje), std::string::npos) << r.mensaje;
  }
  // An unknown list is not an error: it succeeds with an empty array.
  auto r = host.invocar("guia_estado", {{"lista", "ninguna"}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.valor, Json::array());
}

} // namespace
