#include "plugins/almacenes.h"

#include "lib/despachador.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <optional>
#include <thread>

#include <fstream>
#include <sstream>

namespace lumo {
namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void escribir(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

unsigned permisos(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

class AlmacenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz = fs::temp_directory_path() /
           ("lumo-almacenes-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(raiz);
    fs::create_directories(raiz);
    carpeta = raiz / "com.harwick.lumoplayer";
  }
  void TearDown() override { fs::remove_all(raiz); }

  std::unique_ptr<Almacenes> nuevos(std::int64_t max_bytes = Almacenes::kMaxBytesAlmacen) {
    return std::make_unique<Almacenes>(
        carpeta,
        [this](std::chrono::milliseconds, std::function<void()> f) {
          programados.push_back(std::move(f));
        },
        [this](std::int64_t rid, const std::string& k, bool existe, const Json& v) {
          avisos.push_back({{"resourceId", rid}, {"key", k}, {"exists", existe}, {"value", v}});
        },
        max_bytes);
  }
  void disparar() {
    auto fs_ = std::move(programados);
    programados.clear();
    for (auto& f : fs_) f();
  }

  fs::path raiz, carpeta;
  std::vector<std::function<void()>> programados;
  std::vector<Json> avisos;
};

TEST_F(AlmacenesTest, ValorGuardadoSobreviveAReabrir) {
  {
    auto a = nuevos();
    auto rid = a->ejecutar("load", {{"path", "lumo-player-store.json"}, {"options", {{"autoSave", false}}}});
    a->ejecutar("set", {{"rid", rid}, {"key", "deviceId"}, {"value", "ABCD-EFGH"}});
    a->ejecutar("save", {{"rid", rid}});
  }
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "lumo-player-store.json"}, {"options", Json::object()}});
  EXPECT_EQ(a->ejecutar("get", {{"rid", rid}, {"key", "deviceId"}}), Json::array({"ABCD-EFGH", true}));
  EXPECT_EQ(a->ejecutar("get", {{"rid", rid}, {"key", "nada"}}), Json::array({nullptr, false}));
}

// `get` is answered with the stored text as it is: the answer must mean what the general
// path gives, whatever the stored value holds, and be the very same text once the store was
// written by this program.
TEST_F(AlmacenesTest, GetEnTextoEsLaMismaRespuesta) {
  fs::create_directories(carpeta);
  escribir(carpeta / "c.json",
           R"({"lista":[{"url":"http://h/1.ts","nombre":"Ñandú \"TV\" \u00e9\n\t\u0001","z":1,"a":2},)"
           R"({"id":"","n":-0.0,"f":0.1,"e":1e300,"g":18446744073709551615,"h":-9223372036854775808}],)"
           R"("vacio":[],"obj":{},"cadena":"","nulo":null,"emoji":"\ud83d\udcfa","falso":false})");
  const auto claves = {"lista", "vacio", "obj", "cadena", "nulo", "emoji", "falso", "no-hay"};
  for (bool reescrito : {false, true}) {
    auto a = nuevos();
    auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
    for (const char* clave : claves) {
      Json args{{"rid", rid}, {"key", clave}};
      const auto texto = Despachador::texto_respuesta(Resultado::exito_texto(a->texto_get(args)));
      const auto general = Despachador::texto_respuesta(Resultado::exito(a->ejecutar("get", args)));
      EXPECT_EQ(Json::parse(texto), Json::parse(general)) << clave;
      if (reescrito) {
        EXPECT_EQ(texto, general) << clave;
      }
    }
    if (!reescrito) {
      // Written back in the program's own compact form.
      for (const char* clave : claves)
        if (std::string_view(clave) != "no-hay")
          a->ejecutar("set", {{"rid", rid}, {"key", clave},
                              {"value", a->ejecutar("get", {{"rid", rid}, {"key", clave}})[0]}});
      a->ejecutar("save", {{"rid", rid}});
    }
  }
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
  // A value set by the page (not read from the file).
  a->ejecutar("set", {{"rid", rid}, {"key", "puesto"}, {"value", {{"b", 1.5}, {"a", "ü"}}}});
  Json args{{"rid", rid}, {"key", "puesto"}};
  EXPECT_EQ(Despachador::texto_respuesta(Resultado::exito_texto(a->texto_get(args))),
            R"({"ok":true,"valor":[{"b":1.5,"a":"ü"},true]})");
  EXPECT_THROW(a->texto_get({{"rid", 999}, {"key", "lista"}}), ErrorAlmacen);
  EXPECT_THROW(a->texto_get({{"rid", rid}, {"key", 3}}), ErrorAlmacen);
}

// A large value asked for with "entrega" is not in the answer: the page gets a path and the
// value is served once from it, as it stood when it was asked for. Small values and plain
// `get`s keep the value in the answer.
TEST_F(AlmacenesTest, UnValorGrandeSeEntregaUnaVezPorSuRuta) {
  Json canales = Json::array();
  for (int i = 0; i < 20000; ++i)
    canales.push_back({{"id", std::to_string(i)}, {"nombre", "Canal «" + std::to_string(i) + "»"},
                       {"url", "http://h/" + std::to_string(i) + ".ts"}});
  ASSERT_GE(canales.dump().size(), Almacenes::kBytesEntrega);
  fs::create_directories(carpeta);
  escribir(carpeta / "c.json", Json{{"lista", canales}, {"chico", {1, 2}}}.dump());
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
  auto pedir = [&](const char* clave, bool entrega) {
    return a->ejecutar("get", {{"rid", rid}, {"key", clave}, {"entrega", entrega}});
  };
  EXPECT_EQ(pedir("chico", true), Json::array({Json::array({1, 2}), true}));
  EXPECT_EQ(pedir("lista", false), Json::array({canales, true}));
  EXPECT_EQ(pedir("nada", true), Json::array({nullptr, false}));

  Json respuesta = pedir("lista", true);
  ASSERT_EQ(respuesta.size(), 3u);
  EXPECT_EQ(respuesta[0], nullptr);
  EXPECT_EQ(respuesta[1], true);
  const std::string ruta = respuesta[2].get<std::string>();
  EXPECT_TRUE(ruta.starts_with(Almacenes::kRutaEntregas));
  EXPECT_NE(pedir("lista", true)[2], ruta);  // every hand-over has a path of its own

  // A change after the hand-over does not reach it.
  a->ejecutar("set", {{"rid", rid}, {"key", "lista"}, {"value", "otra cosa"}});
  auto valor = a->entregar(ruta);
  ASSERT_TRUE(valor);
  EXPECT_EQ(Json::parse(*valor), canales);
  EXPECT_FALSE(a->entregar(ruta)) << "una segunda vez";
}

// Only a path that was handed over gives a value: never a file of the data folder, never a
// path made up or changed.
TEST_F(AlmacenesTest, UnaRutaQueNoSeEntregoNoDaNada) {
  fs::create_directories(carpeta);
  escribir(carpeta / "c.json", Json{{"lista", std::string(Almacenes::kBytesEntrega, 'x')}}.dump());
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
  const std::string ruta =
      a->ejecutar("get", {{"rid", rid}, {"key", "lista"}, {"entrega", true}})[2].get<std::string>();
  const std::string prefijo(Almacenes::kRutaEntregas);
  for (const std::string& falsa :
       std::vector<std::string>{prefijo, prefijo + "c.json", prefijo + "../c.json", "/c.json",
                                prefijo + std::string(32, '0'), ruta + "x",
                                ruta.substr(0, ruta.size() - 1), ruta.substr(1)})
    EXPECT_FALSE(a->entregar(falsa)) << falsa;
  EXPECT_TRUE(a->entregar(ruta));
}

// Hand-overs never read are bounded: past the limit the oldest is dropped.
TEST_F(AlmacenesTest, LasEntregasSinLeerTienenUnLimite) {
  fs::create_directories(carpeta);
  escribir(carpeta / "c.json", Json{{"lista", std::string(Almacenes::kBytesEntrega, 'x')}}.dump());
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
  const Json pedido{{"rid", rid}, {"key", "lista"}, {"entrega", true}};
  std::vector<std::string> rutas;
  for (std::size_t i = 0; i <= Almacenes::kMaxEntregas; ++i)
    rutas.push_back(a->ejecutar("get", pedido)[2].get<std::string>());
  EXPECT_FALSE(a->entregar(rutas.front()));
  for (std::size_t i = 1; i < rutas.size(); ++i) EXPECT_TRUE(a->entregar(rutas[i])) << i;
}

// A store file is split into its members without parsing their values: however it is laid
// out (white space, escapes in keys and in strings that look like structure, a key given
// twice), each value means what a parser reads, and a broken file is still set aside.
TEST_F(AlmacenesTest, LosMiembrosDelArchivoSonLosQueLeeUnAnalizador) {
  const std::vector<std::string> buenos = {
      "{}",
      " \n{ } \t",
      R"({"a":1,"b":"x"})",
      " {\r\n \"a\" :\t[ 1 , {\"k\" : \"}]\\\"{[,\" } ] ,\n\"b\":{\"c\":[[],{}]} , \"n\" : -1.5e-3 } ",
      R"({"\u0061\"b":true,"c\\":null,"":false,"d":"\\"})",
      R"({"a":1,"b":2,"a":3})",
      R"({"a":"x","\u0061":"y"})",
      R"({"lista":[{"url":"http://h/1.ts","nombre":"\ud83d\udcfa"}],"e":1e300,"g":18446744073709551615})",
  };
  for (const auto& contenido : buenos) {
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    escribir(carpeta / "c.json", contenido);
    auto a = nuevos();
    auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
    Json leido = Json::object();
    for (const auto& k : a->ejecutar("keys", {{"rid", rid}}))
      leido[k.get<std::string>()] = Json::parse(a->texto_get({{"rid", rid}, {"key", k}}))[0];
    const Json esperado = Json::parse(contenido);
    EXPECT_EQ(leido, esperado) << contenido;
    EXPECT_EQ(leido.dump(), esperado.dump()) << contenido << " (el orden de las claves)";
    EXPECT_TRUE(a->ejecutar("incidencias", Json::object()).empty()) << contenido;
    // Saved again, the file still reads the same.
    a->ejecutar("set", {{"rid", rid}, {"key", "nueva"}, {"value", 1}});
    a->ejecutar("save", {{"rid", rid}});
    Json guardado = Json::parse(leer(carpeta / "c.json"));
    guardado.erase("nueva");
    EXPECT_EQ(guardado, esperado) << contenido;
  }
  for (std::string contenido : {"{\"a\":1,}", "{\"a\" 1}", "{\"a\":[1,2}", "{\"a\":\"x}",
                                "{\"a\":1}x", "{\"a\":tru}", "{'a':1}", "\"{}\"", "{\"a\":\"\xff\"}"}) {
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    escribir(carpeta / "c.json", contenido);
    auto a = nuevos();
    auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
    EXPECT_EQ(a->ejecutar("length", {{"rid", rid}}), 0) << contenido.substr(0, 40);
    auto inc = a->ejecutar("incidencias", Json::object());
    ASSERT_EQ(inc.size(), 1u) << contenido;
    EXPECT_EQ(leer(carpeta / inc[0]["apartadoComo"].get<std::string>()), contenido);
  }
}

TEST_F(AlmacenesTest, CarpetaYArchivoSoloDelUsuario) {
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  a->ejecutar("set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
  a->ejecutar("save", {{"rid", rid}});
  EXPECT_EQ(permisos(carpeta), 0700u);
  EXPECT_EQ(permisos(carpeta / "x.json"), 0600u);
}

TEST_F(AlmacenesTest, MismoNombreMismoAlmacen) {
  auto a = nuevos();
  auto r1 = a->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  auto r2 = a->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(a->ejecutar("get_store", {{"path", "x.json"}}), r1);
  EXPECT_EQ(a->ejecutar("get_store", {{"path", "otro.json"}}), nullptr);
}

TEST_F(AlmacenesTest, ElOrdenDeLosMiembrosSeConserva) {
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  Json listas = Json::object();
  listas["zeta"] = 1;
  listas["alfa"] = 2;
  listas["medio"] = 3;
  a->ejecutar("set", {{"rid", rid}, {"key", "estadoListas"}, {"value", {{"listas", listas}}}});
  a->ejecutar("save", {{"rid", rid}});
  auto b = nuevos();
  auto rid2 = b->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  auto v = b->ejecutar("get", {{"rid", rid2}, {"key", "estadoListas"}})[0]["listas"];
  std::vector<std::string> claves;
  for (auto& [k, _] : v.items()) claves.push_back(k);
  EXPECT_EQ(claves, (std::vector<std::string>{"zeta", "alfa", "medio"}));
}

TEST_F(AlmacenesTest, AutoguardadoTrasUnCambio) {
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "auto.json"}, {"options", {{"autoSave", true}}}});
  a->ejecutar("set", {{"rid", rid}, {"key", "k"}, {"value", "v"}});
  a->ejecutar("set", {{"rid", rid}, {"key", "k2"}, {"value", "v2"}});
  EXPECT_EQ(programados.size(), 1u) << "dos cambios seguidos programan un solo guardado";
  EXPECT_FALSE(fs::exists(carpeta / "auto.json"));
  disparar();
  EXPECT_EQ(Json::parse(leer(carpeta / "auto.json")), (Json{{"k", "v"}, {"k2", "v2"}}));
}

TEST_F(AlmacenesTest, SinAutoguardadoNoSeEscribeHastaGuardar) {
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "manual.json"}, {"options", {{"autoSave", false}}}});
  a->ejecutar("set", {{"rid", rid}, {"key", "k"}, {"value", "v"}});
  EXPECT_TRUE(programados.empty());
  EXPECT_FALSE(fs::exists(carpeta / "manual.json"));
}

TEST_F(AlmacenesTest, LosCambiosPendientesSeGuardanAlSalir) {
  {
    auto a = nuevos();
    auto rid = a->ejecutar("load", {{"path", "auto.json"}, {"options", {{"autoSave", true}}}});
    a->ejecutar("set", {{"rid", rid}, {"key", "k"}, {"value", 42}});
    a->guardar_pendientes();
  }
  EXPECT_EQ(Json::parse(leer(carpeta / "auto.json")), (Json{{"k", 42}}));
}

TEST_F(AlmacenesTest, ArchivoIlegibleSeApartaYNoSeSobrescribe) {
  fs::create_directories(carpeta);
  const std::string roto = "{\"estadoListas\": {\"listas\": {";
  // Valid JSON nested deeper than a page message may be: writing it out later would recurse
  // once per level.
  const std::string hondo = "{\"k\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  for (std::string contenido : {roto, std::string(""), std::string("[1,2]"), hondo}) {
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    escribir(carpeta / "lumo-player-store.json", contenido);
    auto a = nuevos();
    auto rid = a->ejecutar("load", {{"path", "lumo-player-store.json"}, {"options", {{"autoSave", true}}}});
    EXPECT_EQ(a->ejecutar("length", {{"rid", rid}}), 0) << contenido;
    auto inc = a->ejecutar("incidencias", Json::object());
    ASSERT_EQ(inc.size(), 1u) << contenido;
    std::string aparte = inc[0]["apartadoComo"];
    EXPECT_EQ(inc[0]["archivo"], "lumo-player-store.json");
    EXPECT_EQ(inc[0]["motivo"], "danado");
    EXPECT_EQ(inc[0]["bytes"], contenido.size());
    EXPECT_EQ(aparte.rfind("lumo-player-store.json.danado-", 0), 0u) << aparte;
    EXPECT_EQ(leer(carpeta / aparte), contenido);
    a->ejecutar("set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
    disparar();
    EXPECT_EQ(leer(carpeta / aparte), contenido) << "el archivo apartado queda intacto";
  }
}

TEST_F(AlmacenesTest, UnArchivoMayorQueElLimiteSeApartaSinLeerlo) {
  fs::create_directories(carpeta);
  // A valid object followed by a hole: sparse, so it costs no disk; read whole, it would
  // cost its size in memory.
  const auto tamano = Almacenes::kMaxBytesAlmacen + 1;
  escribir(carpeta / "lumo-player-canales.json", "{\"a\":1}");
  fs::resize_file(carpeta / "lumo-player-canales.json", static_cast<std::uintmax_t>(tamano));
  escribir(carpeta / "lumo-player-store.json", "{\"deviceId\":\"ABCD-EFGH\"}");
  auto a = nuevos();
  auto canales = a->ejecutar("load", {{"path", "lumo-player-canales.json"}, {"options", Json::object()}});
  auto ajustes = a->ejecutar("load", {{"path", "lumo-player-store.json"}, {"options", Json::object()}});
  EXPECT_EQ(a->ejecutar("length", {{"rid", canales}}), 0);
  EXPECT_EQ(a->ejecutar("get", {{"rid", ajustes}, {"key", "deviceId"}}), Json::array({"ABCD-EFGH", true}));
  auto inc = a->ejecutar("incidencias", Json::object());
  ASSERT_EQ(inc.size(), 1u);
  EXPECT_EQ(inc[0]["archivo"], "lumo-player-canales.json");
  EXPECT_EQ(inc[0]["motivo"], "grande");
  EXPECT_EQ(inc[0]["bytes"], tamano);
  EXPECT_EQ(fs::file_size(carpeta / inc[0]["apartadoComo"].get<std::string>()),
            static_cast<std::uintmax_t>(tamano));
  EXPECT_FALSE(fs::exists(carpeta / "lumo-player-canales.json"));
}

// The program's bound from below: a file of exactly that size is read (and found damaged:
// it starts with something that is not JSON, then a hole), where one byte more is set aside
// unread.
TEST_F(AlmacenesTest, UnArchivoDeJustoElLimiteSeLee) {
  fs::create_directories(carpeta);
  escribir(carpeta / "lumo-player-canales.json", "x");
  fs::resize_file(carpeta / "lumo-player-canales.json",
                  static_cast<std::uintmax_t>(Almacenes::kMaxBytesAlmacen));
  auto a = nuevos();
  a->ejecutar("load", {{"path", "lumo-player-canales.json"}, {"options", Json::object()}});
  auto inc = a->ejecutar("incidencias", Json::object());
  ASSERT_EQ(inc.size(), 1u);
  EXPECT_EQ(inc[0]["motivo"], "danado");
  EXPECT_EQ(inc[0]["bytes"], Almacenes::kMaxBytesAlmacen);
}

TEST_F(AlmacenesTest, GuardarNoDejaTemporales) {
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  for (int i = 0; i < 5; ++i) {
    a->ejecutar("set", {{"rid", rid}, {"key", "k"}, {"value", i}});
    a->ejecutar("save", {{"rid", rid}});
  }
  int archivos = 0;
  for (auto& e : fs::directory_iterator(carpeta)) {
    ++archivos;
    EXPECT_EQ(e.path().filename(), "x.json");
  }
  EXPECT_EQ(archivos, 1);
}

TEST_F(AlmacenesTest, EscrituraFallidaConservaElArchivoAnterior) {
  fs::create_directories(carpeta);
  escribir(carpeta / "x.json", "{\"a\":1}");
  // A file-size limit makes the write fail half-way, even for root.
  struct rlimit antes{};
  ::getrlimit(RLIMIT_FSIZE, &antes);
  auto senal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = antes;
  limite.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &limite);
  std::string mensaje;
  try {
    escribir_atomico(carpeta / "x.json", std::string(4096, 'x'));
  } catch (const ErrorAlmacen& e) {
    mensaje = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &antes);
  EXPECT_EQ(mensaje, "No se ha podido guardar: el archivo supera el tamaño máximo que admite el sistema");
  ::signal(SIGXFSZ, senal);
  EXPECT_EQ(leer(carpeta / "x.json"), "{\"a\":1}");
  for (auto& e : fs::directory_iterator(carpeta)) EXPECT_EQ(e.path().filename(), "x.json");
}

TEST_F(AlmacenesTest, AvisosDeCambio) {
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  a->ejecutar("set", {{"rid", rid}, {"key", "k"}, {"value", {{"x", 1}}}});
  a->ejecutar("delete", {{"rid", rid}, {"key", "k"}});
  a->ejecutar("delete", {{"rid", rid}, {"key", "k"}});
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[0], (Json{{"resourceId", rid}, {"key", "k"}, {"exists", true}, {"value", {{"x", 1}}}}));
  EXPECT_EQ(avisos[1], (Json{{"resourceId", rid}, {"key", "k"}, {"exists", false}, {"value", nullptr}}));
}

TEST_F(AlmacenesTest, OperacionesDeConsulta) {
  auto a = nuevos();
  auto rid = a->ejecutar("load", {{"path", "x.json"}, {"options", Json::object()}});
  a->ejecutar("set", {{"rid", rid}, {"key", "b"}, {"value", 2}});
  a->ejecutar("set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  EXPECT_EQ(a->ejecutar("keys", {{"rid", rid}}), Json::array({"b", "a"}));
  EXPECT_EQ(a->ejecutar("values", {{"rid", rid}}), Json::array({2, 1}));
  EXPECT_EQ(a->ejecutar("entries", {{"rid", rid}}), Json::parse(R"([["b",2],["a",1]])"));
  EXPECT_EQ(a->ejecutar("length", {{"rid", rid}}), 2);
  EXPECT_EQ(a->ejecutar("has", {{"rid", rid}, {"key", "a"}}), true);
  a->ejecutar("clear", {{"rid", rid}});
  EXPECT_EQ(a->ejecutar("length", {{"rid", rid}}), 0);
  a->ejecutar("close", {{"rid", rid}});
  EXPECT_THROW(a->ejecutar("length", {{"rid", rid}}), ErrorAlmacen);
}

TEST_F(AlmacenesTest, NombresQueSalenDeLaCarpetaSeRechazan) {
  auto a = nuevos();
  for (const char *n : {"../fuera.json", "/etc/passwd", "a/b.json", "", ".oculto", "..\\x", ".json",
                        "webview", "Lumo-Player-1.2.0-setup.exe", "x.json.tmp"})
    EXPECT_THROW(a->ejecutar("load", {{"path", n}, {"options", Json::object()}}), ErrorAlmacen) << n;
  EXPECT_FALSE(fs::exists(raiz / "fuera.json"));
}

// Something that is not a store file under a store's name (a folder, a link) is refused
// and left exactly where it was: never moved aside as "damaged", never replaced.
TEST_F(AlmacenesTest, LoQueNoEsUnArchivoDeAlmacenNoSeAparta) {
  fs::create_directories(carpeta / "carpeta.json");
  escribir(carpeta / "carpeta.json" / "dentro", "perfil");
  escribir(raiz / "ajeno", "no es json");
  fs::create_symlink(raiz / "ajeno", carpeta / "enlace.json");
  auto a = nuevos();
  for (const char *n : {"carpeta.json", "enlace.json"})
    EXPECT_THROW(a->ejecutar("load", {{"path", n}, {"options", Json::object()}}), ErrorAlmacen)
        << n;
  EXPECT_EQ(leer(carpeta / "carpeta.json" / "dentro"), "perfil");
  EXPECT_TRUE(fs::is_symlink(carpeta / "enlace.json"));
  EXPECT_EQ(leer(raiz / "ajeno"), "no es json");
  EXPECT_TRUE(a->ejecutar("incidencias", Json::object()).empty());
  int entradas = 0;
  for (auto &e : fs::directory_iterator(carpeta))
    ++entradas, (void)e;
  EXPECT_EQ(entradas, 2);
}

// ---- Reading a store ahead on its own thread ----

Json cargar_y_leer(Almacenes& a, const std::string& archivo, const std::string& clave) {
  auto rid = a.ejecutar("load", {{"path", archivo}, {"options", Json::object()}});
  return a.ejecutar("get", {{"rid", rid}, {"key", clave}});
}

// Whatever the file holds, reading it ahead gives what opening it plainly gives: the same
// values, the same incidents, the same files left in the folder.
TEST_F(AlmacenesTest, LeerAntesDaLoMismoQueAbrir) {
  const std::vector<std::string> contenidos = {
      R"({"b":[{"url":"http://h/1.ts","nombre":"\u00d1and\u00fa \"TV\"","n":-0.0,"e":1e300}],"a":{}})",
      R"({"b":1,"b":2,"a":3})",
      "{\"b\": [1, 2,",
      "[1,2]",
      "",
  };
  for (const auto& contenido : contenidos) {
    Json esperado, obtenido, inc_esperadas, inc_obtenidas;
    std::vector<std::string> archivos_esperados, archivos_obtenidos;
    for (bool antes : {false, true}) {
      fs::remove_all(carpeta);
      fs::create_directories(carpeta);
      escribir(carpeta / "c.json", contenido);
      auto a = nuevos();
      if (antes) a->precargar("c.json");
      Json r = Json::array({cargar_y_leer(*a, "c.json", "b"), cargar_y_leer(*a, "c.json", "a")});
      auto inc = a->ejecutar("incidencias", Json::object());
      for (auto& i : inc) i.erase("apartadoComo");  // dated
      std::vector<std::string> archivos;
      for (auto& e : fs::directory_iterator(carpeta))
        archivos.push_back(e.path().filename().string().substr(0, 14));
      std::sort(archivos.begin(), archivos.end());
      (antes ? obtenido : esperado) = r;
      (antes ? inc_obtenidas : inc_esperadas) = inc;
      (antes ? archivos_obtenidos : archivos_esperados) = archivos;
    }
    EXPECT_EQ(obtenido, esperado) << contenido;
    EXPECT_EQ(inc_obtenidas, inc_esperadas) << contenido;
    EXPECT_EQ(archivos_obtenidos, archivos_esperados) << contenido;
  }
}

// The file changed between the read ahead and the opening (replaced, created, removed,
// rewritten in place): the opening reads what is there now.
TEST_F(AlmacenesTest, LeerAntesNoDevuelveUnArchivoQueCambio) {
  struct Caso {
    const char* nombre;
    std::optional<std::string> antes;
    std::function<void(const fs::path&)> cambio;
    Json esperado;
  };
  const std::vector<Caso> casos = {
      {"sustituido", R"({"k":"viejo"})",
       [](const fs::path& p) {
         escribir(p.parent_path() / "nuevo", R"({"k":"nuevo"})");
         fs::rename(p.parent_path() / "nuevo", p);
       },
       Json::array({"nuevo", true})},
      {"creado", std::nullopt, [](const fs::path& p) { escribir(p, R"({"k":"creado"})"); },
       Json::array({"creado", true})},
      {"borrado", R"({"k":"viejo"})", [](const fs::path& p) { fs::remove(p); },
       Json::array({nullptr, false})},
      // Same size, rewritten in place: only the file's times tell.
      {"reescrito", R"({"k":"viejo"})", [](const fs::path& p) { escribir(p, R"({"k":"nueva"})"); },
       Json::array({"nueva", true})},
  };
  for (const auto& c : casos) {
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    const fs::path p = carpeta / "c.json";
    if (c.antes) escribir(p, *c.antes);
    auto a = nuevos();
    a->precargar("c.json");
    // Long enough for the read of a tiny file to have ended; if it has not, the opening
    // waits for it and finds the change all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.cambio(p);
    EXPECT_EQ(cargar_y_leer(*a, "c.json", "k"), c.esperado) << c.nombre;
    EXPECT_TRUE(a->ejecutar("incidencias", Json::object()).empty()) << c.nombre;
  }
}

// A key read right after the read ahead started (a store of several MB, still being parsed)
// waits for it and gets the whole value; a second read ahead or one of an open store does
// nothing.
TEST_F(AlmacenesTest, UnaClaveLeidaMientrasSeLeeAntesEsperaAlValorEntero) {
  fs::create_directories(carpeta);
  Json canales = Json::array();
  for (int i = 0; i < 20000; ++i)
    canales.push_back({{"id", std::to_string(i)}, {"nombre", "Canal " + std::to_string(i)},
                       {"url", "http://h/" + std::to_string(i) + ".ts"}});
  escribir(carpeta / "c.json", Json{{"lista", canales}}.dump());
  auto a = nuevos();
  a->precargar("c.json");
  a->precargar("c.json");
  EXPECT_EQ(cargar_y_leer(*a, "c.json", "lista"), Json::array({canales, true}));
  a->precargar("c.json");
  EXPECT_EQ(cargar_y_leer(*a, "c.json", "lista"), Json::array({canales, true}));
}

// A name that is not a store file is never read ahead; a folder or a link under a store's
// name is still refused at the opening and left where it was.
TEST_F(AlmacenesTest, LeerAntesRespetaLoQueNoEsUnAlmacen) {
  fs::create_directories(carpeta / "carpeta.json");
  escribir(raiz / "ajeno", "{\"k\":1}");
  fs::create_symlink(raiz / "ajeno", carpeta / "enlace.json");
  auto a = nuevos();
  a->precargar("../ajeno");
  for (const char* n : {"carpeta.json", "enlace.json"}) {
    a->precargar(n);
    EXPECT_THROW(a->ejecutar("load", {{"path", n}, {"options", Json::object()}}), ErrorAlmacen) << n;
  }
  EXPECT_TRUE(fs::is_directory(carpeta / "carpeta.json"));
  EXPECT_TRUE(fs::is_symlink(carpeta / "enlace.json"));
  EXPECT_EQ(leer(raiz / "ajeno"), "{\"k\":1}");
  EXPECT_TRUE(a->ejecutar("incidencias", Json::object()).empty());
}

// A save is refused when the file would be larger than what a start reads: the file on disk
// stays the last readable one, and the store saves again once something is removed. Large
// lists are stored as one value each (a 100 000-channel list takes about 3.8 MB). Most rows
// run against a bound of 2 MiB, with the lists scaled down alike, so that reaching the bound
// costs a few MB of disk; the row with the program's bound stays cheap because a refused
// save writes nothing and what is left after the removal is small.
struct CasoTamano {
  const char* nombre;
  std::int64_t limite;         // the bound the stores are built with
  int valores;                 // values set besides the one already in the file
  std::int64_t bytes_archivo;  // the size the file would have
  const char* rechazo;         // how the refusal ends; nullptr when the save goes through
};

class AlmacenesTamanoTest : public AlmacenesTest,
                            public ::testing::WithParamInterface<CasoTamano> {};

TEST_P(AlmacenesTamanoTest, NoSeGuardaLoQueNoSePodriaLeer) {
  const auto caso = GetParam();
  const std::string previo = "{\"viejo\":1}";
  fs::create_directories(carpeta);
  escribir(carpeta / "c.json", previo);
  // Every value is a string of padding: the file is `{"viejo":1,"k0":"…",…}`.
  auto fijo = static_cast<std::int64_t>(previo.size());
  for (int i = 0; i < caso.valores; ++i)
    fijo += static_cast<std::int64_t>(std::string(",\"k\":\"\"").size() +
                                      std::to_string(i).size());
  const std::int64_t relleno = caso.bytes_archivo - fijo;
  ASSERT_GT(relleno, 0);
  {
    auto a = nuevos(caso.limite);
    auto rid = a->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
    for (int i = 0; i < caso.valores; ++i) {
      auto n = relleno / caso.valores + (i < relleno % caso.valores ? 1 : 0);
      a->ejecutar("set", {{"rid", rid},
                          {"key", "k" + std::to_string(i)},
                          {"value", std::string(static_cast<std::size_t>(n), 'x')}});
    }
    if (!caso.rechazo) {
      a->ejecutar("save", {{"rid", rid}});
      EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(carpeta / "c.json")), caso.bytes_archivo);
    } else {
      try {
        a->ejecutar("save", {{"rid", rid}});
        ADD_FAILURE() << "se guardó un archivo que el arranque apartaría";
      } catch (const ErrorAlmacen& e) {
        std::string_view m = e.what();
        EXPECT_TRUE(m.starts_with(Almacenes::kPrefijoDemasiadoGrande)) << m;
        EXPECT_TRUE(m.ends_with(caso.rechazo)) << m;
      }
      EXPECT_EQ(leer(carpeta / "c.json"), previo);
      // Pending at exit: refused the same way, the file stays.
      a->guardar_pendientes();
      EXPECT_EQ(leer(carpeta / "c.json"), previo);
      // With one value removed, the rest is saved.
      a->ejecutar("delete", {{"rid", rid}, {"key", "k0"}});
      a->ejecutar("save", {{"rid", rid}});
    }
  }
  // What was saved is what the next start reads, with nothing set aside.
  auto b = nuevos(caso.limite);
  auto rid = b->ejecutar("load", {{"path", "c.json"}, {"options", Json::object()}});
  EXPECT_TRUE(b->ejecutar("incidencias", Json::object()).empty());
  EXPECT_EQ(b->ejecutar("length", {{"rid", rid}}), caso.valores + (caso.rechazo ? 0 : 1));
  EXPECT_EQ(b->ejecutar("get", {{"rid", rid}, {"key", "viejo"}}), Json::array({1, true}));
}

constexpr std::int64_t kLimite = Almacenes::kMaxBytesAlmacen;
constexpr std::int64_t kLimitePrueba = std::int64_t{2} << 20;
// A 100 000-channel list at the scale of the test bound.
constexpr std::int64_t kListaEnorme = 3'800'000 * kLimitePrueba / kLimite;

INSTANTIATE_TEST_SUITE_P(
    Tamanos, AlmacenesTamanoTest,
    ::testing::Values(CasoTamano{"JustoElLimite", kLimitePrueba, 1, kLimitePrueba, nullptr},
                      CasoTamano{"UnByteMas", kLimitePrueba, 1, kLimitePrueba + 1,
                                 " MB y caben 2 MB como mucho"},
                      CasoTamano{"TreintaYSeisListasEnormes", kLimitePrueba, 36, 36 * kListaEnorme,
                                 " MB y caben 2 MB como mucho"},
                      // The program's own bound: 128 MiB, told in the message as 134 MB.
                      CasoTamano{"UnByteMasQueElLimiteDelPrograma", kLimite, 1, kLimite + 1,
                                 " MB y caben 134 MB como mucho"}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
}  // namespace lumo
