#include "actualizaciones/instalador.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "firma_prueba.h"

namespace lumo::actualizaciones {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the build tree, removed at the end.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::string plantilla = fs::temp_directory_path() / "lumo-actualiza-XXXXXX";
    ruta_ = mkdtemp(plantilla.data());
  }
  ~CarpetaTemporal() { fs::remove_all(ruta_); }
  const fs::path& ruta() const { return ruta_; }

 private:
  fs::path ruta_;
};

// Sets an environment variable for the life of the object (nullptr unsets it).
class Entorno {
 public:
  Entorno(const char* nombre, const char* valor) : nombre_(nombre) {
    if (const char* v = std::getenv(nombre)) antes_ = v;
    valor ? setenv(nombre, valor, 1) : unsetenv(nombre);
  }
  ~Entorno() { antes_ ? setenv(nombre_, antes_->c_str(), 1) : unsetenv(nombre_); }

 private:
  const char* nombre_;
  std::optional<std::string> antes_;
};

TEST(CarpetaDescargas, SigueXdgYSiNoLaCarpetaPersonal) {
  struct Caso {
    const char* xdg;
    const char* home;
    const char* esperada;  // nullptr: no folder
  } casos[] = {
      {"/datos", "/casa", "/datos/com.harwick.lumoplayer"},
      {nullptr, "/casa", "/casa/.local/share/com.harwick.lumoplayer"},
      {"", "/casa", "/casa/.local/share/com.harwick.lumoplayer"},
      {"relativa/x", "/casa", "/casa/.local/share/com.harwick.lumoplayer"},
      {nullptr, nullptr, nullptr},
      {"relativa", "", nullptr},
  };
  for (const auto& c : casos) {
    Entorno xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    std::string error;
    auto r = carpeta_descargas(error);
    if (c.esperada) {
      ASSERT_TRUE(r) << error;
      EXPECT_EQ(r->string(), c.esperada);
    } else {
      EXPECT_FALSE(r);
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(EscribirInstalador, SoloElDuenoYSustituyeSinSeguirEnlaces) {
  CarpetaTemporal dir;
  auto victima = dir.ruta() / "victima";
  std::ofstream(victima) << "intacta";
  auto ruta = dir.ruta() / "Lumo-Player-0.2.0-setup.exe";
  fs::create_symlink(victima, ruta);

  EXPECT_EQ(escribir_instalador(ruta, "#!/bin/sh\n"), "");
  EXPECT_FALSE(fs::is_symlink(ruta));
  EXPECT_EQ(prueba::leer_archivo(ruta), "#!/bin/sh\n");
  EXPECT_EQ(prueba::leer_archivo(victima), "intacta");
  struct stat st {};
  ASSERT_EQ(stat(ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.ruta()), fs::directory_iterator()), 2);
}

TEST(EscribirInstalador, InformaDelErrorDelSistema) {
  CarpetaTemporal dir;
  EXPECT_NE(escribir_instalador(dir.ruta() / "no-existe" / "x", "datos"), "");
}

TEST(LanzarSeparado, ArrancaConLosArgumentosEnOtraSesion) {
  CarpetaTemporal dir;
  auto registro = dir.ruta() / "argumentos";
  auto guion = dir.ruta() / "instalador";
  ASSERT_EQ(escribir_instalador(
                guion, "#!/bin/sh\nprintf '%s|' \"$@\" \"$(cut -d' ' -f6 /proc/$$/stat)\" > \"" +
                           registro.string() + ".tmp\"\nmv \"" + registro.string() + ".tmp\" \"" +
                           registro.string() + "\"\n"),
            "");
  ASSERT_EQ(lanzar_separado(guion, {"/P", "/R", "/UPDATE"}), "");
  for (int i = 0; i < 100 && !fs::exists(registro); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(registro));
  auto texto = prueba::leer_archivo(registro);
  EXPECT_EQ(texto.rfind("/P|/R|/UPDATE|", 0), 0u) << texto;
  // Its session is its own, not this test's.
  auto sesion = std::stol(texto.substr(std::string("/P|/R|/UPDATE|").size()));
  EXPECT_NE(sesion, getsid(0));
}

TEST(LanzarSeparado, DevuelveElErrorDelSistema) {
  CarpetaTemporal dir;
  EXPECT_NE(lanzar_separado(dir.ruta() / "no-existe", {}), "");
  auto sin_permiso = dir.ruta() / "sin-permiso";
  std::ofstream(sin_permiso) << "#!/bin/sh\n";
  EXPECT_NE(lanzar_separado(sin_permiso, {}), "");
}

}  // namespace
}  // namespace lumo::actualizaciones
