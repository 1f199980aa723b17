/*
 * Runs the full-screen window command through the command table, as a caller would, by name and
 * with JSON arguments. The test host's application records the orders it receives, so the tests
 * can tell a refused call from one that reached the window.
 */
#include <gtest/gtest.h>

#include "lib/inicio.h"
#include "soporte/host_prueba.h"

namespace {

using lumo::Json;

class ComandosLib : public ::testing::Test {
 protected:
  void SetUp() override { lumo::registrar_comandos_lib(host_.tabla, host_.estado); }
  prueba::HostPrueba host_{1};
};

TEST_F(ComandosLib, PantallaCompletaDeLaVentanaPasaLaOrdenTalCual) {
  EXPECT_TRUE(host_.invocar("ventana_pantalla_completa", {{"activa", true}}).ok);
  EXPECT_TRUE(host_.invocar("ventana_pantalla_completa", {{"activa", false}}).ok);
  // Both values arrive in order, so the command sets the state rather than toggling it.
  EXPECT_EQ(host_.aplicacion.ordenes_completa, (std::vector<bool>{true, false}));
}

// Anything but a boolean is refused before the window is touched: a string "false" or a
// number must not turn full screen on.
class ArgumentoCompletaMalo : public ComandosLib, public ::testing::WithParamInterface<Json> {};

TEST_P(ArgumentoCompletaMalo, SeRechazaSinTocarLaVentana) {
  auto r = host_.invocar("ventana_pantalla_completa", GetParam());
  EXPECT_FALSE(r.ok);
  // The message must name the offending argument.
  EXPECT_NE(r.mensaje.find("activa"), std::string::npos) << r.mensaje;
  EXPECT_TRUE(host_.aplicacion.ordenes_completa.empty());
}

INSTANTIATE_TEST_SUITE_P(Tabla, ArgumentoCompletaMalo,
                         ::testing::Values(Json::object(), Json{{"activa", "false"}},
                                           Json{{"activa", 1}}, Json{{"activa", nullptr}},
                                           Json{{"activa", Json::array({true})}}));

// With no application attached, the command must answer with an error and not dereference the null
// pointer.
TEST_F(ComandosLib, SinAplicacionContestaConUnError) {
  host_.estado.aplicacion = nullptr;
  auto r = host_.invocar("ventana_pantalla_completa", {{"activa", true}});
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.mensaje.empty());
}

}  // namespace
