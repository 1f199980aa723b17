#include "proxy/respuesta.h"

#include <gtest/gtest.h>

namespace {

using lumo::proxy::LectorRespuesta;
using Paso = LectorRespuesta::Paso;

struct Leido {
  int estado = 0;
  std::string razon;
  std::string cuerpo;
  std::string final; // "fin", "error", "falta" (more needed), "cierre" (ends at the close)
};

// Feeds `bruta` in pieces of `paso` bytes, as socket reads would bring it.
Leido leer(std::string_view bruta, std::size_t paso) {
  LectorRespuesta l;
  Leido r;
  std::string pendiente;
  for (std::size_t i = 0; i <= bruta.size(); i += paso) {
    pendiente += bruta.substr(i, paso);
    std::string_view d = pendiente;
    while (true) {
      if (l.acabada() && l.cabecera_completa()) {
        r.final = "fin";
        return r;
      }
      auto res = l.leer(d);
      d.remove_prefix(res.usados);
      if (res.paso == Paso::Error) return r.final = "error", r;
      if (res.paso == Paso::Falta) break;
      if (res.paso == Paso::Cabecera) {
        r.estado = l.cabecera().estado;
        r.razon = l.cabecera().razon;
      }
      if (res.paso == Paso::Cuerpo) {
        r.cuerpo += res.cuerpo;
        l.cuerpo_tomado(res.cuerpo.size());
        d.remove_prefix(res.cuerpo.size());
      }
      if (d.empty() && !l.acabada()) break;
    }
    pendiente = std::string(d);
  }
  r.final = l.cabecera_completa() && l.al_cerrar() ? "cierre" : "falta";
  return r;
}

struct Caso {
  const char *nombre;
  std::string bruta;
  int estado;
  const char *cuerpo;
  const char *final;
  friend void PrintTo(const Caso &c, std::ostream *os) { *os << c.nombre; }
};

class Lector : public ::testing::TestWithParam<Caso> {};

TEST_P(Lector, IgualLeaCadaLecturaLoQueLea) {
  const auto &c = GetParam();
  for (std::size_t paso : {std::size_t{1}, std::size_t{2}, std::size_t{7}, c.bruta.size() + 1}) {
    SCOPED_TRACE("de " + std::to_string(paso) + " en " + std::to_string(paso));
    auto r = leer(c.bruta, paso);
    EXPECT_EQ(r.final, c.final);
    if (std::string_view(c.final) != "error") {
      EXPECT_EQ(r.estado, c.estado);
      EXPECT_EQ(r.cuerpo, c.cuerpo);
    }
  }
}

const std::string kHexDe17 =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n";

INSTANTIATE_TEST_SUITE_P(
    Casos, Lector,
    ::testing::Values(
        Caso{"longitud", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhola", 200, "hola", "fin"},
        Caso{"longitud_cero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200, "", "fin"},
        Caso{"ultima_longitud",
             "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nContent-Length: 2\r\n\r\nhola", 200, "ho",
             "fin"},
        Caso{"longitud_no_numerica", "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nhola", 0, "",
             "error"},
        Caso{"longitud_enorme_hasta_el_cierre",
             "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nhola", 200, "hola",
             "cierre"},
        Caso{"hasta_el_cierre", "HTTP/1.0 200 OK\r\n\r\nhola", 200, "hola", "cierre"},
        Caso{"trozos_ganan_a_la_longitud",
             "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
             "4\r\nhola\r\n0\r\n\r\n",
             200, "hola", "fin"},
        Caso{"solo_lf", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n2\nho\n2;x=y\nla\n0\n\n",
             200, "hola", "fin"},
        Caso{"remolques",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nhola\r\n0\r\nA: 1\r\nB: "
             "2\r\n\r\n",
             200, "hola", "fin"},
        Caso{"intermedia_100", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", 204,
             "", "fin"},
        Caso{"304_sin_cuerpo", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", 304, "",
             "fin"},
        Caso{"sin_version", "HTTP/ 200 OK\r\n\r\n", 0, "", "error"},
        Caso{"no_es_http", "esto no es HTTP\r\n\r\n", 0, "", "error"},
        Caso{"linea_sin_dos_puntos", "HTTP/1.1 200 OK\r\nbasura\r\n\r\n", 0, "", "error"},
        Caso{"tamano_no_hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 0, "",
             "error"},
        Caso{"tamano_de_17_cifras", kHexDe17, 0, "", "error"},
        Caso{"datos_sin_fin_de_linea",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhoXla", 0, "", "error"},
        Caso{"cabecera_sin_acabar", "HTTP/1.1 200 OK\r\nX: 1\r\n", 0, "", "falta"}),
    [](const auto &i) { return std::string(i.param.nombre); });

TEST(LectorRespuesta, RazonYCamposComoLosDejaLibcurl) {
  LectorRespuesta l;
  std::string bruta =
      "HTTP/1.1 206  Parcial \x01 \r\nX-A:  uno \r\n\t dos\r\nContent-Length: 0\r\n\r\n";
  auto r = l.leer(bruta);
  ASSERT_EQ(r.paso, Paso::Cabecera);
  EXPECT_EQ(r.usados, bruta.size());
  EXPECT_EQ(l.cabecera().estado, 206);
  EXPECT_EQ(l.cabecera().razon, "Parcial \x01");
  ASSERT_EQ(l.cabecera().cabeceras.size(), 2u);
  EXPECT_EQ(l.cabecera().cabeceras[0].first, "X-A");
  EXPECT_EQ(l.cabecera().cabeceras[0].second, "uno dos");
  EXPECT_TRUE(l.acabada());
}

struct CasoReutilizar {
  const char *cabeza;
  bool reutilizable;
};

TEST(LectorRespuesta, ConexionReutilizableSegunVersionYConnection) {
  for (auto [cabeza, reutilizable] :
       {CasoReutilizar{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
        CasoReutilizar{"HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n", false},
        CasoReutilizar{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", false},
        CasoReutilizar{"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n",
                       true},
        CasoReutilizar{"HTTP/1.1 200 OK\r\n\r\n", false}}) {
    LectorRespuesta l;
    ASSERT_EQ(l.leer(cabeza).paso, Paso::Cabecera) << cabeza;
    EXPECT_EQ(l.reutilizable(), reutilizable) << cabeza;
  }
}

// Whatever arrives, the reader keeps at most the head's bound: a head past it is an
// error, and chunk extensions and trailers are skipped without being kept.
TEST(LectorRespuesta, CabeceraMasAllaDelLimiteEsError) {
  LectorRespuesta l;
  ASSERT_EQ(l.leer("HTTP/1.1 200 OK\r\n").paso, Paso::Falta);
  std::string campo = "X: " + std::string(1000, 'x') + "\r\n";
  Paso p = Paso::Falta;
  std::size_t enviado = 0;
  while (p == Paso::Falta && enviado < 10 * lumo::red::kMaxCabeceraRespuesta) {
    p = l.leer(campo).paso;
    enviado += campo.size();
  }
  EXPECT_EQ(p, Paso::Error);
  EXPECT_LE(enviado, lumo::red::kMaxCabeceraRespuesta + campo.size());
}

} // namespace
