#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>

#include "entorno.h"
#include "lib/tabla_comandos.h"
#include "proxy/consulta.h"
#include "proxy/origen.h"
#include "proxy/relevo.h"

// A resolver that hangs, since no real one may be used here: this process's name
// lookups (Asio's, libcurl's and the proxy's own) go through this getaddrinfo, which
// holds every name ending in ".colgado.invalid" for as long as a Colgar lives and hands
// every other to the system's.
namespace {
struct NombresColgados {
  std::mutex m;
  std::condition_variable cv;
  bool colgar = false;
  int esperando = 0;
};
NombresColgados& nombres_colgados() {
  static auto* n = new NombresColgados();  // lookups may still run as the process ends
  return *n;
}
}  // namespace

extern "C" int getaddrinfo(const char* nodo, const char* servicio, const struct addrinfo* pista,
                           struct addrinfo** r) {
  using Funcion = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static auto real = reinterpret_cast<Funcion>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (nodo && std::string_view(nodo).ends_with(".colgado.invalid")) {
    auto& n = nombres_colgados();
    std::unique_lock l(n.m);
    ++n.esperando;
    n.cv.wait(l, [&] { return !n.colgar; });
    --n.esperando;
    return EAI_AGAIN;
  }
  return real(nodo, servicio, pista, r);
}

namespace {

class Colgar {
 public:
  Colgar() {
    std::lock_guard l(nombres_colgados().m);
    nombres_colgados().colgar = true;
  }
  ~Colgar() {
    {
      std::lock_guard l(nombres_colgados().m);
      nombres_colgados().colgar = false;
    }
    nombres_colgados().cv.notify_all();
  }
  int esperando() const {
    std::lock_guard l(nombres_colgados().m);
    return nombres_colgados().esperando;
  }
};

}  // namespace

namespace {

using namespace lumo;
using namespace std::chrono_literals;
using prueba::Canal;
using prueba::Modo;
using prueba::PaginaCruda;
using prueba::ProxyDePrueba;
using prueba::respuesta;
using prueba::ServidorHttp;
using prueba::Solicitud;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const std::vector<std::string> kCors = {"Access-Control-Allow-Origin",
                                        "Access-Control-Allow-Private-Network",
                                        "Access-Control-Expose-Headers"};

class Proxy : public ::testing::Test {
 protected:
  ProxyDePrueba& proxy_ = ProxyDePrueba::global();
  // The page's side: no redirects of its own, bodies as they come.
  red::ClienteHttp pagina_{red::Ajustes{.tiempo_total = 30s,
                                        .seguir_redirecciones = false,
                                        .descomprimir = false}};

  red::Resultado pedir(const std::string& url_proxy, red::Cabeceras cabeceras = {},
                       std::string metodo = "GET") {
    return pagina_.enviar_y_esperar(
        {.metodo = std::move(metodo), .url = url_proxy, .cabeceras = std::move(cabeceras)});
  }
  static const std::string* cab(const red::Resultado& r, std::string_view n) {
    return red::buscar_cabecera(r.respuesta.cabeceras, n);
  }
  static void sin_cors(const red::Resultado& r) {
    for (const auto& n : kCors) EXPECT_EQ(cab(r, n), nullptr) << n;
  }
};

// ------------------------------------------------------------------ the pure helpers

TEST(Token, TreintaYDosCaracteresNuevosCadaVez) {
  auto a = proxy::generar_token(), b = proxy::generar_token();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(proxy::token_coincide(a, a));
  EXPECT_FALSE(proxy::token_coincide(a, a.substr(0, 31) + (a[31] == 'a' ? "b" : "a")));
  EXPECT_FALSE(proxy::token_coincide(a.substr(0, 31), a));
  EXPECT_FALSE(proxy::token_coincide("", a));
}

struct CasoConsulta {
  const char* consulta;
  const char* url;  // nullptr: refused
  const char* token;
  friend void PrintTo(const CasoConsulta& c, std::ostream* os) { *os << '"' << c.consulta << '"'; }
};

class LeerConsulta : public ::testing::TestWithParam<CasoConsulta> {};

TEST_P(LeerConsulta, DecodificaComoUnFormulario) {
  auto c = proxy::leer_consulta(GetParam().consulta);
  if (!GetParam().url) {
    EXPECT_FALSE(c.has_value());
    return;
  }
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->url, GetParam().url);
  EXPECT_EQ(c->token, GetParam().token);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LeerConsulta,
    ::testing::Values(CasoConsulta{"t=abc&url=http%3A%2F%2Fh%2Fa%3Fb%3D1%26c%3D2", "http://h/a?b=1&c=2", "abc"},
                      CasoConsulta{"url=x&t=abc", "x", "abc"},
                      CasoConsulta{"otra=1&url=a+b%20c&t=k&z", "a b c", "k"},
                      CasoConsulta{"t=k&url=%zz%4", "%zz%4", "k"},
                      CasoConsulta{"t=k&url=", "", "k"},
                      CasoConsulta{"t=k", nullptr, nullptr}, CasoConsulta{"url=x", nullptr, nullptr},
                      CasoConsulta{"", nullptr, nullptr},
                      CasoConsulta{"t=k&url=a&url=b", nullptr, nullptr},
                      CasoConsulta{"t=k&t=k&url=a", nullptr, nullptr}));

TEST(ObtenerPuertoProxy, MismaParejaEnCadaLlamada) {
  EstadoHost estado;
  TablaComandos tabla;
  registrar_comandos_proxy(tabla, estado);
  estado.proxy = {4321, std::string(32, 'q')};
  const Comando* c = tabla.buscar("obtener_puerto_proxy");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hilo, Hilo::Principal);
  for (int i = 0; i < 2; ++i) {
    Resultado r;
    c->ejecutar(Json::object(), Respondedor("obtener_puerto_proxy", [&](Resultado x) { r = x; }));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.valor, Json::array({4321, std::string(32, 'q')}));
  }
}

// ------------------------------------------------------------------ routes and refusals

TEST_F(Proxy, EscuchaSoloEnLaInterfazDeBucleLocal) {
  EXPECT_NE(proxy_.direccion.puerto, 0);
  EXPECT_NO_THROW(PaginaCruda(proxy_.direccion.puerto, "127.0.0.1"));
  // Bound to 127.0.0.1 exactly: another address of the machine (even 127.0.0.2) is refused.
  EXPECT_THROW(PaginaCruda(proxy_.direccion.puerto, "127.0.0.2"), boost::system::system_error);
}

TEST_F(Proxy, RutasYNegativas) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "x")); });
  std::string base = "http://127.0.0.1:" + std::to_string(proxy_.direccion.puerto);
  std::string malo = proxy_.direccion.token;
  malo.back() = malo.back() == 'a' ? 'b' : 'a';
  struct Caso {
    std::string metodo, url;
    int estado;
    const char* cuerpo;
  } casos[] = {
      {"GET", base + "/", 404, nullptr},
      {"GET", base + "/stream2?t=" + proxy_.direccion.token, 404, nullptr},
      {"POST", proxy_.url(remoto.base()), 405, nullptr},
      {"PUT", proxy_.url(remoto.base()), 405, nullptr},
      {"GET", base + "/stream", 400, nullptr},
      {"GET", base + "/stream?url=" + ProxyDePrueba::codificar(remoto.base()), 400, nullptr},
      {"GET", base + "/stream?t=" + proxy_.direccion.token, 400, nullptr},
      {"GET", proxy_.url(remoto.base(), malo), 403, "No autorizado"},
      {"GET", proxy_.url(remoto.base(), proxy_.direccion.token + "x"), 403, "No autorizado"},
      {"GET", proxy_.url(remoto.base(), ""), 403, "No autorizado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.metodo + " " + c.url);
    auto r = pedir(c.url, {}, c.metodo);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.respuesta.estado, c.estado);
    if (c.cuerpo) {
      EXPECT_EQ(r.respuesta.cuerpo, c.cuerpo);
    }
    sin_cors(r);
  }
  EXPECT_TRUE(remoto.recibidas().empty());  // nothing was fetched
}

TEST_F(Proxy, PreflightSinTokenNiConsulta) {
  auto r = pedir("http://127.0.0.1:" + std::to_string(proxy_.direccion.puerto) + "/stream", {},
                 "OPTIONS");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 204);
  EXPECT_EQ(*cab(r, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(*cab(r, "Access-Control-Allow-Private-Network"), "true");
  EXPECT_EQ(*cab(r, "Access-Control-Expose-Headers"),
            "Content-Length, Content-Range, Accept-Ranges, X-Url-Final");
  EXPECT_EQ(*cab(r, "Access-Control-Allow-Methods"), "GET, OPTIONS");
  EXPECT_EQ(*cab(r, "Access-Control-Allow-Headers"), "Range, Content-Type");
  EXPECT_EQ(*cab(r, "Access-Control-Max-Age"), "86400");
}

// ------------------------------------------------------------------ relaying

TEST_F(Proxy, RelevaEstadoCabecerasElegidasYUrlFinal) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) {
    c.escribir(respuesta(200, "cuerpo del stream",
                         {{"Content-Type", "video/mp2t"},
                          {"Accept-Ranges", "bytes"},
                          {"Set-Cookie", "s=1"},
                          {"Cache-Control", "no-cache"},
                          {"icy-name", "radio"}},
                         "OK"));
  });
  // An address with "&" and "?" survives the round trip encoded as a URI component.
  std::string remota = remoto.base() + "/live/u/p/1.ts?a=1&b=2?c";
  auto r = pedir(proxy_.url(remota));
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.estado, 200);
  EXPECT_EQ(r.respuesta.cuerpo, "cuerpo del stream");
  EXPECT_EQ(*cab(r, "X-Url-Final"), remota);
  EXPECT_EQ(*cab(r, "Content-Type"), "video/mp2t");
  EXPECT_EQ(*cab(r, "Content-Length"), "17");
  EXPECT_EQ(*cab(r, "Accept-Ranges"), "bytes");
  EXPECT_EQ(*cab(r, "Access-Control-Allow-Origin"), "*");
  for (const char* ausente : {"Set-Cookie", "Cache-Control", "icy-name"})
    EXPECT_EQ(cab(r, ausente), nullptr) << ausente;

  auto s = remoto.recibidas().at(0);
  EXPECT_EQ(s.objetivo, "/live/u/p/1.ts?a=1&b=2?c");
  EXPECT_EQ(s.cabecera("user-agent"), "VLC/3.0.18 LibVLC/3.0.18");
  EXPECT_EQ(s.cabecera("accept"), "*/*");
  EXPECT_EQ(s.cabecera("accept-encoding"), "identity");
  EXPECT_EQ(s.cabecera("icy-metadata"), "1");
  EXPECT_FALSE(s.tiene("range"));
}

TEST_F(Proxy, Remoto404LlegaConSuCuerpoYCors) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) {
    c.escribir(respuesta(404, "no existe", {{"Content-Type", "text/plain"}}, "Not Found"));
  });
  auto r = pedir(proxy_.url(remoto.base() + "/x"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 404);
  EXPECT_EQ(r.respuesta.cuerpo, "no existe");
  EXPECT_EQ(*cab(r, "Access-Control-Allow-Origin"), "*");
}

TEST_F(Proxy, RangoSeReenviaY206SeReleva) {
  std::string archivo(2000, '\0');
  for (size_t i = 0; i < archivo.size(); ++i) archivo[i] = static_cast<char>('a' + i % 26);
  ServidorHttp remoto([&](const Solicitud& s, Canal& c) {
    if (s.cabecera("range") != "bytes=1000-") return void(c.escribir(respuesta(200, archivo)));
    c.escribir(respuesta(206, archivo.substr(1000),
                         {{"Content-Range", "bytes 1000-1999/2000"}, {"Accept-Ranges", "bytes"}},
                         "Partial Content"));
  });
  auto r = pedir(proxy_.url(remoto.base() + "/peli.mp4"), {{"Range", "bytes=1000-"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 206);
  EXPECT_EQ(*cab(r, "Content-Range"), "bytes 1000-1999/2000");
  EXPECT_EQ(*cab(r, "Content-Length"), "1000");
  EXPECT_EQ(r.respuesta.cuerpo, archivo.substr(1000));
}

TEST_F(Proxy, RangoNoImprimibleSeIgnora) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "todo")); });
  PaginaCruda pagina(proxy_.direccion.puerto);
  pagina.pedir("GET", proxy_.objetivo(remoto.base()), "Range: bytes=1-\x80\r\n");
  EXPECT_NE(pagina.leer_cabecera().find(" 200 "), std::string::npos);
  EXPECT_FALSE(remoto.recibidas().at(0).tiene("range"));
}

TEST_F(Proxy, HeadDevuelveLaCabeceraSinCuerpo) {
  ServidorHttp remoto([](const Solicitud& s, Canal& c) {
    c.escribir(respuesta(200, "0123456789", {{"Content-Type", "video/mp4"}}));
  });
  auto r = pedir(proxy_.url(remoto.base()), {}, "HEAD");
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.estado, 200);
  EXPECT_EQ(*cab(r, "Content-Length"), "10");
  EXPECT_EQ(*cab(r, "Content-Type"), "video/mp4");
  EXPECT_EQ(remoto.recibidas().at(0).metodo, "GET");
}

TEST_F(Proxy, CuerpoSinLongitudVaATrozosYLaConexionSeReutiliza) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) {
    c.escribir("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; i < 3; ++i) c.escribir("5\r\ntrozo\r\n");
    c.escribir("0\r\n\r\n");
  });
  for (int i = 0; i < 2; ++i) {
    auto r = pedir(proxy_.url(remoto.base()));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.respuesta.cuerpo, "trozotrozotrozo");
    EXPECT_EQ(cab(r, "Content-Length"), nullptr);
  }
}

// A fresh connection's request is read at once when it is there; one that arrives in
// pieces, and requests sent back to back, must read the same.
TEST_F(Proxy, PeticionEnTrozosOSeguidasSeLeenIgual) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "hola")); });
  std::string url = proxy_.url(remoto.base());
  std::string peticion =
      "GET " + url.substr(url.find("/stream")) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  {
    PaginaCruda pagina(proxy_.direccion.puerto);
    pagina.escribir(peticion.substr(0, 20));
    std::this_thread::sleep_for(300ms);
    pagina.escribir(peticion.substr(20));
    EXPECT_NE(pagina.leer_cabecera().find("HTTP/1.1 200"), std::string::npos);
  }
  {
    PaginaCruda pagina(proxy_.direccion.puerto);
    pagina.escribir(peticion + peticion);
    EXPECT_NE(pagina.leer_cabecera().find("HTTP/1.1 200"), std::string::npos);
    EXPECT_EQ(pagina.leer_hasta_cierre(4), "hola");
    EXPECT_NE(pagina.leer_cabecera().find("HTTP/1.1 200"), std::string::npos);
    EXPECT_EQ(pagina.leer_hasta_cierre(4), "hola");
  }
  EXPECT_EQ(remoto.recibidas().size(), 3u);
}

TEST_F(Proxy, Remoto204SinCuerpo) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir("HTTP/1.1 204 No Content\r\n\r\n"); });
  auto r = pedir(proxy_.url(remoto.base()));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 204);
  EXPECT_EQ(r.respuesta.cuerpo, "");
}

TEST_F(Proxy, HttpsConCertificadoDePrueba) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "cifrado")); },
                      Modo::Tls);
  auto r = pedir(proxy_.url(remoto.base() + "/a"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.cuerpo, "cifrado");
}

// Plain-http upstreams are fetched over pooled keep-alive connections. Answers in every
// framing, cut anywhere between reads, must arrive the same.
struct CasoForma {
  const char* nombre;
  std::string bruta;   // the remote answer as sent
  std::size_t pedazo;  // written in pieces of this size (0 = at once)
  bool cerrar;         // the server closes after it
  const char* cuerpo;
  friend void PrintTo(const CasoForma& c, std::ostream* os) { *os << c.nombre; }
};

class FormasDelRemoto : public Proxy, public ::testing::WithParamInterface<CasoForma> {};

TEST_P(FormasDelRemoto, LleganIgual) {
  const auto& caso = GetParam();
  ServidorHttp remoto([&](const Solicitud&, Canal& c) {
    std::string_view b = caso.bruta;
    std::size_t paso = caso.pedazo ? caso.pedazo : b.size();
    for (std::size_t i = 0; i < b.size(); i += paso) {
      c.escribir(b.substr(i, paso));
      if (caso.pedazo) c.dormir(2ms);
    }
    if (caso.cerrar) c.cerrar();
  });
  auto r = pedir(proxy_.url(remoto.base() + "/canal.ts"));
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.estado, 200);
  EXPECT_EQ(r.respuesta.cuerpo, caso.cuerpo);
  EXPECT_EQ(*cab(r, "X-Url-Final"), remoto.base() + "/canal.ts");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FormasDelRemoto,
    ::testing::Values(
        CasoForma{"hasta_el_cierre", "HTTP/1.0 200 OK\r\n\r\nhasta el cierre", 0, true,
                  "hasta el cierre"},
        CasoForma{"respuesta_intermedia_100",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhola",
                  0, false, "hola"},
        CasoForma{"trozos_a_pedazos",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "5\r\ntrozo\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n",
                  3, false, "trozo0123456789abcdef"},
        CasoForma{"cabecera_mayor_que_una_lectura",
                  "HTTP/1.1 200 OK\r\nSet-Cookie: " + std::string(48 * 1024, 'c') +
                      "\r\nContent-Length: 5\r\n\r\ngrande",
                  0, false, "grand"}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(Proxy, UnNombreDeServidorSeResuelve) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "por nombre")); });
  std::string remota = "http://localhost:" + std::to_string(remoto.puerto()) + "/a";
  auto r = pedir(proxy_.url(remota));
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.cuerpo, "por nombre");
  EXPECT_EQ(*cab(r, "X-Url-Final"), remota);
  EXPECT_EQ(remoto.recibidas().at(0).cabecera("host"), "localhost:" + std::to_string(remoto.puerto()));
}

// Two names whose lookup never ends must not hold up a third: every lookup runs on
// its own, and each one that hangs fails at its own connection time-out.
TEST_F(Proxy, UnNombreQueNoSeResuelveNoFrenaALosDemas) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "sano")); });
  std::string puerto = std::to_string(remoto.puerto());
  Colgar colgar;
  std::vector<std::future<red::Resultado>> colgadas;
  for (const char* nombre : {"uno", "dos"})
    colgadas.push_back(std::async(std::launch::async, [&, nombre] {
      return pedir(proxy_.url(std::string("http://") + nombre + ".colgado.invalid:" + puerto + "/a"));
    }));
  ASSERT_TRUE(ServidorHttp::esperar([&] { return colgar.esperando() >= 1; }, 5s));
  // Both held at once when lookups run side by side; one after the other they cannot.
  ServidorHttp::esperar([&] { return colgar.esperando() == 2; }, 1s);
  auto inicio = std::chrono::steady_clock::now();
  auto r = pedir(proxy_.url("http://localhost:" + puerto + "/a"));
  auto duracion = std::chrono::steady_clock::now() - inicio;
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.estado, 200);
  EXPECT_EQ(r.respuesta.cuerpo, "sano");
  EXPECT_LT(duracion, 3s);
  for (auto& f : colgadas) {
    auto c = f.get();
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.respuesta.estado, 502);
    EXPECT_EQ(c.respuesta.cuerpo,
              "No se ha podido conectar con el stream: se ha agotado el tiempo de espera");
  }
}

TEST_F(Proxy, ElRemotoRecibeLaDireccionComoLaMandaElClienteHttp) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "ok")); });
  std::string remota = remoto.base() + "/caf\xc3\xa9/a%20b/../c?q=\xc3\xa9&x=%41#fragmento";
  ASSERT_TRUE(pedir(proxy_.url(remota)).ok());
  ASSERT_TRUE(pagina_.enviar_y_esperar({.url = remota}).ok());
  auto recibidas = remoto.recibidas();
  ASSERT_EQ(recibidas.size(), 2u);
  EXPECT_EQ(recibidas[0].objetivo, recibidas[1].objetivo);
  EXPECT_EQ(recibidas[0].cabecera("host"), recibidas[1].cabecera("host"));
}

TEST_F(Proxy, LaConexionRemotaSeReutilizaYUnaYaCerradaSeReintenta) {
  // Each connection answers its first request only; a second one on it finds the
  // connection closed without an answer, as when a server drops an idle keep-alive
  // connection just as the request arrives. The request must go again on a new one.
  ServidorHttp remoto([](const Solicitud&, Canal& c) {
    thread_local int en_esta_conexion = 0;  // one thread per connection
    if (++en_esta_conexion > 1) return c.cerrar();
    c.escribir(respuesta(200, "ok"));
  });
  for (int i = 0; i < 3; ++i) {
    auto r = pedir(proxy_.url(remoto.base() + "/" + std::to_string(i)));
    ASSERT_TRUE(r.ok()) << i << ": " << r.error->descripcion;
    EXPECT_EQ(r.respuesta.cuerpo, "ok");
  }
  EXPECT_EQ(remoto.aceptadas(), 3);
  EXPECT_EQ(remoto.recibidas().size(), 5u);

  ServidorHttp fiel([](const Solicitud&, Canal& c) { c.escribir(respuesta(200, "ok")); });
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pedir(proxy_.url(fiel.base())).ok());
  EXPECT_EQ(fiel.aceptadas(), 1);
}

TEST_F(Proxy, FallosDeUnRemotoSinCifrarConSuDescripcion) {
  ServidorHttp remoto([](const Solicitud& s, Canal& c) {
    if (s.objetivo == "/basura") c.escribir("esto no es HTTP\r\n\r\n");
    c.cerrar();
  });
  const std::pair<std::string, std::string> casos[] = {
      {"http://127.0.0.1:1/live.ts", "conexión rechazada o servidor inalcanzable"},
      {"http://no-existe.invalid/live.ts", "no se ha podido resolver el nombre del servidor"},
      {remoto.base() + "/nada", "el servidor cerró la conexión sin responder"},
      {remoto.base() + "/basura", "la respuesta del servidor no es HTTP válido"},
  };
  for (const auto& [remota, descripcion] : casos) {
    auto r = pedir(proxy_.url(remota));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.respuesta.estado, 502) << remota;
    EXPECT_EQ(r.respuesta.cuerpo, "No se ha podido conectar con el stream: " + descripcion);
  }
}

TEST_F(Proxy, UnServidorQueNoAceptaAgotaLosDiezSegundosDeConexion) {
  // A listener whose accept queue is full drops new connection attempts unanswered.
  asio::io_context io;
  tcp::acceptor lleno(io, {asio::ip::make_address("127.0.0.1"), 0});
  lleno.listen(0);
  std::vector<tcp::socket> en_cola;
  for (int i = 0; i < 4; ++i) {
    // Without waiting: the attempts beyond the queue never complete.
    en_cola.emplace_back(io);
    en_cola.back().open(tcp::v4());
    en_cola.back().non_blocking(true);
    auto destino = lleno.local_endpoint();
    ::connect(en_cola.back().native_handle(), destino.data(), destino.size());
  }
  std::string remota = "http://127.0.0.1:" + std::to_string(lleno.local_endpoint().port()) + "/a";
  auto inicio = std::chrono::steady_clock::now();
  auto r = pedir(proxy_.url(remota));
  auto duracion = std::chrono::steady_clock::now() - inicio;
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 502);
  EXPECT_EQ(r.respuesta.cuerpo,
            "No se ha podido conectar con el stream: se ha agotado el tiempo de espera");
  EXPECT_GE(duracion, 9s);
  EXPECT_LT(duracion, 25s);
}

// ------------------------------------------------------------------ redirections

// /r/N redirects N more times (absolute, relative and path-only in turn), then answers.
prueba::Manejador cadena(const std::string* base) {
  return [base](const Solicitud& s, Canal& c) {
    if (s.objetivo.rfind("/r/", 0) != 0) return void(c.escribir(respuesta(200, "fin " + s.objetivo)));
    int n = std::stoi(s.objetivo.substr(3));
    if (n == 0) return void(c.escribir(respuesta(200, "llegada")));
    std::string sig = std::to_string(n - 1);
    std::string loc = n % 3 == 0 ? *base + "/r/" + sig : n % 3 == 1 ? "/r/" + sig : sig;
    c.escribir(respuesta(n % 2 ? 302 : 301, "", {{"Location", loc}}));
  };
}

TEST_F(Proxy, CuatroRedireccionesLlegan) {
  std::string base;
  ServidorHttp remoto(cadena(&base));
  base = remoto.base();
  auto r = pedir(proxy_.url(base + "/r/4"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 200);
  EXPECT_EQ(r.respuesta.cuerpo, "llegada");
  EXPECT_EQ(*cab(r, "X-Url-Final"), base + "/r/0");
  EXPECT_EQ(remoto.recibidas().size(), 5u);
  for (const auto& s : remoto.recibidas()) EXPECT_EQ(s.cabecera("user-agent"), "VLC/3.0.18 LibVLC/3.0.18");
}

TEST_F(Proxy, CincoRedireccionesSonDemasiadas) {
  std::string base;
  ServidorHttp remoto(cadena(&base));
  base = remoto.base();
  auto r = pedir(proxy_.url(base + "/r/5"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 502);
  EXPECT_EQ(r.respuesta.cuerpo, "Demasiadas redirecciones seguidas.");
  EXPECT_EQ(remoto.recibidas().size(), 5u);
  sin_cors(r);
}

TEST_F(Proxy, RangoEnCadaSaltoYRedireccionAHttps) {
  ServidorHttp tls([](const Solicitud& s, Canal& c) {
    c.escribir(respuesta(206, "parte", {{"Content-Range", "bytes 5-9/10"}}));
  }, Modo::Tls);
  ServidorHttp remoto([&](const Solicitud&, Canal& c) {
    c.escribir(respuesta(307, "", {{"Location", tls.base() + "/seguro"}}));
  });
  auto r = pedir(proxy_.url(remoto.base()), {{"Range", "bytes=5-"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 206);
  EXPECT_EQ(*cab(r, "X-Url-Final"), tls.base() + "/seguro");
  EXPECT_EQ(remoto.recibidas().at(0).cabecera("range"), "bytes=5-");
  EXPECT_EQ(tls.recibidas().at(0).cabecera("range"), "bytes=5-");
}

struct CasoFallo {
  const char* nombre;
  const char* remota;  // "{base}" = the misbehaving server
  const char* prefijo;
  friend void PrintTo(const CasoFallo& c, std::ostream* os) { *os << c.nombre; }
};

class FallosDelProxy : public Proxy, public ::testing::WithParamInterface<CasoFallo> {};

TEST_P(FallosDelProxy, Responden502ConSuTextoSinDelatarLaDireccion) {
  ServidorHttp remoto([](const Solicitud& s, Canal& c) {
    if (s.objetivo == "/sin-location") c.escribir(respuesta(302, "", {}));
    else if (s.objetivo == "/location-mala") c.escribir(respuesta(302, "", {{"Location", "http://"}}));
    else if (s.objetivo == "/a-ftp")
      c.escribir(respuesta(301, "", {{"Location", "ftp://usuario:secreto@127.0.0.1/x"}}));
    else if (s.objetivo == "/304") c.escribir("HTTP/1.1 304 Not Modified\r\n\r\n");
  });
  std::string remota = GetParam().remota;
  if (auto p = remota.find("{base}"); p != std::string::npos)
    remota.replace(p, 6, "http://usuario:secreto@127.0.0.1:" + std::to_string(remoto.puerto()));
  auto r = pedir(proxy_.url(remota));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 502);
  EXPECT_EQ(r.respuesta.cuerpo.rfind(GetParam().prefijo, 0), 0u) << r.respuesta.cuerpo;
  for (const char* s : {"usuario", "secreto", "127.0.0.1"})
    EXPECT_EQ(r.respuesta.cuerpo.find(s), std::string::npos) << r.respuesta.cuerpo;
  sin_cors(r);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FallosDelProxy,
    ::testing::Values(
        CasoFallo{"sin_location", "{base}/sin-location",
                  "El servidor redirigió sin indicar a dónde (sin cabecera Location)."},
        CasoFallo{"304_sin_location", "{base}/304",
                  "El servidor redirigió sin indicar a dónde (sin cabecera Location)."},
        CasoFallo{"location_invalida", "{base}/location-mala", "Redirección a una URL inválida: "},
        CasoFallo{"redireccion_a_ftp", "{base}/a-ftp", "No se ha podido conectar con el stream: "},
        CasoFallo{"ftp", "ftp://usuario:secreto@127.0.0.1/canal.ts",
                  "No se ha podido conectar con el stream: "},
        CasoFallo{"no_es_url", "usuario secreto", "URL inválida: "},
        CasoFallo{"puerto_cerrado", "http://usuario:secreto@127.0.0.1:1/live.ts",
                  "No se ha podido conectar con el stream: "}),
    [](const auto& i) { return std::string(i.param.nombre); });

// Addresses and upstreams that must never reach a stream: each one answers 502 with a
// message the player shows, and nothing of a refused address goes out on the network.
struct CasoHostil {
  const char* nombre;
  const char* remota;  // "{base}" = the hostile server
  const char* cuerpo;  // the whole 502 body
  bool llega;          // whether the hostile server sees a request
  friend void PrintTo(const CasoHostil& c, std::ostream* os) { *os << c.nombre; }
};

class DireccionesHostiles : public Proxy, public ::testing::WithParamInterface<CasoHostil> {};

TEST_P(DireccionesHostiles, SeRechazanConUnMensajeClaro) {
  ServidorHttp remoto([](const Solicitud& s, Canal& c) {
    if (s.objetivo == "/bucle") c.escribir(respuesta(302, "", {{"Location", "/bucle"}}));
    else if (s.objetivo == "/a-file")
      c.escribir(respuesta(302, "", {{"Location", "file:///etc/passwd"}}));
    else if (s.objetivo == "/cabecera-larga")
      c.escribir("HTTP/1.1 200 OK\r\nX-Relleno: " + std::string(1 << 20, 'r') +
                 "\r\nContent-Length: 2\r\n\r\nok");
    else c.escribir(respuesta(200, "no debía llegar"));
  });
  std::string remota = GetParam().remota;
  if (auto p = remota.find("{base}"); p != std::string::npos)
    remota.replace(p, 6, "http://127.0.0.1:" + std::to_string(remoto.puerto()));
  auto r = pedir(proxy_.url(remota));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.respuesta.estado, 502);
  EXPECT_EQ(r.respuesta.cuerpo, GetParam().cuerpo);
  EXPECT_EQ(remoto.recibidas().empty(), !GetParam().llega);
  for (const auto& s : remoto.recibidas()) EXPECT_EQ(s.cabeceras.count("x-inyectada"), 0u);
  sin_cors(r);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DireccionesHostiles,
    ::testing::Values(
        CasoHostil{"file", "file:///etc/passwd",
                   "No se ha podido conectar con el stream: protocolo no admitido (solo http y "
                   "https)",
                   false},
        CasoHostil{"ftp", "ftp://127.0.0.1/canal.ts",
                   "No se ha podido conectar con el stream: protocolo no admitido (solo http y "
                   "https)",
                   false},
        CasoHostil{"redireccion_a_file", "{base}/a-file",
                   "No se ha podido conectar con el stream: protocolo no admitido (solo http y "
                   "https)",
                   true},
        CasoHostil{"retorno_de_carro", "{base}/canal.ts\r\nX-Inyectada: 1", "URL inválida: la dirección contiene caracteres no permitidos (espacios, saltos de "
                   "línea)",
                   false},
        CasoHostil{"salto_de_linea", "{base}/canal.ts\nX-Inyectada: 1", "URL inválida: la dirección contiene caracteres no permitidos (espacios, saltos de "
                   "línea)",
                   false},
        CasoHostil{"bucle_de_redirecciones", "{base}/bucle", "Demasiadas redirecciones seguidas.",
                   true},
        CasoHostil{"cabecera_de_un_mega", "{base}/cabecera-larga",
                   "No se ha podido conectar con el stream: la respuesta del servidor no es HTTP "
                   "válido",
                   true}),
    [](const auto& i) { return std::string(i.param.nombre); });

// ------------------------------------------------------------------ live streams

// An upstream that sends a numbered byte pattern in 16 KiB pieces for ever (or until
// `total`), optionally pausing, and records when its client went away.
struct Vivo {
  std::atomic<long long> escritos{0};
  std::atomic<bool> cortado{false};
  long long total = 1ll << 50;
  std::chrono::milliseconds pausa_tras_primero{0};

  static char byte_en(long long i) { return static_cast<char>((i * 131 + i / 7) & 0xff); }

  prueba::Manejador manejador() {
    return [this](const Solicitud&, Canal& c) {
      std::string cab = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\n";
      if (total < (1ll << 50)) cab += "Content-Length: " + std::to_string(total) + "\r\n";
      c.escribir(cab + "\r\n");
      std::string trozo(16 * 1024, '\0');
      bool primero = true;
      while (escritos < total) {
        auto n = std::min<long long>(trozo.size(), total - escritos);
        for (long long i = 0; i < n; ++i) trozo[i] = byte_en(escritos + i);
        if (!c.escribir(std::string_view(trozo).substr(0, n))) {
          cortado = true;
          return;
        }
        escritos += n;
        if (primero && pausa_tras_primero.count()) c.dormir(pausa_tras_primero);
        primero = false;
      }
    };
  }
};

TEST_F(Proxy, DescargasGrandesSeguidasLleganEnteras) {
  // With the upstream connection reused, one round of libcurl callbacks can fill the
  // queue while the page keeps up: the producer must be resumed all the same.
  Vivo vivo;
  vivo.total = 48ll << 20;
  ServidorHttp remoto([&](const Solicitud& s, Canal& c) {
    Vivo v;
    v.total = vivo.total;
    v.manejador()(s, c);
  });
  for (int i = 0; i < 4; ++i) {
    auto r = pedir(proxy_.url(remoto.base() + "/peli.mkv"));
    ASSERT_TRUE(r.ok()) << "descarga " << i << ": " << r.error->descripcion;
    ASSERT_EQ(static_cast<long long>(r.respuesta.cuerpo.size()), vivo.total);
    for (long long j = 0; j < vivo.total; j += 4093)
      ASSERT_EQ(r.respuesta.cuerpo[j], Vivo::byte_en(j)) << "byte " << j;
  }
}

TEST_F(Proxy, UnaPaginaQueSeVaCierraLaConexionRemota) {
  Vivo vivo;
  ServidorHttp remoto(vivo.manejador());
  PaginaCruda pagina(proxy_.direccion.puerto);
  pagina.pedir("GET", proxy_.objetivo(remoto.base() + "/live.ts"));
  EXPECT_NE(pagina.leer_cabecera().find("200"), std::string::npos);
  EXPECT_GT(pagina.leer_algo(65536), 0u);
  pagina.cerrar();
  EXPECT_TRUE(ServidorHttp::esperar([&] { return vivo.cortado.load(); }, 5s));
  EXPECT_TRUE(ServidorHttp::esperar([&] { return remoto.abiertas() == 0; }, 5s));
}

TEST_F(Proxy, UnaPaginaQueNoLeeFrenaAlRemotoYLuegoRecibeTodoIntacto) {
  Vivo vivo;
  vivo.total = 200ll << 20;
  ServidorHttp remoto(vivo.manejador());
  PaginaCruda pagina(proxy_.direccion.puerto);
  auto objetivo = proxy_.objetivo(remoto.base());
  pagina.pedir("GET", objetivo);
  EXPECT_NE(pagina.leer_cabecera().find("200"), std::string::npos);
  // The page reads nothing for 2 s: only socket buffers and the 32-chunk queue fill up.
  std::this_thread::sleep_for(2s);
  auto escritos = vivo.escritos.load();
  EXPECT_LT(escritos, 80ll << 20);
  std::this_thread::sleep_for(500ms);
  EXPECT_LT(vivo.escritos.load() - escritos, 1ll << 20);  // stalled, not trickling
  auto cuerpo = pagina.leer_hasta_cierre(vivo.total);
  ASSERT_EQ(static_cast<long long>(cuerpo.size()), vivo.total);
  for (long long i = 0; i < vivo.total; i += 4093)
    ASSERT_EQ(cuerpo[i], Vivo::byte_en(i)) << "byte " << i;
}

TEST_F(Proxy, UnaPaginaQueNoLeeYSeVaTambienCierraElRemoto) {
  Vivo vivo;
  ServidorHttp remoto(vivo.manejador());
  {
    PaginaCruda pagina(proxy_.direccion.puerto);
    pagina.pedir("GET", proxy_.objetivo(remoto.base()));
    pagina.leer_cabecera();
    std::this_thread::sleep_for(1500ms);  // upstream paused for room by now
  }
  EXPECT_TRUE(ServidorHttp::esperar([&] { return remoto.abiertas() == 0; }, 5s));
}

TEST_F(Proxy, CorteDelRemotoAMitadCierraLaPagina) {
  ServidorHttp remoto([](const Solicitud&, Canal& c) {
    c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x'));
    c.cerrar();
  });
  auto r = pedir(proxy_.url(remoto.base()));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.cabecera_recibida);
}

struct CasoSilencio {
  const char* nombre;
  std::chrono::milliseconds pausa;
  bool completo;
  friend void PrintTo(const CasoSilencio& c, std::ostream* os) { *os << c.nombre; }
};

class Silencio : public Proxy, public ::testing::WithParamInterface<CasoSilencio> {};

TEST_P(Silencio, SeCortaTrasDiezSegundosSinDatos) {
  Vivo vivo;
  vivo.total = 64 * 1024;
  vivo.pausa_tras_primero = GetParam().pausa;
  ServidorHttp remoto(vivo.manejador());
  auto inicio = std::chrono::steady_clock::now();
  auto r = pedir(proxy_.url(remoto.base()));
  auto duracion = std::chrono::steady_clock::now() - inicio;
  if (GetParam().completo) {
    ASSERT_TRUE(r.ok()) << r.error->descripcion;
    EXPECT_EQ(r.respuesta.cuerpo.size(), 64u * 1024);
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.cabecera_recibida);  // the head went out; the body was cut
    EXPECT_GT(duracion, 9s);
    EXPECT_LT(duracion, GetParam().pausa);
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, Silencio,
                         ::testing::Values(CasoSilencio{"pausa_de_7_s_sigue", 7s, true},
                                           CasoSilencio{"pausa_de_14_s_se_corta", 14s, false}),
                         [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace

// ------------------------------------------------------------------ hostile upstreams

namespace {

// An upstream that accepts, reads the request and never answers; it notices when the
// proxy closes the connection. Counts its open connections.
class Mudo {
public:
  Mudo() : aceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    hilo_ = std::thread([this] {
      while (!parar_) {
        auto s = std::make_shared<tcp::socket>(io_);
        boost::system::error_code ec;
        aceptor_.accept(*s, ec);
        if (ec || parar_) return;
        ++abiertas_;
        ++aceptadas_;
        std::thread([this, s] {
          char buf[4096];
          boost::system::error_code e;
          while (!parar_ && !e)
            s->read_some(asio::buffer(buf), e); // until the close
          --abiertas_;
        }).detach();
        std::lock_guard l(m_);
        sockets_.push_back(s);
      }
    });
  }
  ~Mudo() {
    parar_ = true;
    boost::system::error_code ec;
    {
      asio::io_context io;
      tcp::socket despertar(io);
      despertar.connect(aceptor_.local_endpoint(), ec);
    }
    hilo_.join();
    {
      std::lock_guard l(m_);
      for (auto &s : sockets_)
        s->shutdown(tcp::socket::shutdown_both, ec);
    }
    ServidorHttp::esperar([this] { return abiertas_.load() == 0; }, 10s);
  }
  std::uint16_t puerto() const { return aceptor_.local_endpoint().port(); }
  int abiertas() const { return abiertas_; }
  int aceptadas() const { return aceptadas_; }

private:
  asio::io_context io_;
  tcp::acceptor aceptor_;
  std::atomic<bool> parar_{false};
  std::atomic<int> abiertas_{0}, aceptadas_{0};
  std::mutex m_;
  std::vector<std::shared_ptr<tcp::socket>> sockets_;
  std::thread hilo_;
};

// Resident memory of this process (the proxy runs in it), in bytes.
long long memoria_residente() {
  std::ifstream f("/proc/self/statm");
  long long total = 0, residente = 0;
  f >> total >> residente;
  return residente * ::sysconf(_SC_PAGESIZE);
}

} // namespace

// The plain-http path and libcurl's (a user name in the address sends a plain-http
// request through libcurl; https always goes through it) must treat every answer alike.
struct CasoCamino {
  const char *nombre;
  bool por_libcurl;
  bool tls = false;
  friend void PrintTo(const CasoCamino &c, std::ostream *os) { *os << c.nombre; }
};
const CasoCamino kCaminos[] = {{"propio", false}, {"libcurl", true}};
const CasoCamino kCaminosConTls[] = {{"propio", false}, {"libcurl", true}, {"https", true, true}};

std::string direccion(std::uint16_t puerto, bool por_libcurl,
                      const std::string &ruta = "/live.ts") {
  return std::string("http://") + (por_libcurl ? "usuario@" : "") +
         "127.0.0.1:" + std::to_string(puerto) + ruta;
}
std::string direccion(const ServidorHttp &remoto, const CasoCamino &camino,
                      const std::string &ruta = "/live.ts") {
  if (camino.tls) return remoto.base() + ruta;
  return direccion(remoto.puerto(), camino.por_libcurl, ruta);
}

class DosCaminos : public Proxy, public ::testing::WithParamInterface<CasoCamino> {};

// Fifty page requests abandoned while the upstream says nothing: the proxy must close
// the fifty upstream connections at once, not when the upstream speaks.
TEST_P(DosCaminos, UnaPaginaQueSeVaMientrasElRemotoCallaCancelaLaPeticion) {
  Mudo mudo;
  std::vector<std::unique_ptr<PaginaCruda>> paginas;
  for (int i = 0; i < 50; ++i) {
    paginas.push_back(std::make_unique<PaginaCruda>(proxy_.direccion.puerto));
    paginas.back()->pedir("GET", proxy_.objetivo(direccion(mudo.puerto(), GetParam().por_libcurl)));
  }
  ASSERT_TRUE(ServidorHttp::esperar([&] { return mudo.aceptadas() == 50; }, 10s))
      << mudo.aceptadas();
  for (auto &p : paginas)
    p->cerrar();
  EXPECT_TRUE(ServidorHttp::esperar([&] { return mudo.abiertas() == 0; }, 5s))
      << mudo.abiertas() << " conexiones con el remoto siguen abiertas";
}

// A page that sends more than a request head ahead while the upstream says nothing
// cannot be watched any longer: its connection closes and the upstream request stops,
// without waiting for the page to leave.
TEST_P(DosCaminos, UnaPaginaQueMandaDeMasMientrasElRemotoCallaSeCierra) {
  Mudo mudo;
  PaginaCruda pagina(proxy_.direccion.puerto);
  pagina.pedir("GET", proxy_.objetivo(direccion(mudo.puerto(), GetParam().por_libcurl)));
  ASSERT_TRUE(ServidorHttp::esperar([&] { return mudo.aceptadas() == 1; }, 10s));
  pagina.escribir(std::string(70 * 1024, 'p'));
  ASSERT_TRUE(ServidorHttp::esperar([&] { return mudo.abiertas() == 0; }, 5s))
      << "la conexión con el remoto sigue abierta";
  EXPECT_EQ(pagina.leer_hasta_cierre(), "");
  EXPECT_TRUE(pagina.cerrado());
}

INSTANTIATE_TEST_SUITE_P(Caminos, DosCaminos, ::testing::ValuesIn(kCaminos),
                         [](const auto &i) { return std::string(i.param.nombre); });

// A server that never sends its head is given up after the head limit, on both paths,
// and its connection is closed.
TEST(PlazoDeCabecera, UnRemotoQueNoRespondeFallaConElTiempoAgotado) {
  ProxyDePrueba::global(); // starts the network thread's proxy state and trusts the CA
  red::ClienteHttp cliente(proxy::ajustes_cliente_stream());
  proxy::ClienteOrigen origen;
  for (const auto &camino : kCaminos) {
    SCOPED_TRACE(camino.nombre);
    Mudo mudo;
    std::promise<std::string> fallo;
    auto inicio = std::chrono::steady_clock::now();
    boost::asio::post(red::contexto_de_red(), [&] {
      proxy::DestinoStream d;
      d.despertar = [] {};
      d.al_responder = [&](proxy::PlanRespuesta, std::shared_ptr<proxy::ColaRelevo>) {
        fallo.set_value("respondió");
      };
      d.al_fallar = [&](std::string m) { fallo.set_value(std::move(m)); };
      proxy::pedir_stream({cliente, &origen, 1500ms}, direccion(mudo.puerto(), camino.por_libcurl),
                          std::nullopt, std::move(d));
    });
    auto f = fallo.get_future();
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(f.get(), "No se ha podido conectar con el stream: se ha agotado el tiempo de espera");
    auto duracion = std::chrono::steady_clock::now() - inicio;
    EXPECT_GE(duracion, 1400ms);
    EXPECT_TRUE(ServidorHttp::esperar([&] { return mudo.abiertas() == 0; }, 5s));
  }
}

// The ten seconds of silence start with the head: a head after 5 s and the body 6 s
// later is not silence.
TEST_F(Proxy, ElSilencioSeCuentaDesdeLaCabecera) {
  ServidorHttp remoto([](const Solicitud &, Canal &c) {
    c.dormir(5s);
    c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
    c.dormir(6s);
    c.escribir("tarde");
  });
  auto r = pedir(proxy_.url(remoto.base()));
  ASSERT_TRUE(r.ok()) << r.error->descripcion;
  EXPECT_EQ(r.respuesta.cuerpo, "tarde");
}

// Answers that libcurl reads one way must reach the page the same way through the
// plain-http path: the relayed length must be the one the body was framed by. Every
// hostile answer is followed by the page's next request on the same connection, to
// an honest address: it must get the honest answer, never bytes of the hostile one.
struct CasoRespuesta {
  const char *nombre;
  std::string bruta;
  std::string cuerpo;
  const char *longitud; // relayed "Content-Length", or nullptr for a chunked answer
  const char *razon;    // reason phrase relayed
  friend void PrintTo(const CasoRespuesta &c, std::ostream *os) { *os << c.nombre; }
};

class RespuestasRaras
    : public Proxy,
      public ::testing::WithParamInterface<std::tuple<CasoRespuesta, CasoCamino>> {};

TEST_P(RespuestasRaras, SeRelevanIgualPorLosDosCaminos) {
  const auto &[caso, camino] = GetParam();
  ServidorHttp remoto(
      [&](const Solicitud &s, Canal &c) {
        if (s.objetivo == "/honesta") return void(c.escribir(respuesta(200, "honesta")));
        c.escribir(caso.bruta);
        c.cerrar();
      },
      camino.tls ? Modo::Tls : Modo::Plano);
  PaginaCruda pagina(proxy_.direccion.puerto);
  pagina.pedir("GET", proxy_.objetivo(direccion(remoto, camino)));
  std::string cabeza = pagina.leer_cabecera();
  EXPECT_EQ(cabeza.rfind(std::string("HTTP/1.1 200 ") + caso.razon + "\r\n", 0), 0u) << cabeza;
  std::string cuerpo;
  if (caso.longitud) {
    EXPECT_NE(cabeza.find(std::string("\r\nContent-Length: ") + caso.longitud + "\r\n"),
              std::string::npos)
        << cabeza;
    cuerpo = pagina.leer_hasta_cierre(std::stoul(caso.longitud));
  } else {
    EXPECT_EQ(cabeza.find("\r\nContent-Length:"), std::string::npos) << cabeza;
    ASSERT_NE(cabeza.find("\r\nTransfer-Encoding: chunked\r\n"), std::string::npos) << cabeza;
    // Chunks as the proxy frames them, up to the last one.
    while (true) {
      std::string linea;
      while (linea.empty() || linea.back() != '\n') {
        auto t = pagina.leer_hasta_cierre(1);
        ASSERT_EQ(t.size(), 1u) << "cuerpo sin terminar: " << cuerpo;
        linea += t;
      }
      std::size_t n = std::stoul(linea, nullptr, 16);
      cuerpo += pagina.leer_hasta_cierre(n);
      EXPECT_EQ(pagina.leer_hasta_cierre(2), "\r\n");
      if (n == 0) break;
    }
  }
  EXPECT_EQ(cuerpo, caso.cuerpo);

  pagina.pedir("GET", proxy_.objetivo(direccion(remoto, camino, "/honesta")));
  std::string otra = pagina.leer_cabecera();
  EXPECT_EQ(otra.rfind("HTTP/1.1 200 ", 0), 0u) << otra;
  EXPECT_NE(otra.find("\r\nContent-Length: 7\r\n"), std::string::npos) << otra;
  EXPECT_EQ(pagina.leer_hasta_cierre(7), "honesta");
}

// What a hostile upstream appends to its answer, shaped as the answer to the page's
// next request on the same connection.
const std::string kInyectada = "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n#EXTM3U #INYECTADO";
// A chunk holding "hola!" and the injected answer.
const std::string kTrozoConInyectada = [] {
  std::string datos = "hola!" + kInyectada;
  char tam[16];
  std::snprintf(tam, sizeof tam, "%zx", datos.size());
  return std::string(tam) + "\r\n" + datos + "\r\n0\r\n\r\n";
}();

INSTANTIATE_TEST_SUITE_P(
    Casos, RespuestasRaras,
    ::testing::Combine(
        ::testing::Values(
            CasoRespuesta{
                "trozos_con_longitud_falsa",
                "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n"
                "7\r\nsiete!!\r\n0\r\n\r\n",
                "siete!!", nullptr, "OK"},
            CasoRespuesta{
                "trozos_antes_que_la_longitud",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
                "7\r\nsiete!!\r\n0\r\n\r\n",
                "siete!!", nullptr, "OK"},
            CasoRespuesta{
                "longitudes_distintas",
                "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nContent-Length: 7\r\n\r\nsiete!!",
                "siete!!", "7", "OK"},
            CasoRespuesta{
                "longitudes_iguales",
                "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Length: 7\r\n\r\nsiete!!",
                "siete!!", "7", "OK"},
            CasoRespuesta{"solo_lf", "HTTP/1.1 200 OK\nContent-Length: 4\n\nhola", "hola", "4",
                          "OK"},
            CasoRespuesta{"solo_lf_en_trozos",
                          "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n4\nhola\n0\n\n", "hola",
                          nullptr, "OK"},
            CasoRespuesta{"control_en_la_razon",
                          "HTTP/1.1 200 O\x01K\x7f\r\nContent-Length: 4\r\n\r\nhola", "hola", "4",
                          "OK"},
            CasoRespuesta{"extension_y_remolque",
                          "HTTP/1.1 200 Bien\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "4;nombre=\"valor\"\r\nhola\r\n0\r\nX-Remolque: 1\r\n\r\n",
                          "hola", nullptr, "Bien"},
            CasoRespuesta{"campo_plegado",
                          "HTTP/1.1 200 OK\r\nX-A: uno\r\n dos\r\nContent-Length: 4\r\n\r\nhola",
                          "hola", "4", "OK"},
            CasoRespuesta{"longitud_enorme_hasta_el_cierre",
                          "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nhola",
                          "hola", nullptr, "OK"},
            CasoRespuesta{"cuerpo_mas_largo_que_la_longitud",
                          "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhola!" + kInyectada,
                          "hola!", "5", "OK"},
            CasoRespuesta{"blanco_antes_de_los_dos_puntos",
                          "HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\nhola!" + kInyectada,
                          "hola!" + kInyectada, nullptr, "OK"},
            CasoRespuesta{"linea_http_entre_los_campos",
                          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nHTTP/1.1 200 OK:\r\n"
                          "Content-Length: 5\r\n\r\n" +
                              kTrozoConInyectada,
                          "hola!" + kInyectada, nullptr, "OK"},
            CasoRespuesta{"longitud_con_signo",
                          "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhola!" + kInyectada,
                          "hola!", "5", "OK"},
            // A length that cannot be held in 63 bits is no length: the body runs until
            // the close, relayed in chunks, and the connection goes on.
            CasoRespuesta{"longitud_de_2_a_la_63",
                          "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nhola",
                          "hola", nullptr, "OK"},
            CasoRespuesta{"longitud_de_2_a_la_64",
                          "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\nhola",
                          "hola", nullptr, "OK"},
            CasoRespuesta{"longitud_de_2_a_la_64_y_5",
                          "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551621\r\n\r\nhola!" +
                              kInyectada,
                          "hola!" + kInyectada, nullptr, "OK"},
            CasoRespuesta{"longitud_con_ceros_delante",
                          "HTTP/1.1 200 OK\r\nContent-Length: 00000000000000000000005\r\n\r\n"
                          "hola!" + kInyectada,
                          "hola!", "5", "OK"}),
        ::testing::ValuesIn(kCaminosConTls)),
    [](const auto &i) {
      return std::string(std::get<0>(i.param).nombre) + "_" + std::get<1>(i.param).nombre;
    });

// A head without end (instead of filling memory) and heads that libcurl refuses fail
// with the usual 502 on both paths.
TEST_P(DosCaminos, CabecerasQueNoSeLeenDan502) {
  ServidorHttp remoto([](const Solicitud &s, Canal &c) {
    if (s.objetivo == "/sin-dos-puntos") {
      c.escribir("HTTP/1.1 200 OK\r\nbasura sin dos puntos\r\nContent-Length: 4\r\n\r\nhola");
    } else if (s.objetivo == "/longitud-no-numerica") {
      c.escribir("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nhola");
    } else {
      c.escribir("HTTP/1.1 200 OK\r\n");
      std::string campo = "X-Relleno: " + std::string(1000, 'r') + "\r\n";
      for (int i = 0; i < 100000 && c.escribir(campo); ++i) {
      }
    }
    c.cerrar();
  });
  for (const char *ruta : {"/sin-fin", "/sin-dos-puntos", "/longitud-no-numerica"}) {
    auto r = pedir(proxy_.url(direccion(remoto.puerto(), GetParam().por_libcurl, ruta)));
    ASSERT_TRUE(r.ok()) << r.error->descripcion;
    EXPECT_EQ(r.respuesta.estado, 502) << ruta;
    EXPECT_EQ(r.respuesta.cuerpo,
              "No se ha podido conectar con el stream: la respuesta del servidor no es HTTP válido")
        << ruta;
  }
}

// Chunk lines and trailers that never end: whatever the upstream sends, one stream's
// memory stays bounded on every path (before, the read buffer doubled up to gigabytes,
// and libcurl kept every trailer line). Trailers count against the bound of a head:
// beyond it the answer is cut, on every path.
struct CasoSinFin {
  const char *nombre;
  std::string antes;   // the head and the start of the body
  std::string relleno; // then sent over and over, 64 MiB in all
  bool se_corta;       // the proxy gives the answer up (and the page's connection)
  friend void PrintTo(const CasoSinFin &c, std::ostream *os) { *os << c.nombre; }
};

class MemoriaAcotada
    : public Proxy,
      public ::testing::WithParamInterface<std::tuple<CasoSinFin, CasoCamino>> {};

TEST_P(MemoriaAcotada, LoQueNoAcabaNoLlenaLaMemoria) {
  const auto &[caso, camino] = GetParam();
  std::atomic<long long> enviados{0};
  std::atomic<bool> cortado{false};
  ServidorHttp remoto(
      [&](const Solicitud &, Canal &c) {
        c.escribir(caso.antes);
        std::string bloque;
        while (bloque.size() < 64 * 1024)
          bloque += caso.relleno;
        while (enviados < (64ll << 20) && c.escribir(bloque))
          enviados += bloque.size();
        cortado = c.roto();
        if (!cortado) c.dormir(30s);
      },
      camino.tls ? Modo::Tls : Modo::Plano);
  long long antes = memoria_residente();
  PaginaCruda pagina(proxy_.direccion.puerto);
  pagina.pedir("GET", proxy_.objetivo(direccion(remoto, camino)));
  EXPECT_NE(pagina.leer_cabecera().find(" 200 "), std::string::npos);
  ASSERT_TRUE(ServidorHttp::esperar(
      [&] { return cortado.load() || enviados.load() >= (64ll << 20); }, 60s))
      << enviados.load();
  long long crecimiento = memoria_residente() - antes;
  EXPECT_LT(crecimiento, 16ll << 20) << "la memoria creció " << (crecimiento >> 20) << " MiB";
  EXPECT_EQ(cortado.load(), caso.se_corta) << enviados.load();
  if (caso.se_corta) {
    pagina.leer_hasta_cierre();
    EXPECT_TRUE(pagina.cerrado());
  }
  pagina.cerrar();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, MemoriaAcotada,
    ::testing::Combine(
        ::testing::Values(
            CasoSinFin{"extension_de_trozo_sin_fin",
                       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;", "extension",
                       false},
            CasoSinFin{"remolque_sin_fin",
                       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n",
                       "X-Remolque: 0123456789\r\n", true},
            CasoSinFin{"linea_de_remolque_sin_fin",
                       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\nX: ",
                       "sin fin ", true}),
        ::testing::ValuesIn(kCaminosConTls)),
    [](const auto &i) {
      return std::string(std::get<0>(i.param).nombre) + "_" + std::get<1>(i.param).nombre;
    });
