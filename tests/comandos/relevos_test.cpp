#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <functional>
#include <future>

#include "comandos/registro.h"
#include "soporte/comprimir.h"
#include "soporte/servidor_http.h"

namespace {

using namespace lumo;
using namespace std::chrono_literals;
using prueba::Canal;
using prueba::Modo;
using prueba::respuesta;
using prueba::ServidorHttp;
using prueba::Solicitud;

constexpr const char* kVlc = "VLC/3.0.18 LibVLC/3.0.18";
constexpr const char* kNavegador = "Mozilla/5.0 (compatible; LumoPlayer/1.0)";

class Relevos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    red::confiar_en_ca_de_prueba(prueba::Certificados::de_prueba().ca);
  }

  void SetUp() override {
    for (int i = 0; i < 2; ++i) hilos_.emplace_back([this] { io_.run(); });
    estado_.runtime = &io_;
    estado_.cliente_relevo = &cliente_;
    registrar_comandos_relevos(tabla_, estado_);
  }
  void TearDown() override {
    guardia_.reset();
    io_.stop();
    for (auto& h : hilos_) h.join();
  }

  // Runs a command as the bridge would: checks the arguments, then waits for the answer.
  Resultado llamar(const std::string& nombre, const Json& args) {
    const Comando* c = tabla_.buscar(nombre);
    EXPECT_NE(c, nullptr);
    if (auto e = comprobar_argumentos(*c, args); !e.empty()) return Resultado::error(e);
    auto promesa = std::make_shared<std::promise<Resultado>>();
    auto futuro = promesa->get_future();
    c->ejecutar(args, Respondedor(nombre, [promesa](Resultado r) { promesa->set_value(r); }));
    EXPECT_EQ(futuro.wait_for(60s), std::future_status::ready);
    Resultado r = futuro.get();
    // A result written as JSON text reaches the page as the value that text stands for.
    if (r.ok && !r.texto_valor.empty()) r.valor = Json::parse(r.texto_valor);
    return r;
  }

  static void sin_secretos(const Resultado& r) {
    for (const char* s : {"127.0.0.1", "usuario", "secreto", "://"})
      EXPECT_EQ(r.mensaje.find(s), std::string::npos) << r.mensaje;
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guardia_{
      io_.get_executor()};
  std::vector<std::thread> hilos_;
  red::ClienteHttp cliente_{ajustes_cliente_relevo()};
  EstadoHost estado_;
  TablaComandos tabla_;
};

// A panel with credentials in the query, as Xtream addresses carry them.
std::string con_credenciales(const ServidorHttp& s, const std::string& ruta) {
  return "http://127.0.0.1:" + std::to_string(s.puerto()) + ruta +
         "?username=usuario&password=secreto";
}

prueba::Manejador servidor_de_casos() {
  return [](const Solicitud& s, Canal& c) {
    auto ruta = s.objetivo.substr(0, s.objetivo.find('?'));
    if (ruta == "/ok") c.escribir(respuesta(200, "{\"a\":\"ñ\"}"));
    else if (ruta == "/401") c.escribir(respuesta(401, "no", {}, "Nope"));
    else if (ruta == "/599") c.escribir(respuesta(599, "raro"));
    else if (ruta == "/latin1") c.escribir(respuesta(200, "#EXTM3U canci\xF3n", {{"Content-Type", "text/plain; charset=iso-8859-1"}}));
    else if (ruta == "/cortado") {
      c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nmedio");
      c.cerrar();
    } else if (ruta == "/404-eterno") {
      c.escribir("HTTP/1.1 404 Not Found\r\nContent-Length: 500\r\n\r\nmedio");
      c.dormir(25s);
    } else if (ruta == "/a-ftp") {
      c.escribir(respuesta(302, "", {{"Location", "ftp://usuario:secreto@127.0.0.1/"}}));
    } else c.escribir(respuesta(500, ""));
  };
}

struct CasoGet {
  const char* nombre;
  const char* ruta;  // on the case server; absolute when it has a scheme
  bool ok;
  const char* xtream;  // expected result or rejection of peticion_api_xtream
  const char* texto;   // same for descargar_texto
  friend void PrintTo(const CasoGet& c, std::ostream* os) { *os << c.nombre; }
};

class RelevosGet : public Relevos, public ::testing::WithParamInterface<CasoGet> {};

TEST_P(RelevosGet, ResultadoYMensajes) {
  ServidorHttp srv(servidor_de_casos());
  const auto& caso = GetParam();
  std::string url = std::string(caso.ruta).find(':') != std::string::npos
                        ? caso.ruta
                        : con_credenciales(srv, caso.ruta);
  for (auto [comando, esperado, agente] :
       {std::tuple{"peticion_api_xtream", caso.xtream, kVlc},
        std::tuple{"descargar_texto", caso.texto, kNavegador}}) {
    SCOPED_TRACE(comando);
    auto antes = srv.recibidas().size();
    auto r = llamar(comando, {{"url", url}});
    ASSERT_EQ(r.ok, caso.ok) << r.mensaje;
    if (r.ok) {
      EXPECT_EQ(r.valor.get<std::string>(), esperado);
    } else {
      EXPECT_EQ(r.mensaje.rfind(esperado, 0), 0u) << r.mensaje;
      EXPECT_GT(r.mensaje.size(), std::string_view(esperado).size() - 1);
      sin_secretos(r);
    }
    auto recibidas = srv.recibidas();
    if (recibidas.size() > antes) {
      EXPECT_EQ(recibidas.back().cabecera("user-agent"), agente);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RelevosGet,
    ::testing::Values(
        CasoGet{"exito", "/ok", true, "{\"a\":\"ñ\"}", "{\"a\":\"ñ\"}"},
        CasoGet{"latin1_con_reemplazo", "/latin1", true, "#EXTM3U canci\uFFFDn",
                "#EXTM3U canci\uFFFDn"},
        CasoGet{"estado_401", "/401", false, "El panel respondió con un error (401 Unauthorized).",
                "El servidor respondió con un error (401 Unauthorized)."},
        CasoGet{"estado_sin_frase", "/599", false,
                "El panel respondió con un error (599 <unknown status code>).",
                "El servidor respondió con un error (599 <unknown status code>)."},
        CasoGet{"error_sin_leer_el_cuerpo", "/404-eterno", false,
                "El panel respondió con un error (404 Not Found).",
                "El servidor respondió con un error (404 Not Found)."},
        CasoGet{"cuerpo_cortado", "/cortado", false,
                "No se ha podido leer la respuesta del panel: ",
                "No se ha podido leer la respuesta del servidor: "},
        CasoGet{"redireccion_a_ftp", "/a-ftp", false, "No se ha podido conectar con el panel: ",
                "No se ha podido conectar con la URL indicada: "},
        CasoGet{"ftp", "ftp://usuario:secreto@127.0.0.1/lista.m3u", false,
                "No se ha podido conectar con el panel: ",
                "No se ha podido conectar con la URL indicada: "},
        CasoGet{"no_es_url", "usuario:secreto no es una dirección", false,
                "No se ha podido conectar con el panel: ",
                "No se ha podido conectar con la URL indicada: "},
        CasoGet{"puerto_cerrado", "http://127.0.0.1:1/player_api.php?password=secreto", false,
                "No se ha podido conectar con el panel: ",
                "No se ha podido conectar con la URL indicada: "}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(Relevos, CuerpoMasLentoQueVeinteSegundosFalla) {
  ServidorHttp srv([](const Solicitud&, Canal& c) {
    // 25 s to send the whole playlist, 1 s per line.
    c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n");
    for (int i = 0; i < 25 && c.escribir("#"); ++i) c.dormir(1s);
  });
  auto inicio = std::chrono::steady_clock::now();
  auto r = llamar("descargar_texto", {{"url", con_credenciales(srv, "/lista.m3u")}});
  auto duracion = std::chrono::steady_clock::now() - inicio;
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.mensaje.rfind("No se ha podido leer la respuesta del servidor: ", 0), 0u) << r.mensaje;
  sin_secretos(r);
  EXPECT_GT(duracion, 18s);
  EXPECT_LT(duracion, 24s);
}

TEST_F(Relevos, RedireccionDeHttpAHttpsEnLosTresComandos) {
  ServidorHttp tls([](const Solicitud& s, Canal& c) {
    c.escribir(respuesta(200, s.metodo + " seguro"));
  }, Modo::Tls);
  ServidorHttp srv([&](const Solicitud&, Canal& c) {
    // 307 keeps the method and body of a POST.
    c.escribir(respuesta(307, "", {{"Location", tls.base() + "/destino"}}));
  });
  EXPECT_EQ(llamar("peticion_api_xtream", {{"url", srv.base()}}).valor, "GET seguro");
  EXPECT_EQ(llamar("descargar_texto", {{"url", srv.base()}}).valor, "GET seguro");
  EXPECT_EQ(
      llamar("peticion_post_json", {{"url", srv.base()}, {"headers", Json::object()}, {"cuerpo", "{}"}})
          .valor,
      "POST seguro");
}

TEST_F(Relevos, PostEnviaCuerpoYCabecerasExactas) {
  ServidorHttp srv([](const Solicitud& s, Canal& c) { c.escribir(respuesta(200, "[1]")); });
  auto r = llamar("peticion_post_json",
                  {{"url", srv.base() + "/rest/v1/rpc/f"},
                   {"headers", {{"Content-Type", "application/json"}, {"apikey", "clave"}}},
                   {"cuerpo", "{\"p\":1}"}});
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(r.valor, "[1]");
  auto s = srv.recibidas().at(0);
  EXPECT_EQ(s.metodo, "POST");
  EXPECT_EQ(s.cuerpo, "{\"p\":1}");
  EXPECT_EQ(s.cabecera("content-type"), "application/json");
  EXPECT_EQ(s.cabecera("apikey"), "clave");
  EXPECT_FALSE(s.tiene("user-agent"));
}

TEST_F(Relevos, PostSinCabecerasNoAnadeNinguna) {
  ServidorHttp srv([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "ok")); });
  auto r = llamar("peticion_post_json",
                  {{"url", srv.base()}, {"headers", Json::object()}, {"cuerpo", ""}});
  ASSERT_TRUE(r.ok) << r.mensaje;
  auto s = srv.recibidas().at(0);
  EXPECT_FALSE(s.tiene("user-agent"));
  EXPECT_FALSE(s.tiene("content-type"));
  EXPECT_EQ(s.cabecera("accept"), "*/*");
}

struct CasoPost {
  const char* nombre;
  std::string crudo;  // the whole answer the server writes
  bool ok;
  std::string texto;  // result, or rejection
  friend void PrintTo(const CasoPost& c, std::ostream* os) { *os << c.nombre; }
};

class RelevoPost : public Relevos, public ::testing::WithParamInterface<CasoPost> {};

TEST_P(RelevoPost, EstadoDecideEntreResultadoYRechazoConElCuerpo) {
  ServidorHttp srv([](const Solicitud&, Canal& c) {
    c.escribir(GetParam().crudo);
    c.cerrar();
  });
  auto r = llamar("peticion_post_json",
                  {{"url", srv.base()}, {"headers", {{"Content-Type", "application/json"}}},
                   {"cuerpo", "{}"}});
  ASSERT_EQ(r.ok, GetParam().ok) << r.mensaje;
  EXPECT_EQ(r.ok ? r.valor.get<std::string>() : r.mensaje, GetParam().texto);
}

const std::string kErrorJson = R"({"code":"P0001","message":"Código inválido"})";
INSTANTIATE_TEST_SUITE_P(
    Casos, RelevoPost,
    ::testing::Values(
        CasoPost{"error_400_json", respuesta(400, kErrorJson), false, kErrorJson},
        CasoPost{"error_vacio", respuesta(500, ""), false, ""},
        // The rejection carries the server's text only when it is text.
        CasoPost{"error_binario", respuesta(500, std::string(4096, '\x02')), false,
                 "No se ha podido leer la respuesta: la respuesta no es texto"},
        CasoPost{"exito_204", "HTTP/1.1 204 No Content\r\n\r\n", true, ""},
        CasoPost{"exito_200", respuesta(200, "\"hola\""), true, "\"hola\""},
        CasoPost{"cuerpo_cortado", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nx", false,
                 "No se ha podido leer la respuesta: la conexión se ha cortado"}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(Relevos, PostFallosDeConexion) {
  ServidorHttp srv([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "")); });
  for (auto [url, cabeceras] : {
           std::pair{std::string("http://127.0.0.1:1/rpc?apikey=secreto"), Json::object()},
           std::pair{std::string("ftp://usuario:secreto@127.0.0.1/"), Json::object()},
           std::pair{srv.base(), Json{{"X-Mala", "a\r\nInyectada: 1"}}},
           std::pair{srv.base(), Json{{"Mal nombre", "v"}}},
       }) {
    auto r = llamar("peticion_post_json", {{"url", url}, {"headers", cabeceras}, {"cuerpo", "{}"}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje.rfind("No se ha podido conectar: ", 0), 0u) << r.mensaje;
    sin_secretos(r);
  }
  EXPECT_TRUE(srv.recibidas().empty());
}

// Compressed answers are decoded, but never beyond a bound far above any real playlist:
// a few hundred KB of gzip that would expand to 300 MiB fail with the read message.
TEST_F(Relevos, CuerposComprimidosSeDecodificanHastaUnMaximo) {
  const std::string lista = "#EXTM3U\n#EXTINF:-1,Canal ñ\nhttp://x/1.ts\n";
  const std::string pequena = prueba::comprimir(lista);
  const std::string bomba = prueba::bomba_gzip(300);
  ASSERT_LT(bomba.size(), 1u << 20);
  ServidorHttp srv([&](const Solicitud &s, Canal &c) {
    const std::string &cuerpo = s.objetivo.find("bomba") != std::string::npos ? bomba : pequena;
    c.escribir(respuesta(200, cuerpo, {{"Content-Encoding", "gzip"}}));
  });
  struct Caso {
    const char *comando;
    const char *leer; // nullptr: only the plain answer (the same code as the one above)
  } casos[] = {{"descargar_texto", "No se ha podido leer la respuesta del servidor: "},
               {"peticion_api_xtream", nullptr},
               {"peticion_post_json", "No se ha podido leer la respuesta: "}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.comando);
    auto args = [&](const std::string &ruta) {
      Json a{{"url", srv.base() + ruta}};
      if (std::string_view(c.comando) == "peticion_post_json") {
        a["headers"] = Json::object();
        a["cuerpo"] = "{}";
      }
      return a;
    };
    auto bien = llamar(c.comando, args("/lista.m3u"));
    ASSERT_TRUE(bien.ok) << bien.mensaje;
    EXPECT_EQ(bien.valor.get<std::string>(), lista);
    if (!c.leer) continue;
    auto mal = llamar(c.comando, args("/bomba.m3u"));
    ASSERT_FALSE(mal.ok);
    EXPECT_EQ(mal.mensaje, std::string(c.leer) + "la respuesta supera el tamaño máximo admitido");
  }
}

// Hostile servers and addresses: each is refused with the command's message and a
// description the user can read, and the memory stays bounded.
prueba::Manejador servidor_hostil() {
  return [](const Solicitud& s, Canal& c) {
    auto ruta = s.objetivo.substr(0, s.objetivo.find('?'));
    if (ruta == "/sin-fin") {
      // A playlist that never ends: chunks for as long as anyone reads.
      c.escribir("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      std::string linea = "#EXTINF:-1,Canal\nhttp://s/1.ts\n";
      std::string bloque;
      while (bloque.size() < 256 * 1024) bloque += linea;
      char tam[32];
      std::snprintf(tam, sizeof tam, "%zx\r\n", bloque.size());
      std::string trozo = tam + bloque + "\r\n";
      while (c.escribir(trozo)) {
      }
    } else if (ruta == "/cabecera-larga") {
      c.escribir("HTTP/1.1 200 OK\r\nX-Relleno: " + std::string(1 << 20, 'r') +
                 "\r\nContent-Length: 2\r\n\r\nok");
    } else if (ruta == "/bucle") {
      c.escribir(respuesta(302, "", {{"Location", s.objetivo}}));
    } else if (ruta == "/grande") {
      // 100 MiB of playlist, as large providers serve.
      const std::string linea =
          "#EXTINF:-1 tvg-name=\"Canal\" group-title=\"Grupo\",Canal\nhttp://s/live/1.ts\n";
      std::string bloque;
      while (bloque.size() < (1u << 20)) bloque += linea;
      bloque.resize(1u << 20, '\n');
      c.escribir("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(100u << 20) +
                 "\r\n\r\n");
      for (int i = 0; i < 100 && c.escribir(bloque); ++i) {
      }
    }
  };
}

struct CasoHostil {
  const char* nombre;
  const char* ruta;     // on the hostile server; absolute when it has a scheme
  const char* xtream;   // expected rejection of peticion_api_xtream
  const char* texto;    // and of descargar_texto
  friend void PrintTo(const CasoHostil& c, std::ostream* os) { *os << c.nombre; }
};

class RelevosHostiles : public Relevos, public ::testing::WithParamInterface<CasoHostil> {};

TEST_P(RelevosHostiles, SeRechazanConUnMensajeClaro) {
  ServidorHttp srv(servidor_hostil());
  const auto& caso = GetParam();
  std::string url = std::string(caso.ruta).find(':') != std::string::npos
                        ? caso.ruta
                        : con_credenciales(srv, caso.ruta);
  for (auto [comando, esperado] : {std::pair{"peticion_api_xtream", caso.xtream},
                                   std::pair{"descargar_texto", caso.texto}}) {
    SCOPED_TRACE(comando);
    auto r = llamar(comando, {{"url", url}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje, esperado);
    sin_secretos(r);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RelevosHostiles,
    ::testing::Values(
        CasoHostil{"lista_sin_fin", "/sin-fin",
                   "No se ha podido leer la respuesta del panel: la respuesta supera el tamaño "
                   "máximo admitido",
                   "No se ha podido leer la respuesta del servidor: la respuesta supera el "
                   "tamaño máximo admitido"},
        CasoHostil{"cabecera_de_un_mega", "/cabecera-larga",
                   "No se ha podido conectar con el panel: la respuesta del servidor no es HTTP "
                   "válido",
                   "No se ha podido conectar con la URL indicada: la respuesta del servidor no "
                   "es HTTP válido"},
        CasoHostil{"bucle_de_redirecciones", "/bucle",
                   "No se ha podido conectar con el panel: demasiadas redirecciones seguidas",
                   "No se ha podido conectar con la URL indicada: demasiadas redirecciones "
                   "seguidas"},
        CasoHostil{"file", "file:///etc/passwd",
                   "No se ha podido conectar con el panel: protocolo no admitido (solo http y "
                   "https)",
                   "No se ha podido conectar con la URL indicada: protocolo no admitido (solo "
                   "http y https)"},
        CasoHostil{"retorno_de_carro", "http://127.0.0.1:1/a\r\nX-Inyectada: 1",
                   "No se ha podido conectar con el panel: la dirección no es una URL válida",
                   "No se ha podido conectar con la URL indicada: la dirección no es una URL "
                   "válida"}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(Relevos, UnaListaDeCienMegasLlegaEntera) {
  ServidorHttp srv(servidor_hostil());
  auto r = llamar("descargar_texto", {{"url", srv.base() + "/grande"}});
  ASSERT_TRUE(r.ok) << r.mensaje;
  const auto& texto = r.valor.get_ref<const std::string&>();
  EXPECT_EQ(texto.size(), 100u << 20);
  EXPECT_EQ(texto.rfind("#EXTINF:-1 tvg-name=\"Canal\"", 0), 0u);
}

// What crosses to the page is bounded, not only what is received: 261 KB of gzip decoding to
// just under the body cap of control bytes became a 1.5 GiB answer (six bytes per escape)
// and gigabytes of copies. A text download that is not text is refused, and so is one whose
// JSON text would be too long for the bridge.
struct CasoNoTexto {
  const char* nombre;
  std::function<std::string()> cuerpo;  // sent with Content-Encoding: gzip
  const char* detalle;                  // nullptr: the body arrives as it is
};

class RelevoNoTexto : public Relevos, public ::testing::WithParamInterface<CasoNoTexto> {};

TEST_P(RelevoNoTexto, SeRechazaAntesDeCruzarElPuente) {
  const std::string plano = GetParam().cuerpo();
  const std::string gz = prueba::comprimir(plano);
  ServidorHttp srv([&](const Solicitud&, Canal& c) {
    c.escribir(respuesta(200, gz, {{"Content-Encoding", "gzip"}}));
  });
  for (auto [comando, leer] :
       {std::pair{"descargar_texto", "No se ha podido leer la respuesta del servidor: "},
        std::pair{"peticion_api_xtream", "No se ha podido leer la respuesta del panel: "},
        std::pair{"peticion_post_json", "No se ha podido leer la respuesta: "}}) {
    SCOPED_TRACE(comando);
    Json args{{"url", srv.base() + "/lista.m3u"}};
    if (std::string_view(comando) == "peticion_post_json") {
      args["headers"] = Json::object();
      args["cuerpo"] = "{}";
    }
    auto r = llamar(comando, args);
    if (!GetParam().detalle) {
      ASSERT_TRUE(r.ok) << r.mensaje;
      EXPECT_EQ(r.valor.get_ref<const std::string&>(), plano);
    } else {
      ASSERT_FALSE(r.ok);
      EXPECT_EQ(r.mensaje, std::string(leer) + GetParam().detalle);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RelevoNoTexto,
    ::testing::Values(
        CasoNoTexto{"CasiElMaximoDeBytesDeControl",
                    [] { return std::string((256u << 20) - (1u << 20), '\x01'); },
                    "la respuesta no es texto"},
        CasoNoTexto{"UnArchivoBinario",
                    [] {
                      std::string s = "\x89PNG\r\n\x1a\n";
                      for (int i = 0; i < 4096; ++i) s += static_cast<char>(i % 256);
                      return s;
                    },
                    "la respuesta no es texto"},
        CasoNoTexto{"ComillasQueDoblanAlEscapar",
                    [] { return std::string(200u << 20, '"'); },
                    "la respuesta es demasiado grande"},
        CasoNoTexto{"UnaListaConControlesSueltos",
                    [] {
                      return std::string(
                          "#EXTM3U\n#EXTINF:-1,Canal\x0b\x1f \"uno\"\nhttp://x/1.ts\n");
                    },
                    nullptr}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(Relevos, ArgumentosQueNoEncajanNoLleganALaRed) {
  ServidorHttp srv([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "")); });
  EXPECT_FALSE(llamar("descargar_texto", Json::object()).ok);
  EXPECT_FALSE(llamar("peticion_api_xtream", {{"url", 5}}).ok);
  EXPECT_FALSE(llamar("peticion_post_json",
                      {{"url", srv.base()}, {"headers", {{"X", 1}}}, {"cuerpo", ""}})
                   .ok);
  EXPECT_TRUE(srv.recibidas().empty());
}

}  // namespace
