/*
 * Checks which addresses are accepted as a test origin, how one origin replaces the service
 * addresses, and the script text that gives them to the page. Each function is tested apart, on
 * literal input, so no test feeds one result to the next.
 */
#include <gtest/gtest.h>

#include "lib/origenes.h"

namespace {

struct CasoOrigen {
  const char* valor;
  bool valido;
};

class OrigenMundo : public ::testing::TestWithParam<CasoOrigen> {};

// Only a loopback http origin with a real port is taken; anything else would either point
// the test build away from this machine or build broken addresses ("…:18480/" + "/v4").
TEST_P(OrigenMundo, SoloUnOrigenHttpDeBucleLocal) {
  auto r = lumo::origen_mundo_valido(GetParam().valor);
  EXPECT_EQ(r.has_value(), GetParam().valido) << GetParam().valor;
  // An accepted origin must come back unchanged, with nothing normalised.
  if (r) EXPECT_EQ(*r, GetParam().valor);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, OrigenMundo,
    ::testing::Values(CasoOrigen{"http://127.0.0.1:18480", true},
                      CasoOrigen{"http://127.0.0.1:1", true},
                      CasoOrigen{"http://127.0.0.1:65535", true},
                      CasoOrigen{"http://127.0.0.1:65536", false},
                      CasoOrigen{"http://127.0.0.1:99999", false},
                      CasoOrigen{"http://127.0.0.1:100000", false},
                      CasoOrigen{"http://127.0.0.1:0", false},
                      CasoOrigen{"http://127.0.0.1:08480", false},
                      CasoOrigen{"http://127.0.0.1:", false},
                      CasoOrigen{"http://127.0.0.1", false},
                      CasoOrigen{"http://127.0.0.1:18480/", false},
                      CasoOrigen{"http://127.0.0.1:18480/v4", false},
                      CasoOrigen{"http://127.0.0.1:-1", false},
                      CasoOrigen{"http://127.0.0.1:+80", false},
                      CasoOrigen{"http://127.0.0.1:18480 ", false},
                      CasoOrigen{"https://127.0.0.1:18480", false},
                      CasoOrigen{"http://127.0.0.10:18480", false},
                      CasoOrigen{"http://127.0.0.1.example.com:80", false},
                      CasoOrigen{"http://localhost:18480", false},
                      CasoOrigen{"http://user@127.0.0.1:18480", false},
                      CasoOrigen{"http://example.com:18480", false},
                      CasoOrigen{"", false}));

TEST(OrigenesDelMundo, ElMundoSustituyeLosCincoServicios) {
  auto o = lumo::origenes_del_mundo("http://127.0.0.1:4321");
  // Pointers to the members let one loop check them; a service added to the struct needs adding
  // here too.
  for (const auto* s : {&o.alldebrid, &o.web, &o.backend, &o.tmdb_api, &o.tmdb_imagenes})
    EXPECT_EQ(*s, "http://127.0.0.1:4321");
}

TEST(OrigenesDelMundo, ElGuionDeLaPaginaLlevaLosCuatroQueLaPaginaUsa) {
  // A different letter per service makes a swapped pair visible, and the "a" of alldebrid must not
  // reach the script.
  lumo::OrigenesServicios o{.alldebrid = "a", .web = "w", .backend = "b", .tmdb_api = "t",
                            .tmdb_imagenes = "i"};
  // The text is compared whole, so key order and spacing count as well as the values.
  EXPECT_EQ(lumo::guion_origenes_pagina(o),
            "globalThis.__lumoOrigenes = Object.freeze("
            R"({"backend":"b","tmdbApi":"t","tmdbImagenes":"i","web":"w"});)");
}

}  // namespace
