/*
 * Exercises the path of a downloaded installer on real files and processes: choosing the folder,
 * writing the file, taking a sealed copy and starting that copy detached. Tests that touch the
 * disk work in their own CarpetaTemporal, so they share no files. Functions that return a string
 * report success with an empty one and failure with the system's message. The launch tests go
 * through copia_de, because lanzar_separado takes the descriptor of a copy and not a path.
 */
#include "actualizaciones/instalador.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actualizaciones/manifiesto.h"
#include "firma_prueba.h"
#include "soporte/entorno.h"

namespace lumo::actualizaciones {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the build tree, removed at the end.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    // mkdtemp replaces the six X's in place, so the template has to be a writable string.
    std::string plantilla = fs::temp_directory_path() / "lumo-actualiza-XXXXXX";
    ruta_ = mkdtemp(plantilla.data());
  }
  ~CarpetaTemporal() { fs::remove_all(ruta_); }
  const fs::path& ruta() const { return ruta_; }

 private:
  fs::path ruta_;
};

using prueba::Entorno;

// An unset, empty or relative XDG_DATA_HOME falls back to .local/share under HOME. With no usable
// value in either variable there is no folder, and the error text must be filled in.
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
  // The destination already exists as a link to victima. Opening it for writing in the ordinary
  // way would follow the link and overwrite victima, so the link itself has to be replaced.
  fs::create_symlink(victima, ruta);

  EXPECT_EQ(escribir_instalador(ruta, "#!/bin/sh\n"), "");
  EXPECT_FALSE(fs::is_symlink(ruta));
  EXPECT_EQ(prueba::leer_archivo(ruta), "#!/bin/sh\n");
  EXPECT_EQ(prueba::leer_archivo(victima), "intacta");
  struct stat st {};
  ASSERT_EQ(stat(ruta.c_str(), &st), 0);
  // The mask drops the file type bits but keeps setuid, setgid and sticky, so the mode must be
  // exactly read, write and execute for the owner.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.ruta()), fs::directory_iterator()), 2);
}

TEST(EscribirInstalador, InformaDelErrorDelSistema) {
  CarpetaTemporal dir;
  EXPECT_NE(escribir_instalador(dir.ruta() / "no-existe" / "x", "datos"), "");
}

// Writes `contenido` to `ruta` and makes a sealed copy of it.
std::unique_ptr<CopiaSellada> copia_de(const fs::path& ruta, const std::string& contenido) {
  // Failures are thrown because the ASSERT macros of gtest only work in functions that return
  // void.
  if (auto e = escribir_instalador(ruta, contenido); !e.empty()) throw std::runtime_error(e);
  // The limit equals the size of the content, the largest size the copy still accepts.
  auto copia = std::make_unique<CopiaSellada>(ruta, contenido.size());
  if (copia->descriptor() < 0) throw std::runtime_error("sin copia: " + copia->error());
  return copia;
}

TEST(CopiaSellada, NadaLaCambiaDespuesDeCopiada) {
  CarpetaTemporal dir;
  auto ruta = dir.ruta() / "instalador";
  auto p = copia_de(ruta, "#!/bin/sh\necho uno\n");
  auto& copia = *p;
  // Taken before the attempts below, so that the final comparison shows whether any of them got
  // through.
  const auto antes = copia.sha256_hex();
  EXPECT_EQ(antes, sha256_hex("#!/bin/sh\necho uno\n"));

  // Neither the original file nor the copy itself (through its descriptor or by its
  // name in /proc) can change what was copied.
  std::ofstream(ruta, std::ios::app) << "echo dos\n";
  EXPECT_LT(::write(copia.descriptor(), "x", 1), 0);
  EXPECT_LT(::ftruncate(copia.descriptor(), 0), 0);
  auto por_nombre = "/proc/self/fd/" + std::to_string(copia.descriptor());
  int otra = ::open(por_nombre.c_str(), O_WRONLY);
  // The system may refuse to open the copy for writing or allow it; both are accepted. If it
  // opens, the write must still fail.
  if (otra >= 0) {
    EXPECT_LT(::write(otra, "x", 1), 0);
    ::close(otra);
  }
  EXPECT_EQ(copia.sha256_hex(), antes);
}

TEST(CopiaSellada, SoloDeUnArchivoCorrienteYHastaElMaximo) {
  CarpetaTemporal dir;
  auto archivo = dir.ruta() / "archivo";
  ASSERT_EQ(escribir_instalador(archivo, std::string(100, 'x')), "");
  auto enlace = dir.ruta() / "enlace";
  fs::create_symlink(archivo, enlace);
  auto tuberia = dir.ruta() / "tuberia";
  // A plain blocking open of a pipe for reading waits until a writer appears. None ever does here,
  // so the copy has to report an error without waiting.
  ASSERT_EQ(mkfifo(tuberia.c_str(), 0600), 0);
  struct Caso {
    fs::path ruta;
    std::uint64_t maximo;
    // Being too large is told apart from an error: the 100-byte file is copied with a limit of
    // 100, while a limit of 99 sets only mayor and leaves the error text empty.
    bool error, mayor;
  } casos[] = {
      {archivo, 100, false, false},          {archivo, 99, false, true},
      {enlace, 100, true, false},            {tuberia, 100, true, false},
      {dir.ruta() / "no-existe", 100, true, false}, {dir.ruta(), 100, true, false},
  };
  for (const auto& c : casos) {
    CopiaSellada copia(c.ruta, c.maximo);
    EXPECT_EQ(!copia.error().empty(), c.error) << c.ruta << " " << copia.error();
    EXPECT_EQ(copia.mayor_que_maximo(), c.mayor) << c.ruta;
    EXPECT_EQ(copia.descriptor() >= 0, !c.error && !c.mayor) << c.ruta;
  }
}

TEST(LanzarSeparado, ArrancaLaCopiaConLosArgumentosEnOtraSesion) {
  CarpetaTemporal dir;
  auto registro = dir.ruta() / "argumentos";
  auto guion = dir.ruta() / "instalador";
  // The script writes its arguments and then its session id, the sixth field of /proc/PID/stat,
  // each followed by a bar. It writes to a .tmp file and renames it, so the loop below can't find
  // a half-written record.
  auto copia = copia_de(
      guion, "#!/bin/sh\nprintf '%s|' \"$@\" \"$(cut -d' ' -f6 /proc/$$/stat)\" > \"" +
                 registro.string() + ".tmp\"\nmv \"" + registro.string() + ".tmp\" \"" +
                 registro.string() + "\"\n");
  // Gone from disk: what starts is the copy.
  fs::remove(guion);
  ASSERT_EQ(lanzar_separado({.programa = copia->descriptor(),
                             .nombre = "instalador",
                             .argumentos = {"/P", "/R", "/UPDATE"},
                             .carpeta = dir.ruta(),
                             .entorno = entorno_del_instalador()}),
            "");
  // The launched program runs on its own, so the test polls for its record, for about 5 seconds at
  // most.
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
  // With neither a "#!" line nor a binary header, the kernel refuses to execute this text.
  auto copia = copia_de(dir.ruta() / "sin-formato", "esto no es un programa\n");
  Lanzamiento l{.programa = copia->descriptor(), .nombre = "x", .carpeta = dir.ruta()};
  EXPECT_EQ(lanzar_separado(l), "Exec format error");
  // The program is still not executable, yet the error is now the folder's, so entering the folder
  // has to come before executing.
  l.carpeta = dir.ruta() / "no-existe";
  EXPECT_EQ(lanzar_separado(l), "No such file or directory");
}

}  // namespace
}  // namespace lumo::actualizaciones
