#include "red/cliente_http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "soporte/comprimir.h"
#include "soporte/servidor_http.h"

namespace {

using namespace lumo::red;
using namespace std::chrono_literals;
using prueba::Canal;
using prueba::Modo;
using prueba::respuesta;
using prueba::ServidorHttp;
using prueba::Solicitud;

std::string bytes_de_hex(std::string_view hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    s += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return s;
}

class ClienteHttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { confiar_en_ca_de_prueba(prueba::Certificados::de_prueba().ca); }

  // Every failure text must be safe to show: no address, no user, no password.
  static void sin_secretos(const Resultado& r) {
    if (!r.error) return;
    for (const char* s : {"127.0.0.1", "usuario", "secreto", "://", "invalid"})
      EXPECT_EQ(r.error->descripcion.find(s), std::string::npos) << r.error->descripcion;
  }

  ClienteHttp cliente_{Ajustes{.tiempo_total = 5s}};
};

TEST_F(ClienteHttpTest, GetDevuelveEstadoCabecerasCuerpoYUrlFinal) {
  ServidorHttp srv([](const Solicitud&, Canal& c) {
    c.escribir(respuesta(200, "hola", {{"X-Uno", "1"}, {"Content-Type", "text/plain"}}, "Todo Bien"));
  });
  auto r = cliente_.enviar_y_esperar({.url = srv.base() + "/a?b=c"});
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.estado, 200);
  EXPECT_EQ(r.respuesta.razon, "Todo Bien");
  EXPECT_EQ(r.respuesta.cuerpo, "hola");
  EXPECT_EQ(r.respuesta.url_final, srv.base() + "/a?b=c");
  ASSERT_NE(buscar_cabecera(r.respuesta.cabeceras, "content-type"), nullptr);
  EXPECT_EQ(*buscar_cabecera(r.respuesta.cabeceras, "x-uno"), "1");
  auto sol = srv.recibidas().at(0);
  EXPECT_EQ(sol.cabecera("accept"), "*/*");
  EXPECT_EQ(sol.cabecera("accept-encoding"), "gzip, deflate");
  EXPECT_FALSE(sol.tiene("user-agent"));
}

TEST_F(ClienteHttpTest, ReutilizaLaConexion) {
  ServidorHttp srv([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "x")); });
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cliente_.enviar_y_esperar({.url = srv.base()}).ok());
  EXPECT_EQ(srv.aceptadas(), 1);
}

TEST_F(ClienteHttpTest, PostEnviaCuerpoYCabecerasTalCual) {
  ServidorHttp srv([](const Solicitud& s, Canal& c) { c.escribir(respuesta(201, s.cuerpo)); });
  std::string grande(5000, 'z');  // large enough for libcurl to consider Expect: 100-continue
  auto r = cliente_.enviar_y_esperar({.metodo = "POST",
                                      .url = srv.base() + "/rpc",
                                      .cabeceras = {{"Content-Type", "application/json"},
                                                    {"apikey", "k"},
                                                    {"X-Vacia", ""}},
                                      .cuerpo = grande,
                                      .agente = "Agente/1"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 201);
  EXPECT_EQ(r.respuesta.cuerpo, grande);
  auto sol = srv.recibidas().at(0);
  EXPECT_EQ(sol.metodo, "POST");
  EXPECT_EQ(sol.cabecera("content-type"), "application/json");
  EXPECT_EQ(sol.cabecera("apikey"), "k");
  EXPECT_TRUE(sol.tiene("x-vacia"));
  EXPECT_EQ(sol.cabecera("user-agent"), "Agente/1");
  EXPECT_FALSE(sol.tiene("expect"));
}

TEST_F(ClienteHttpTest, CabeceraNoValidaNoLlegaAlServidor) {
  ServidorHttp srv([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "")); });
  for (auto cab : std::vector<std::pair<std::string, std::string>>{
           {"X-Inyectada", "a\r\nX-Otra: b"}, {"Mal nombre", "v"}, {"", "v"}, {"X", "a\nb"}}) {
    auto r = cliente_.enviar_y_esperar({.url = srv.base(), .cabeceras = {cab}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->tipo, TipoError::CabeceraNoValida);
    EXPECT_FALSE(r.cabecera_recibida);
  }
  EXPECT_EQ(srv.aceptadas(), 0);
}

TEST_F(ClienteHttpTest, DescomprimeGzipYDeflate) {
  ServidorHttp srv([](const Solicitud& s, Canal& c) {
    if (s.objetivo == "/gzip")
      c.escribir(respuesta(200, bytes_de_hex("1f8b0800463b216b02ffcbc8cf495448afca2c000081d3ab5d09000000"),
                           {{"Content-Encoding", "gzip"}}));
    else
      c.escribir(respuesta(200, bytes_de_hex("789ccbc8cf495448494dcb492c4905001d8a049a"),
                           {{"Content-Encoding", "deflate"}}));
  });
  EXPECT_EQ(cliente_.enviar_y_esperar({.url = srv.base() + "/gzip"}).respuesta.cuerpo, "hola gzip");
  EXPECT_EQ(cliente_.enviar_y_esperar({.url = srv.base() + "/deflate"}).respuesta.cuerpo,
            "hola deflate");
}

TEST_F(ClienteHttpTest, SigueRedireccionesRelativasYDeHttpAHttps) {
  ServidorHttp tls([](const Solicitud& s, Canal& c) { c.escribir(respuesta(200, "seguro")); },
                   Modo::Tls);
  ServidorHttp srv([&](const Solicitud& s, Canal& c) {
    if (s.objetivo == "/1") c.escribir(respuesta(301, "", {{"Location", "/2"}}));
    else if (s.objetivo == "/2") c.escribir(respuesta(302, "", {{"Location", "3?x=1"}}));
    else c.escribir(respuesta(307, "", {{"Location", tls.base() + "/fin"}}));
  });
  auto r = cliente_.enviar_y_esperar({.url = srv.base() + "/1"});
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.cuerpo, "seguro");
  EXPECT_EQ(r.respuesta.url_final, tls.base() + "/fin");
}

TEST_F(ClienteHttpTest, SinSeguirRedireccionesEntregaEl3xx) {
  ServidorHttp srv([](const Solicitud&, Canal& c) {
    c.escribir(respuesta(302, "cuerpo", {{"Location", "/otro"}}));
  });
  auto r = cliente_.enviar_y_esperar({.url = srv.base(), .seguir_redirecciones = false});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 302);
  EXPECT_EQ(*buscar_cabecera(r.respuesta.cabeceras, "Location"), "/otro");
}

TEST_F(ClienteHttpTest, OnceRedireccionesSonDemasiadas) {
  ServidorHttp srv([](const Solicitud& s, Canal& c) {
    int n = std::stoi(s.objetivo.substr(1));
    if (n < 11) c.escribir(respuesta(302, "", {{"Location", "/" + std::to_string(n + 1)}}));
    else c.escribir(respuesta(200, "fin"));
  });
  EXPECT_TRUE(cliente_.enviar_y_esperar({.url = srv.base() + "/1"}).ok());  // 10 hops
  auto r = cliente_.enviar_y_esperar({.url = srv.base() + "/0"});          // 11 hops
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->tipo, TipoError::DemasiadasRedirecciones);
  EXPECT_FALSE(r.cabecera_recibida);
}

struct CasoFallo {
  const char* nombre;
  std::string url;  // "{base}" is replaced by the plain server, "{tls}" by the untrusted one
  TipoError tipo;
  friend void PrintTo(const CasoFallo& c, std::ostream* os) { *os << c.nombre; }
};

class FallosDeConexion : public ClienteHttpTest, public ::testing::WithParamInterface<CasoFallo> {};

TEST_P(FallosDeConexion, FallanAntesDeLaCabeceraSinDelatarLaDireccion) {
  ServidorHttp srv([](const Solicitud& s, Canal& c) {
    if (s.objetivo.rfind("/a-ftp", 0) == 0)
      c.escribir(respuesta(302, "", {{"Location", "ftp://usuario:secreto@127.0.0.1/x"}}));
    else if (s.objetivo.rfind("/a-file", 0) == 0)
      c.escribir(respuesta(302, "", {{"Location", "file:///etc/passwd"}}));
    else if (s.objetivo.rfind("/nada", 0) == 0)
      c.cerrar();  // closes without answering
    else
      c.escribir("esto no es HTTP\r\n\r\n");
  });
  ServidorHttp ajeno([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "")); },
                     Modo::TlsAjeno);
  std::string url = GetParam().url;
  if (auto p = url.find("{base}"); p != std::string::npos)
    url.replace(p, 6, "http://usuario:secreto@127.0.0.1:" + std::to_string(srv.puerto()));
  if (auto p = url.find("{tls}"); p != std::string::npos)
    url.replace(p, 5, "https://usuario:secreto@127.0.0.1:" + std::to_string(ajeno.puerto()));
  auto r = cliente_.enviar_y_esperar({.url = url});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->tipo, GetParam().tipo) << r.error->descripcion;
  EXPECT_FALSE(r.cabecera_recibida);
  EXPECT_FALSE(r.error->descripcion.empty());
  sin_secretos(r);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FallosDeConexion,
    ::testing::Values(
        CasoFallo{"ftp", "ftp://usuario:secreto@127.0.0.1/lista", TipoError::ProtocoloNoAdmitido},
        CasoFallo{"file", "file:///etc/passwd", TipoError::ProtocoloNoAdmitido},
        CasoFallo{"gopher", "gopher://127.0.0.1/secreto", TipoError::ProtocoloNoAdmitido},
        CasoFallo{"sin_esquema", "usuario:secreto esto no es una url", TipoError::UrlNoValida},
        CasoFallo{"redireccion_a_ftp", "{base}/a-ftp?password=secreto",
                  TipoError::ProtocoloNoAdmitido},
        CasoFallo{"redireccion_a_file", "{base}/a-file", TipoError::ProtocoloNoAdmitido},
        CasoFallo{"puerto_cerrado", "http://usuario:secreto@127.0.0.1:1/?password=secreto",
                  TipoError::ConexionFallida},
        CasoFallo{"nombre_inexistente", "http://usuario:secreto@no-existe.invalid/",
                  TipoError::NombreNoResuelto},
        CasoFallo{"cierra_sin_responder", "{base}/nada?password=secreto",
                  TipoError::ConexionCortada},
        CasoFallo{"respuesta_no_http", "{base}/basura", TipoError::RespuestaNoValida},
        CasoFallo{"certificado_no_confiable", "{tls}/?password=secreto", TipoError::Tls}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(ClienteHttpTest, TiempoTotalAgotadoTrasLaCabeceraEsFalloDeLectura) {
  ServidorHttp srv([](const Solicitud&, Canal& c) {
    c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    c.dormir(4s);
    c.escribir(std::string(97, 'x'));
  });
  ClienteHttp corto(Ajustes{.tiempo_total = 1s});
  auto r = corto.enviar_y_esperar({.url = srv.base()});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->tipo, TipoError::TiempoAgotado);
  EXPECT_TRUE(r.cabecera_recibida);
  EXPECT_EQ(r.respuesta.estado, 200);
}

TEST_F(ClienteHttpTest, CuerpoCortadoTrasLaCabecera) {
  ServidorHttp srv([](const Solicitud&, Canal& c) {
    c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nsolo esto");
    c.cerrar();
  });
  auto r = cliente_.enviar_y_esperar({.url = srv.base()});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->tipo, TipoError::ConexionCortada);
  EXPECT_TRUE(r.cabecera_recibida);
}

TEST_F(ClienteHttpTest, CuerpoSoloSiExitoNoLeeElCuerpoDeUnError) {
  ServidorHttp srv([](const Solicitud&, Canal& c) {
    // The body never completes: reading it would hit the time-out.
    c.escribir("HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\nno");
    c.dormir(3s);
  });
  ClienteHttp corto(Ajustes{.tiempo_total = 2s});
  auto r = corto.enviar_y_esperar({.url = srv.base(), .cuerpo_solo_si_exito = true});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 404);
  EXPECT_TRUE(r.respuesta.cuerpo.empty());
}

TEST_F(ClienteHttpTest, HeadYRespuestaSinCuerpo) {
  ServidorHttp srv([](const Solicitud& s, Canal& c) {
    if (s.metodo == "HEAD") c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 55\r\n\r\n");
    else c.escribir("HTTP/1.1 204 No Content\r\n\r\n");
  });
  auto h = cliente_.enviar_y_esperar({.metodo = "HEAD", .url = srv.base()});
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(*buscar_cabecera(h.respuesta.cabeceras, "Content-Length"), "55");
  auto r = cliente_.enviar_y_esperar({.url = srv.base()});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 204);
  EXPECT_EQ(r.respuesta.cuerpo, "");
}

// ------------------------------------------------------------------ streaming

// An upstream that writes `total` bytes in 64 KiB pieces and records how far it got.
struct Emisor {
  std::atomic<long long> escritos{0};
  std::atomic<bool> cortado{false};
  long long total;
  explicit Emisor(long long t) : total(t) {}
  prueba::Manejador manejador() {
    return [this](const Solicitud&, Canal& c) {
      c.escribir("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
      std::string trozo(64 * 1024, 'a');
      while (escritos < total) {
        auto n = std::min<long long>(trozo.size(), total - escritos);
        if (!c.escribir(std::string_view(trozo).substr(0, n))) {
          cortado = true;
          return;
        }
        escritos += n;
      }
    };
  }
};

TEST_F(ClienteHttpTest, PausarFrenaAlServidorYReanudarEntregaTodo) {
  constexpr long long kTotal = 256ll << 20;
  Emisor emisor(kTotal);
  ServidorHttp srv(emisor.manejador());
  ClienteHttp flujo(Ajustes{.tamano_bufer = 64 * 1024});

  std::atomic<long long> recibidos{0};
  std::atomic<bool> pausado{false};
  std::promise<std::optional<Error>> fin;
  Receptor rec;
  rec.al_recibir_cabecera = [](const Cabecera& c) {
    return c.estado == 200 ? Flujo::Seguir : Flujo::Terminar;
  };
  rec.al_recibir_datos = [&](std::string&& d) {
    recibidos += static_cast<long long>(d.size());
    if (recibidos > (1 << 20) && !pausado.exchange(true)) return Flujo::Pausar;
    return Flujo::Seguir;
  };
  rec.al_terminar = [&](std::optional<Error> e, bool) { fin.set_value(std::move(e)); };
  auto t = flujo.abrir({.url = srv.base()}, std::move(rec));

  ASSERT_TRUE(ServidorHttp::esperar([&] { return pausado.load(); }));
  std::this_thread::sleep_for(1500ms);
  // Paused: only the socket buffers fill; the upstream cannot send the whole body.
  auto recibidos_en_pausa = recibidos.load();
  EXPECT_LT(emisor.escritos.load(), 64ll << 20);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recibidos.load(), recibidos_en_pausa);
  t->reanudar();
  auto futuro = fin.get_future();
  ASSERT_EQ(futuro.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(futuro.get().has_value());
  EXPECT_EQ(recibidos.load(), kTotal);
}

TEST_F(ClienteHttpTest, CancelarCierraLaConexionConElServidor) {
  Emisor emisor(1ll << 40);
  ServidorHttp srv(emisor.manejador());
  ClienteHttp flujo;
  std::atomic<long long> recibidos{0};
  std::atomic<bool> terminado{false};
  Receptor rec;
  rec.al_recibir_datos = [&](std::string&& d) {
    recibidos += static_cast<long long>(d.size());
    return Flujo::Seguir;
  };
  rec.al_terminar = [&](std::optional<Error>, bool) { terminado = true; };
  auto t = flujo.abrir({.url = srv.base()}, std::move(rec));
  ASSERT_TRUE(ServidorHttp::esperar([&] { return recibidos > (4 << 20); }));
  t->cancelar();
  EXPECT_TRUE(ServidorHttp::esperar([&] { return emisor.cortado.load(); }, 5s));
  EXPECT_TRUE(ServidorHttp::esperar([&] { return srv.abiertas() == 0; }, 5s));
  EXPECT_FALSE(terminado.load());  // a cancelled transfer reports nothing
}

TEST_F(ClienteHttpTest, DescargaAArchivo) {
  std::string cuerpo(300000, 'q');
  cuerpo += "fin";
  ServidorHttp srv([&](const Solicitud&, Canal& c) { c.escribir(respuesta(200, cuerpo)); });
  auto ruta = std::filesystem::temp_directory_path() / "lumo-descarga-prueba.bin";
  std::promise<Resultado> fin;
  std::atomic<long long> visto{0}, anunciado{0};
  descargar_a_archivo(
      cliente_, {.url = srv.base()}, ruta.string(),
      [&](long long n, long long t) {
        visto = n;
        anunciado = t;
      },
      [&](Resultado r) { fin.set_value(std::move(r)); });
  auto r = fin.get_future().get();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(visto.load(), static_cast<long long>(cuerpo.size()));
  EXPECT_EQ(anunciado.load(), static_cast<long long>(cuerpo.size()));
  std::ifstream f(ruta, std::ios::binary);
  std::string leido((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(leido, cuerpo);
  std::filesystem::remove(ruta);
}

TEST(FraseDeEstado, EstandarODesconocida) {
  EXPECT_EQ(frase_de_estado(404), "Not Found");
  EXPECT_EQ(frase_de_estado(401), "Unauthorized");
  EXPECT_EQ(frase_de_estado(200), "OK");
  EXPECT_EQ(frase_de_estado(299), "<unknown status code>");
  EXPECT_EQ(frase_de_estado(599), "<unknown status code>");
}

}  // namespace

// ------------------------------------------------------------------ bounded bodies

TEST_F(ClienteHttpTest, CuerpoMayorQueElMaximoFallaAlPasarlo) {
  ServidorHttp srv([](const Solicitud &s, Canal &c) {
    if (s.objetivo == "/justo") return void(c.escribir(respuesta(200, std::string(1000, 'a'))));
    // Far more than the limit, and no end: the client must stop at the limit.
    c.escribir("HTTP/1.1 200 OK\r\n\r\n");
    std::string mucho(64 * 1024, 'b');
    for (int i = 0; i < 2000 && c.escribir(mucho); ++i) {
    }
    c.cerrar();
  });
  auto justo = cliente_.enviar_y_esperar({.url = srv.base() + "/justo", .max_cuerpo = 1000});
  ASSERT_TRUE(justo.ok()) << justo.error->descripcion;
  EXPECT_EQ(justo.respuesta.cuerpo.size(), 1000u);

  auto r = cliente_.enviar_y_esperar({.url = srv.base() + "/sin-fin", .max_cuerpo = 100000});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->tipo, TipoError::CuerpoDemasiadoGrande);
  EXPECT_TRUE(r.cabecera_recibida);
  EXPECT_TRUE(r.respuesta.cuerpo.empty());
}

TEST_F(ClienteHttpTest, DescargaMayorQueElMaximoFalla) {
  auto ruta =
      std::filesystem::temp_directory_path() / ("lumo-max-" + std::to_string(::getpid()) + ".bin");
  ServidorHttp srv(
      [](const Solicitud &, Canal &c) { c.escribir(respuesta(200, std::string(300000, 'x'))); });
  std::promise<Resultado> p;
  descargar_a_archivo(cliente_, {.url = srv.base(), .max_cuerpo = 200000}, ruta.string(), nullptr,
                      [&](Resultado r) { p.set_value(std::move(r)); });
  auto r = p.get_future().get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->tipo, TipoError::CuerpoDemasiadoGrande);
  EXPECT_LE(std::filesystem::file_size(ruta), 200000u);
  std::filesystem::remove(ruta);
}

TEST_F(ClienteHttpTest, DecodificarAparteDejaElCuerpoComoLlegaYLoDecodificaDespues) {
  std::string comprimido = prueba::comprimir("hola gzip");
  ServidorHttp srv([&](const Solicitud &, Canal &c) {
    c.escribir(respuesta(200, comprimido, {{"Content-Encoding", "gzip"}}));
  });
  auto r = cliente_.enviar_y_esperar({.url = srv.base(), .decodificar_aparte = true});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(srv.recibidas().at(0).cabecera("accept-encoding"), "gzip, deflate");
  EXPECT_EQ(r.respuesta.cuerpo, comprimido);
  EXPECT_EQ(decodificar_cuerpo(r.respuesta, 0), std::nullopt);
  EXPECT_EQ(r.respuesta.cuerpo, "hola gzip");
}

struct CasoDecodificar {
  const char *nombre;
  std::vector<std::string> codificaciones; // one "Content-Encoding" line each
  std::string cuerpo;
  std::size_t max;
  std::optional<std::string> esperado; // empty: fails
  std::optional<TipoError> error;
  friend void PrintTo(const CasoDecodificar &c, std::ostream *os) { *os << c.nombre; }
};

class Decodificar : public ::testing::TestWithParam<CasoDecodificar> {};

TEST_P(Decodificar, ComoLibcurlPeroAcotado) {
  const auto &caso = GetParam();
  Respuesta r;
  for (const auto &c : caso.codificaciones)
    r.cabeceras.emplace_back("Content-Encoding", c);
  r.cuerpo = caso.cuerpo;
  auto e = decodificar_cuerpo(r, caso.max);
  if (caso.esperado) {
    ASSERT_EQ(e, std::nullopt) << e->descripcion;
    EXPECT_EQ(r.cuerpo, *caso.esperado);
  } else {
    ASSERT_NE(e, std::nullopt);
    EXPECT_EQ(e->tipo, caso.error);
    EXPECT_TRUE(r.cuerpo.empty());
  }
}

using prueba::comprimir;
using prueba::Envoltura;
std::string repetir(std::string_view s, int veces) {
  std::string r;
  for (int i = 0; i < veces; ++i)
    r += s;
  return r;
}

const std::string kLista = "#EXTM3U\n#EXTINF:-1,Canal ñ\nhttp://x/1.ts\n";

INSTANTIATE_TEST_SUITE_P(
    Casos, Decodificar,
    ::testing::Values(
        CasoDecodificar{"sin_codificar", {}, kLista, 0, kLista, {}},
        CasoDecodificar{"identity", {"identity"}, kLista, 0, kLista, {}},
        CasoDecodificar{"gzip", {"gzip"}, comprimir(kLista), 0, kLista, {}},
        CasoDecodificar{"x_gzip_mayusculas", {"X-GZip"}, comprimir(kLista), 0, kLista, {}},
        CasoDecodificar{
            "deflate_zlib", {"deflate"}, comprimir(kLista, 1, Envoltura::Zlib), 0, kLista, {}},
        CasoDecodificar{
            "deflate_crudo", {"deflate"}, comprimir(kLista, 1, Envoltura::Cruda), 0, kLista, {}},
        CasoDecodificar{"dos_capas_en_una_linea",
                        {"deflate, gzip"},
                        comprimir(comprimir(kLista, 1, Envoltura::Zlib)),
                        0,
                        kLista,
                        {}},
        CasoDecodificar{"dos_capas_en_dos_lineas",
                        {"gzip", "gzip"},
                        comprimir(comprimir(kLista)),
                        0,
                        kLista,
                        {}},
        CasoDecodificar{"justo_en_el_maximo",
                        {"gzip"},
                        comprimir("0123456789", 100),
                        1000,
                        repetir("0123456789", 100),
                        {}},
        CasoDecodificar{"un_byte_de_mas",
                        {"gzip"},
                        comprimir("0123456789", 100),
                        999,
                        {},
                        TipoError::CuerpoDemasiadoGrande},
        // 85 KB of gzip that would become 64 MiB of NUL bytes.
        CasoDecodificar{"bomba",
                        {"gzip"},
                        prueba::bomba_gzip(64),
                        1 << 20,
                        {},
                        TipoError::CuerpoDemasiadoGrande},
        CasoDecodificar{"bomba_en_capas",
                        {"gzip", "gzip"},
                        comprimir(prueba::bomba_gzip(64)),
                        1 << 20,
                        {},
                        TipoError::CuerpoDemasiadoGrande},
        CasoDecodificar{"desconocida", {"br"}, "xyz", 0, {}, TipoError::RespuestaNoValida},
        CasoDecodificar{
            "gzip_roto", {"gzip"}, "esto no es gzip", 0, {}, TipoError::RespuestaNoValida},
        CasoDecodificar{"seis_capas",
                        {"gzip,gzip,gzip,gzip,gzip,gzip"},
                        "x",
                        0,
                        {},
                        TipoError::RespuestaNoValida}),
    [](const auto &i) { return std::string(i.param.nombre); });
