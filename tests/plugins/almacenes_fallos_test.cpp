// The stores under process death and a hostile disk, with the real store code and real
// files: a child process saves the page's three stores over and over and is killed with
// SIGKILL at a random moment; afterwards every store file must parse and hold one whole
// generation, never older than the last one seen. A full disk (a small tmpfs, or a file-size
// limit where mounting is not allowed) and a read-only data folder must give a Spanish
// message and keep what was there.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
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

#include "plugins/almacenes.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// The page's stores, with sizes of their order: a list of channels, the settings, the
// cover cache.
struct Forma {
  const char* archivo;
  int elementos;
};
constexpr Forma kFormas[] = {{"lumo-player-canales.json", 500},
                             {"lumo-player-store.json", 10},
                             {"lumo-player-caratulas.json", 300}};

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

// One writer process and what its data folder held after the last kill.
struct Carril {
  fs::path carpeta;
  pid_t hijo = -1;
  std::chrono::steady_clock::time_point matar;
  std::vector<std::optional<std::int64_t>> vistas = std::vector<std::optional<std::int64_t>>(std::size(kFormas));
};

// Starts a writer on the lane's folder and returns once its stores are open.
void arrancar(Carril& c) {
  int tubo[2];
  ASSERT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
  pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    guardar_sin_parar(c.carpeta, tubo[1]);
    _exit(2);
  }
  ::close(tubo[1]);
  char x;
  ASSERT_EQ(::read(tubo[0], &x, 1), 1) << "el proceso que guarda no ha abierto los almacenes";
  ::close(tubo[0]);
  c.hijo = hijo;
}

TEST_F(AlmacenesBajoFallos, UnSigkillMientrasGuardaNuncaDejaUnAlmacenRoto) {
  constexpr int kPruebas = 1000;
  // Saving mostly waits for the disk (fsync), so several writers, each on its own data
  // folder, are killed in turn: the same 1000 kills in a fraction of the time.
  constexpr int kCarriles = 4;
  // How long a round of the three saves takes on this machine, so that the kills fall
  // anywhere within a round (a busy machine stretches the rounds: they fall earlier then).
  auto inicio = std::chrono::steady_clock::now();
  guardar_sin_parar(raiz / "medida", -1, 5);
  auto ronda = (std::chrono::steady_clock::now() - inicio) / 5;
  auto ronda_us = std::chrono::duration_cast<std::chrono::microseconds>(ronda).count();
  // Fixed seed: the sequence of delays is the same on every run.
  std::mt19937 azar(20261216);
  std::uniform_int_distribution<long> retraso_us(0, ronda_us);

  std::vector<Carril> carriles(kCarriles);
  int arrancados = 0, hechas = 0, a_medio_escribir = 0, generaciones = 0;
  for (int i = 0; i < kCarriles; ++i) {
    carriles[i].carpeta = carpeta / ("carril" + std::to_string(i));
    fs::create_directories(carriles[i].carpeta);
    ASSERT_NO_FATAL_FAILURE(arrancar(carriles[i]));
    carriles[i].matar = std::chrono::steady_clock::now() + std::chrono::microseconds(retraso_us(azar));
    ++arrancados;
  }
  auto comienzo = std::chrono::steady_clock::now();
  while (hechas < kPruebas) {
    Carril* c = nullptr;
    for (auto& k : carriles)
      if (k.hijo > 0 && (!c || k.matar < c->matar)) c = &k;
    ASSERT_NE(c, nullptr);
    std::this_thread::sleep_until(c->matar);
    ::kill(c->hijo, SIGKILL);
    int estado = 0;
    ::waitpid(c->hijo, &estado, 0);
    c->hijo = -1;
    const int prueba = hechas++;
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL)
        << "el proceso que guarda terminó por sí solo en la prueba " << prueba;

    // A temporary file left now means the kill fell inside a write; the next start of
    // the stores on this folder must clear it.
    auto sueltos = temporales(c->carpeta);
    ASSERT_LE(sueltos.size(), 1u) << "quedan temporales de muertes anteriores: "
                                  << ::testing::PrintToString(sueltos);
    a_medio_escribir += static_cast<int>(sueltos.size());
    for (size_t i = 0; i < std::size(kFormas); ++i) {
      auto g = generacion_en(c->carpeta / kFormas[i].archivo, kFormas[i]);
      ASSERT_NE(g, -1) << "prueba " << prueba;
      if (c->vistas[i]) {
        ASSERT_TRUE(g) << kFormas[i].archivo << " ha desaparecido en la prueba " << prueba;
        ASSERT_GE(*g, *c->vistas[i]) << kFormas[i].archivo << " ha vuelto atrás en la prueba "
                                     << prueba;
        generaciones += static_cast<int>(*g - *c->vistas[i]);
      }
      if (g) c->vistas[i] = g;
    }
    if (arrancados < kPruebas) {
      ASSERT_NO_FATAL_FAILURE(arrancar(*c));
      c->matar = std::chrono::steady_clock::now() + std::chrono::microseconds(retraso_us(azar));
      ++arrancados;
    }
  }
  auto duracion = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - comienzo).count();
  std::printf("[ cifras   ] %d muertes en %lld ms (%d carriles, ronda de %ld us), "
              "%d a medio escribir, %d guardados\n",
              kPruebas, static_cast<long long>(duracion), kCarriles, static_cast<long>(ronda_us),
              a_medio_escribir, generaciones);
  // The harness must really have killed saves in the middle, not only between them.
  EXPECT_GT(a_medio_escribir, kPruebas / 10);
}

// Runs `cuerpo` in a child process (its limits and mounts stay there) and returns what it
// wrote to its pipe. Empty when `preparar` says this system cannot set the case up.
std::string en_proceso_hijo(const std::function<bool()>& preparar,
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
    if (!preparar()) decir("");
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

// In a child: `carpeta` becomes a fresh tmpfs of `tamano` bytes in a mount namespace of
// its own, so nothing leaks to the system's. False when this system does not let a
// process mount.
bool montar_tmpfs(const fs::path& carpeta, std::size_t tamano) {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", carpeta.c_str(), "tmpfs", 0,
                 ("size=" + std::to_string(tamano) + ",mode=0700").c_str()) == 0;
}

// A store written, then the disk made hostile by `estropear`, then a larger save: the
// answer of that save, and the store's file afterwards, as one JSON text.
std::string guardar_en_disco_hostil(const fs::path& carpeta,
                                    const std::function<void()>& estropear) {
  const Forma& f = kFormas[0];
  Json r;
  try {
    auto a = almacenes_en(carpeta);
    auto rid = abrir(*a, f.archivo);
    a->ejecutar("set", {{"rid", rid}, {"key", "datos"}, {"value", datos(f, 1)}});
    a->ejecutar("set", {{"rid", rid}, {"key", "generacion"}, {"value", 1}});
    a->ejecutar("save", {{"rid", rid}});
    estropear();
    a->ejecutar("set", {{"rid", rid}, {"key", "datos"}, {"value", datos(f, 2)}});
    a->ejecutar("set", {{"rid", rid}, {"key", "generacion"}, {"value", 2}});
    try {
      a->ejecutar("save", {{"rid", rid}});
      r["mensaje"] = "";
    } catch (const ErrorAlmacen& e) {
      r["mensaje"] = e.what();
    }
    // Exit handling tries again and must not break anything either.
    a->guardar_pendientes();
    r["generacion"] = generacion_en(carpeta / f.archivo, f).value_or(0);
    r["temporales"] = temporales(carpeta);
    // A new start still reads what was kept.
    auto b = almacenes_en(carpeta);
    r["releido"] = b->ejecutar("get", {{"rid", abrir(*b, f.archivo)}, {"key", "generacion"}});
  } catch (const std::exception& e) {
    r["excepcion"] = e.what();
  }
  return r.dump();
}

TEST_F(AlmacenesBajoFallos, ConElDiscoLlenoOSoloLecturaSeDiceYSeConservaLoQueHabia) {
  // Each case needs something of the system: a tmpfs (mounting, as root), a file-size
  // limit (anyone), a folder without write permission (anyone but root, who ignores it).
  // Every case this system allows runs; at least the file-size limit always does.
  struct Caso {
    const char* nombre;
    std::function<bool(const fs::path& montaje)> preparar;
    std::function<void(const fs::path& carpeta)> estropear;
    const char* mensaje;
  } casos[] = {
      {"disco lleno (tmpfs de 8 MiB)",
       [](const fs::path& m) { return montar_tmpfs(m, 8 << 20); },
       [](const fs::path& c) {
         // Fill what is left with another file, as other programs would.
         std::FILE* f = std::fopen((c.parent_path() / "relleno").c_str(), "wb");
         std::string mega(1 << 20, 'r');
         while (std::fwrite(mega.data(), 1, mega.size(), f) == mega.size() && std::fflush(f) == 0) {
         }
         std::fclose(f);
       },
       "No se ha podido guardar: no queda espacio en el disco"},
      {"solo lectura (tmpfs montado de nuevo sin escritura)",
       [](const fs::path& m) { return montar_tmpfs(m, 8 << 20); },
       [](const fs::path& c) {
         ::mount(nullptr, c.parent_path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
       },
       "No se ha podido guardar: la carpeta de datos es de solo lectura"},
      {"límite de tamaño de archivo (RLIMIT_FSIZE)",
       [](const fs::path&) { return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; },
       [](const fs::path&) {
         struct rlimit limite{};
         ::getrlimit(RLIMIT_FSIZE, &limite);
         limite.rlim_cur = 4096;
         ::setrlimit(RLIMIT_FSIZE, &limite);
       },
       "No se ha podido guardar: el archivo supera el tamaño máximo que admite el sistema"},
      {"carpeta sin permiso de escritura",
       [](const fs::path&) { return ::geteuid() != 0; },
       [](const fs::path& c) { ::chmod(c.c_str(), 0500); },
       "No se ha podido guardar: no hay permiso para escribir en la carpeta de datos"},
  };
  int hechos = 0;
  for (const auto& c : casos) {
    // The data folder lives inside `montaje`, so the folder itself can be created there.
    const auto montaje = raiz / "montaje";
    const auto carpeta_datos = montaje / "com.harwick.lumoplayer";
    fs::remove_all(montaje);
    fs::create_directories(montaje);
    auto texto = en_proceso_hijo([&] { return c.preparar(montaje); }, [&] {
      return guardar_en_disco_hostil(carpeta_datos, [&] { c.estropear(carpeta_datos); });
    });
    std::error_code ec;
    fs::permissions(carpeta_datos, fs::perms::owner_all, ec);
    if (texto.empty()) {
      std::printf("[ omitido  ] %s: este sistema no lo permite\n", c.nombre);
      continue;
    }
    ++hechos;
    auto r = Json::parse(texto);
    EXPECT_FALSE(r.contains("excepcion")) << c.nombre << ": " << texto;
    EXPECT_EQ(r["mensaje"], c.mensaje) << c.nombre;
    EXPECT_EQ(r["generacion"], 1) << c.nombre << ": se conserva el contenido anterior";
    EXPECT_EQ(r["temporales"], Json::array()) << c.nombre;
    EXPECT_EQ(r["releido"], Json::array({1, true})) << c.nombre;
  }
  EXPECT_GE(hechos, 2);
}

}  // namespace
}  // namespace lumo
