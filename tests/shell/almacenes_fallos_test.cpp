// The stores under process death and a hostile disk, with the real store code and real
// files: a child process saves the page's three stores over and over and is killed with
// SIGKILL at a random moment; afterwards every store file must parse and hold one whole
// generation, never older than the last one seen. A full disk (a small tmpfs) and a
// read-only data folder must give a Spanish message and keep what was there.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sstream>
#include <thread>

#include "shell/almacenes.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// The page's stores, with sizes of their order: a list of channels, the settings, the
// cover cache.
struct Forma {
  const char* archivo;
  int elementos;
};
constexpr Forma kFormas[] = {{"canales.json", 1000}, {"ajustes.json", 10}, {"caratulas.json", 300}};

// The "datos" member of store `f` at generation `g`: every element depends on g, so a file
// that says it is generation g must hold exactly this.
Json datos(const Forma& f, std::int64_t g) {
  Json a = Json::array();
  for (int i = 0; i < f.elementos; ++i)
    a.push_back({{"id", i}, {"nombre", "Elemento " + std::to_string(i) + " de " + std::to_string(g)},
                 {"url", "http://127.0.0.1/" + std::to_string(g) + "/" + std::to_string(i)}});
  return a;
}

std::string leer(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::unique_ptr<Almacenes> almacenes_en(const fs::path& carpeta) {
  return std::make_unique<Almacenes>(
      carpeta, [](std::chrono::milliseconds, std::function<void()>) {}, nullptr);
}

std::int64_t abrir(Almacenes& a, const char* archivo) {
  return a.ejecutar("load", {{"path", archivo}, {"options", {{"autoSave", false}}}}).get<std::int64_t>();
}

// The generation a store file holds, after checking that it is whole: nullopt when there
// is no file yet; a test failure (and -1) when it does not parse or is not one generation.
std::optional<std::int64_t> generacion_en(const fs::path& ruta, const Forma& f) {
  std::error_code ec;
  if (!fs::exists(ruta, ec)) return std::nullopt;
  auto texto = leer(ruta);
  auto j = Json::parse(texto, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("generacion") ||
      !j["generacion"].is_number_integer()) {
    ADD_FAILURE() << ruta << " no es un almacén entero: " << texto.substr(0, 200);
    return -1;
  }
  auto g = j["generacion"].get<std::int64_t>();
  if (j.size() != 2 || j["datos"] != datos(f, g)) {
    ADD_FAILURE() << ruta << " mezcla generaciones (dice " << g << ")";
    return -1;
  }
  return g;
}

// Saves the three stores, one generation after another: `rondas` rounds, or until killed
// when 0. Writes one byte to `listo` (when >= 0) once the stores are open.
void guardar_sin_parar(const fs::path& carpeta, int listo, int rondas = 0) {
  auto a = almacenes_en(carpeta);
  std::vector<std::int64_t> rids;
  std::int64_t g = 0;
  for (const auto& f : kFormas) {
    rids.push_back(abrir(*a, f.archivo));
    auto r = a->ejecutar("get", {{"rid", rids.back()}, {"key", "generacion"}});
    if (r[1].get<bool>()) g = std::max(g, r[0].get<std::int64_t>());
  }
  if (listo >= 0 && ::write(listo, "x", 1) != 1) _exit(3);
  for (int ronda = 0; rondas == 0 || ronda < rondas; ++ronda) {
    ++g;
    for (size_t i = 0; i < rids.size(); ++i) {
      a->ejecutar("set", {{"rid", rids[i]}, {"key", "datos"}, {"value", datos(kFormas[i], g)}});
      a->ejecutar("set", {{"rid", rids[i]}, {"key", "generacion"}, {"value", g}});
      a->ejecutar("save", {{"rid", rids[i]}});
    }
  }
}

std::vector<std::string> temporales(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta))
    if (e.path().filename().string().front() == '.') r.push_back(e.path().filename());
  return r;
}

class AlmacenesBajoFallos : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz = fs::temp_directory_path() / ("lumo-fallos-" + std::to_string(::getpid()));
    fs::remove_all(raiz);
    carpeta = raiz / "com.harwick.lumoplayer";
    fs::create_directories(carpeta);
  }
  void TearDown() override { fs::remove_all(raiz); }
  fs::path raiz, carpeta;
};

TEST_F(AlmacenesBajoFallos, UnSigkillMientrasGuardaNuncaDejaUnAlmacenRoto) {
  constexpr int kPruebas = 1000;
  // How long a round of the three saves takes on this machine, so that the kills fall
  // anywhere within the first two rounds.
  auto inicio = std::chrono::steady_clock::now();
  guardar_sin_parar(raiz / "medida", -1, 5);
  auto ronda = (std::chrono::steady_clock::now() - inicio) / 5;
  auto ronda_us = std::chrono::duration_cast<std::chrono::microseconds>(ronda).count();
  // Fixed seed: a failing trial can be run again exactly.
  std::mt19937 azar(20261216);
  std::uniform_int_distribution<long> retraso_us(0, 2 * ronda_us);

  std::vector<std::optional<std::int64_t>> vistas(std::size(kFormas));
  int a_medio_escribir = 0, generaciones = 0;
  for (int prueba = 0; prueba < kPruebas; ++prueba) {
    int tubo[2];
    ASSERT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
    pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      guardar_sin_parar(carpeta, tubo[1]);
      _exit(2);
    }
    ::close(tubo[1]);
    char c;
    ASSERT_EQ(::read(tubo[0], &c, 1), 1) << "el proceso que guarda no ha abierto los almacenes";
    ::close(tubo[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(retraso_us(azar)));
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL)
        << "el proceso que guarda terminó por sí solo en la prueba " << prueba;

    // A temporary file left now means the kill fell inside a write; the next start of
    // the store (the next trial) must clear it.
    auto sueltos = temporales(carpeta);
    ASSERT_LE(sueltos.size(), 1u) << "quedan temporales de muertes anteriores: "
                                  << ::testing::PrintToString(sueltos);
    a_medio_escribir += static_cast<int>(sueltos.size());
    for (size_t i = 0; i < std::size(kFormas); ++i) {
      auto g = generacion_en(carpeta / kFormas[i].archivo, kFormas[i]);
      ASSERT_NE(g, -1) << "prueba " << prueba;
      if (vistas[i]) {
        ASSERT_TRUE(g) << kFormas[i].archivo << " ha desaparecido en la prueba " << prueba;
        ASSERT_GE(*g, *vistas[i]) << kFormas[i].archivo << " ha vuelto atrás en la prueba "
                                  << prueba;
        generaciones += static_cast<int>(*g - *vistas[i]);
      }
      if (g) vistas[i] = g;
    }
  }
  std::printf("[ cifras   ] %d muertes (ronda de %ld us), %d a medio escribir, %d guardados\n",
              kPruebas, static_cast<long>(ronda_us), a_medio_escribir, generaciones);
  // The harness must really have killed saves in the middle, not only between them.
  EXPECT_GT(a_medio_escribir, kPruebas / 10);
}

// Runs `cuerpo` in a child process with its own mount namespace, where `carpeta` is a
// fresh tmpfs of `tamano` bytes, and returns what the child wrote to its pipe. Empty
// when this system does not let a process mount (then the test is skipped).
std::string en_tmpfs_propio(const fs::path& carpeta, std::size_t tamano,
                            const std::function<std::string()>& cuerpo) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return {};
  pid_t hijo = ::fork();
  if (hijo < 0) throw std::runtime_error("fork");
  if (hijo == 0) {
    ::close(tubo[0]);
    auto decir = [&](const std::string& s) {
      if (::write(tubo[1], s.data(), s.size()) < 0) _exit(3);
      _exit(0);
    };
    // The mounts stay private to the child: nothing leaks to the system's namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", carpeta.c_str(), "tmpfs", 0,
                ("size=" + std::to_string(tamano) + ",mode=0700").c_str()) != 0)
      decir("");
    decir(cuerpo());
  }
  ::close(tubo[1]);
  std::string salida;
  char bufer[4096];
  for (ssize_t n; (n = ::read(tubo[0], bufer, sizeof bufer)) > 0;) salida.append(bufer, n);
  ::close(tubo[0]);
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  return salida;
}

// A store written, then the disk made hostile by `estropear`, then a larger save: the
// answer of that save, and the store's file afterwards, as one JSON text.
std::string guardar_en_disco_hostil(const fs::path& carpeta,
                                    const std::function<void()>& estropear) {
  Json r;
  try {
    auto a = almacenes_en(carpeta);
    auto rid = abrir(*a, "canales.json");
    a->ejecutar("set", {{"rid", rid}, {"key", "datos"}, {"value", datos(kFormas[0], 1)}});
    a->ejecutar("set", {{"rid", rid}, {"key", "generacion"}, {"value", 1}});
    a->ejecutar("save", {{"rid", rid}});
    estropear();
    a->ejecutar("set", {{"rid", rid}, {"key", "datos"}, {"value", datos(kFormas[0], 2)}});
    a->ejecutar("set", {{"rid", rid}, {"key", "generacion"}, {"value", 2}});
    try {
      a->ejecutar("save", {{"rid", rid}});
      r["mensaje"] = "";
    } catch (const ErrorAlmacen& e) {
      r["mensaje"] = e.what();
    }
    // Exit handling tries again and must not break anything either.
    a->guardar_pendientes();
    r["generacion"] = generacion_en(carpeta / "canales.json", kFormas[0]).value_or(0);
    r["temporales"] = temporales(carpeta);
    // A new start still reads what was kept.
    auto b = almacenes_en(carpeta);
    r["releido"] = b->ejecutar("get", {{"rid", abrir(*b, "canales.json")}, {"key", "generacion"}});
  } catch (const std::exception& e) {
    r["excepcion"] = e.what();
  }
  return r.dump();
}

TEST_F(AlmacenesBajoFallos, ConElDiscoLlenoOSoloLecturaSeDiceYSeConservaLoQueHabia) {
  struct Caso {
    const char* nombre;
    std::function<void(const fs::path&)> estropear;
    const char* mensaje;
  } casos[] = {
      {"disco lleno",
       [](const fs::path& c) {
         // Fill what is left with another file, as other programs would.
         std::FILE* f = std::fopen((c.parent_path() / "relleno").c_str(), "wb");
         std::string mega(1 << 20, 'r');
         while (std::fwrite(mega.data(), 1, mega.size(), f) == mega.size() && std::fflush(f) == 0) {
         }
         std::fclose(f);
       },
       "No se ha podido guardar: no queda espacio en el disco"},
      {"solo lectura",
       [](const fs::path& c) {
         ::mount(nullptr, c.parent_path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
       },
       "No se ha podido guardar: la carpeta de datos es de solo lectura"},
  };
  for (const auto& c : casos) {
    // The tmpfs is the parent of the data folder, so the folder itself can be created.
    fs::remove_all(raiz / "montaje");
    fs::create_directories(raiz / "montaje");
    auto texto = en_tmpfs_propio(raiz / "montaje", 8 << 20, [&] {
      auto carpeta_datos = raiz / "montaje" / "com.harwick.lumoplayer";
      return guardar_en_disco_hostil(carpeta_datos, [&] { c.estropear(carpeta_datos); });
    });
    if (texto.empty()) GTEST_SKIP() << "este sistema no deja montar un tmpfs de prueba";
    auto r = Json::parse(texto);
    EXPECT_FALSE(r.contains("excepcion")) << c.nombre << ": " << texto;
    EXPECT_EQ(r["mensaje"], c.mensaje) << c.nombre;
    EXPECT_EQ(r["generacion"], 1) << c.nombre << ": se conserva el contenido anterior";
    EXPECT_EQ(r["temporales"], Json::array()) << c.nombre;
    EXPECT_EQ(r["releido"], Json::array({1, true})) << c.nombre;
  }
}

}  // namespace
}  // namespace lumo
