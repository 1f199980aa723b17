#include "actualizaciones/comandos.h"

#include <fstream>
#include <mutex>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "actualizaciones/instalador.h"
#include "actualizaciones/manifiesto.h"
#include "firma_prueba.h"
#include "red/cliente_http.h"
#include "soporte/host_prueba.h"
#include "soporte/servidor_http.h"

namespace lumo::actualizaciones {
namespace {

namespace fs = std::filesystem;
using prueba::ServidorHttp;

// The maker's web site: each path answers with the raw bytes set for it, 404 otherwise.
class Sitio {
 public:
  Sitio()
      : servidor_([this](const prueba::Solicitud& s, prueba::Canal& c) {
          std::string r;
          {
            std::lock_guard l(mutex_);
            auto it = respuestas_.find(s.objetivo);
            r = it == respuestas_.end() ? prueba::respuesta(404, "no", {}, "Not Found")
                                        : it->second;
          }
          c.escribir(r);
          c.cerrar();
        }) {}

  void poner(const std::string& ruta, std::string respuesta_cruda) {
    std::lock_guard l(mutex_);
    respuestas_[ruta] = std::move(respuesta_cruda);
  }
  void poner_cuerpo(const std::string& ruta, std::string_view cuerpo) {
    poner(ruta, prueba::respuesta(200, cuerpo, {}, "OK"));
  }
  std::string base() const { return servidor_.base(); }
  int aceptadas() const { return servidor_.aceptadas(); }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> respuestas_;
  ServidorHttp servidor_;
};

// A head that promises more body than it sends before closing.
std::string cuerpo_cortado() {
  return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nv1.abc";
}

const char* kRutaManifiesto = "/descargas/manifiesto.txt";
const char* kRutaInstalador = "/descargas/lumo-linux";

class Actualizacion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = fs::temp_directory_path() / "lumo-datos-XXXXXX";
    datos_ = mkdtemp(plantilla.data());
    setenv("XDG_DATA_HOME", datos_.c_str(), 1);
    host_.estado.cliente_relevo = &relevo_;
    registrar_comandos(host_.tabla, host_.estado,
                       {sitio_.base(), "0.1.16", {{1, clave_.publica_base64()}}});
    registro_args_ = datos_ / "argumentos-del-instalador";
    instalador_ = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + registro_args_.string() + ".tmp'\nmv '" +
                  registro_args_.string() + ".tmp' '" + registro_args_.string() + "'\n";
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(datos_);
  }

  // Publishes a manifest signed with the test key; `linux` false leaves out this
  // system's download.
  void publicar(const std::string& version, std::string sha256 = "", bool linux = true,
                Json extra = Json::object()) {
    Json m = {{"k", 1}, {"version", version}, {"notas", "Novedades\nVarias"}};
    m["plataformas"]["windows"] = {{"url", "https://x/w.exe"}, {"sha256", "00"}, {"bytes", 1}};
    if (linux)
      m["plataformas"]["linux"] = {{"url", sitio_.base() + kRutaInstalador},
                                   {"sha256", sha256.empty() ? sha256_hex(instalador_) : sha256},
                                   {"bytes", instalador_.size()}};
    m.update(extra);
    sitio_.poner_cuerpo(kRutaManifiesto, clave_.firmar(m.dump()) + "\n");
    sitio_.poner_cuerpo(kRutaInstalador, instalador_);
  }

  fs::path ruta_esperada(const std::string& version) const {
    return datos_ / "com.harwick.lumoplayer" / ("Lumo-Player-" + version + "-setup.exe");
  }

  Resultado invocar(const std::string& nombre, Json args = Json::object()) {
    return host_.invocar(nombre, std::move(args));
  }

  // Waits a little for the installer's record of its arguments.
  std::optional<std::string> argumentos_del_instalador(std::chrono::milliseconds plazo) {
    if (!ServidorHttp::esperar([&] { return fs::exists(registro_args_); }, plazo))
      return std::nullopt;
    return prueba::leer_archivo(registro_args_);
  }

  prueba::ParDeClaves clave_ = prueba::clave_de_prueba();
  Sitio sitio_;
  red::ClienteHttp relevo_{red::Ajustes{.tiempo_total = std::chrono::seconds(20)}};
  prueba::HostPrueba host_;
  fs::path datos_, registro_args_;
  std::string instalador_;
};

TEST_F(Actualizacion, ComprobarComparaLasVersionesComoNumeros) {
  struct Caso {
    const char* version;
    bool hay;
  } casos[] = {{"0.2.0", true}, {"0.1.16", false}, {"0.1.9", false}, {"0.1.17", true}};
  for (const auto& c : casos) {
    publicar(c.version);
    auto r = invocar("actualizacion_comprobar");
    ASSERT_TRUE(r.ok) << r.mensaje;
    EXPECT_EQ(r.valor, Json({{"hayActualizacion", c.hay},
                             {"version", c.version},
                             {"versionActual", "0.1.16"},
                             {"notas", "Novedades\nVarias"},
                             {"bytes", instalador_.size()}}))
        << c.version;
  }
}

TEST_F(Actualizacion, SinDescargaParaEsteSistemaNoHayActualizacion) {
  publicar("9.0.0", "", false, {{"notas", nullptr}});
  auto r = invocar("actualizacion_comprobar");
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(r.valor["hayActualizacion"], false);
  EXPECT_EQ(r.valor["bytes"], 0);
  EXPECT_EQ(r.valor["notas"], "");
  auto d = invocar("actualizacion_descargar");
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.mensaje, "No hay descarga para este sistema.");
}

TEST_F(Actualizacion, LosFallosDelManifiestoLleganConSuMensaje) {
  auto firmado = [&](Json m) { return prueba::respuesta(200, clave_.firmar(m.dump()), {}, "OK"); };
  // Signed for 0.2.0, its payload then changed to announce 0.3.0.
  std::string alterado = clave_.firmar(R"({"k":1,"version":"0.2.0","plataformas":{}})");
  alterado.replace(3, alterado.rfind('.') - 3,
                   prueba::base64url(R"({"k":1,"version":"0.3.0","plataformas":{}})"));
  struct Caso {
    const char* nombre;
    std::string respuesta;
    std::string mensaje;
  } casos[] = {
      {"404", prueba::respuesta(404, "no está", {}, "Nada"),
       "El servidor ha respondido 404 Not Found"},
      {"503", prueba::respuesta(503, "", {}, "X"),
       "El servidor ha respondido 503 Service Unavailable"},
      {"cortado", cuerpo_cortado(),
       "No se ha podido leer la respuesta: la conexión se ha cortado"},
      {"alterado", prueba::respuesta(200, alterado, {}, "OK"), "La firma no es válida."},
      {"otra_clave", firmado({{"k", 3}, {"version", "1"}}),
       "Firmado con una clave desconocida (3)."},
      {"sin_plataformas", firmado({{"k", 1}, {"version", "1"}}), "El manifiesto no es legible."},
      {"html", prueba::respuesta(200, "<html></html>", {}, "OK"),
       "El sobre firmado no tiene la forma esperada."},
  };
  for (const auto& c : casos) {
    sitio_.poner(kRutaManifiesto, c.respuesta);
    for (const char* comando : {"actualizacion_comprobar", "actualizacion_descargar"}) {
      auto r = invocar(comando);
      EXPECT_FALSE(r.ok) << c.nombre;
      EXPECT_EQ(r.mensaje, c.mensaje) << c.nombre << " " << comando;
    }
  }
}

TEST_F(Actualizacion, SinServidorNoSePuedeConectar) {
  red::ClienteHttp relevo(red::Ajustes{.tiempo_total = std::chrono::seconds(20)});
  prueba::HostPrueba host;
  host.estado.cliente_relevo = &relevo;
  // A port that was free a moment ago: nothing listens on it.
  std::string origen;
  {
    Sitio cerrado;
    origen = cerrado.base();
  }
  registrar_comandos(host.tabla, host.estado, {origen, "0.1.16", {}});
  auto r = host.invocar("actualizacion_comprobar");
  EXPECT_EQ(r.mensaje, "No se ha podido conectar: conexión rechazada o servidor inalcanzable");
}

TEST_F(Actualizacion, DescargarGuardaElInstaladorSoloParaElDueno) {
  std::string mayusculas = sha256_hex(instalador_);
  for (auto& ch : mayusculas) ch = static_cast<char>(std::toupper(ch));
  publicar("0.2.0", mayusculas + " ");
  // A stale file of the same name is replaced.
  fs::create_directories(ruta_esperada("0.2.0").parent_path());
  std::ofstream(ruta_esperada("0.2.0")) << "viejo";

  auto r = invocar("actualizacion_descargar");
  ASSERT_TRUE(r.ok) << r.mensaje;
  EXPECT_EQ(r.valor, ruta_esperada("0.2.0").string());
  EXPECT_EQ(prueba::leer_archivo(ruta_esperada("0.2.0")), instalador_);
  struct stat st {};
  ASSERT_EQ(stat(ruta_esperada("0.2.0").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Actualizacion, UnaDescargaDistintaEnUnByteNoLlegaAlDisco) {
  std::string otro = instalador_;
  otro.back() ^= 1;
  publicar("0.2.0", sha256_hex(otro));
  auto r = invocar("actualizacion_descargar");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.mensaje, "El fichero descargado no coincide con el que anuncia el manifiesto.");
  EXPECT_FALSE(fs::exists(ruta_esperada("0.2.0").parent_path()));
}

TEST_F(Actualizacion, LosFallosDeLaDescargaLlegan) {
  publicar("0.2.0");
  std::string cerrado;
  {
    Sitio s;
    cerrado = s.base();
  }
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    std::string mensaje;
  } casos[] = {
      {"404", [&] { sitio_.poner(kRutaInstalador, prueba::respuesta(404, "", {}, "X")); },
       "El servidor ha respondido 404 Not Found"},
      {"cortado", [&] { sitio_.poner(kRutaInstalador, cuerpo_cortado()); },
       "Se ha cortado la descarga: la conexión se ha cortado"},
      {"sin_servidor",
       [&] {
         Json m = {{"k", 1}, {"version", "0.2.0"}};
         m["plataformas"]["linux"] = {{"url", cerrado + "/x"}, {"sha256", "00"}, {"bytes", 1}};
         sitio_.poner_cuerpo(kRutaManifiesto, clave_.firmar(m.dump()));
       },
       "No se ha podido descargar: conexión rechazada o servidor inalcanzable"},
  };
  for (const auto& c : casos) {
    c.preparar();
    auto r = invocar("actualizacion_descargar");
    EXPECT_FALSE(r.ok) << c.nombre;
    EXPECT_EQ(r.mensaje, c.mensaje) << c.nombre;
  }
  EXPECT_FALSE(fs::exists(ruta_esperada("0.2.0")));
}

TEST_F(Actualizacion, LosFallosDeLaCarpetaLlegan) {
  publicar("0.2.0");
  unsetenv("XDG_DATA_HOME");
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("HOME");
  auto r = invocar("actualizacion_descargar");
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(r.mensaje,
            "No hay dónde guardar la descarga: no se conoce la carpeta personal del usuario");

  // A file where the folder should go.
  std::ofstream(datos_ / "archivo") << "x";
  setenv("XDG_DATA_HOME", (datos_ / "archivo").c_str(), 1);
  r = invocar("actualizacion_descargar");
  EXPECT_EQ(r.mensaje.rfind("No se ha podido crear la carpeta: ", 0), 0u) << r.mensaje;
}

TEST_F(Actualizacion, ElInstaladorDescargadoArrancaYElProgramaTermina) {
  publicar("0.2.0");
  auto c = invocar("actualizacion_comprobar");
  ASSERT_TRUE(c.ok) << c.mensaje;
  ASSERT_EQ(c.valor["hayActualizacion"], true);
  auto d = invocar("actualizacion_descargar");
  ASSERT_TRUE(d.ok) << d.mensaje;

  auto i = invocar("actualizacion_instalar", {{"ruta", d.valor}});
  ASSERT_TRUE(i.ok) << i.mensaje;
  EXPECT_EQ(host_.aplicacion.salidas, 1);
  EXPECT_EQ(argumentos_del_instalador(std::chrono::seconds(10)), "/P\n/R\n/UPDATE\n");
}

TEST_F(Actualizacion, SoloArrancaLoQueSeDescargoYNoHaCambiado) {
  const std::string kNoDescargado =
      "Solo se puede lanzar el instalador que Lumo Player acaba de descargar y comprobar.";
  // A program the page names but this run never downloaded.
  auto ajeno = datos_ / "ajeno.sh";
  ASSERT_EQ(escribir_instalador(ajeno, instalador_), "");
  auto r = invocar("actualizacion_instalar", {{"ruta", ajeno.string()}});
  EXPECT_EQ(r.mensaje, kNoDescargado);

  publicar("0.2.0");
  auto d = invocar("actualizacion_descargar");
  ASSERT_TRUE(d.ok) << d.mensaje;
  auto ruta = d.valor.get<std::string>();
  // The same file spelled another way is not the path that was handed out.
  auto otra = (ruta_esperada("0.2.0").parent_path() / "." / ruta_esperada("0.2.0").filename());
  r = invocar("actualizacion_instalar", {{"ruta", otra.string()}});
  EXPECT_EQ(r.mensaje, kNoDescargado);

  // Changed after the check: refused.
  {
    std::ofstream f(ruta, std::ios::app);
    f << "# añadido\n";
  }
  r = invocar("actualizacion_instalar", {{"ruta", ruta}});
  EXPECT_EQ(r.mensaje, "El instalador descargado ha cambiado desde que se comprobó.");

  // Gone: the system's error.
  fs::remove(ruta);
  r = invocar("actualizacion_instalar", {{"ruta", ruta}});
  EXPECT_EQ(r.mensaje, "No se ha podido lanzar el instalador: No such file or directory");

  EXPECT_EQ(argumentos_del_instalador(std::chrono::seconds(1)), std::nullopt);
  EXPECT_EQ(host_.aplicacion.salidas, 0);
}

}  // namespace
}  // namespace lumo::actualizaciones
