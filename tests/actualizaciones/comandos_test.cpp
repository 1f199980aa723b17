/*
 * Drives the update commands end to end: check for a version, download its installer and start it,
 * against a local HTTP server that plays the maker's web site. A test publishes a signed manifest
 * and an installer there, calls a command by name through the test host, and compares the exact
 * result or error message. The installers are small shell scripts that leave a record in the
 * test's own data folder, which is how a test knows whether one ran and with what. Downloading
 * reads the manifest again itself, whereas installing needs a path that an earlier download in the
 * same run returned.
 */
#include "actualizaciones/comandos.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actualizaciones/instalador.h"
#include "actualizaciones/manifiesto.h"
#include "firma_prueba.h"
#include "red/cliente_http.h"
#include "soporte/entorno.h"
#include "soporte/host_prueba.h"
#include "soporte/servidor_http.h"

namespace lumo::actualizaciones {
namespace {

namespace fs = std::filesystem;
using prueba::ServidorHttp;

// The maker's web site: each path answers with the raw bytes set for it, or through the
// handler set for it, 404 otherwise.
class Sitio {
 public:
  using Manejador = std::function<void(prueba::Canal&)>;

  // The handler is copied out under the lock and run after releasing it, so one that sleeps or
  // streams for seconds does not block a test that is setting another path. Closing afterwards
  // ends a reply that carries no Content-Length, and is also what cuts short one that promised
  // more bytes.
  Sitio()
      : servidor_([this](const prueba::Solicitud& s, prueba::Canal& c) {
          Manejador m;
          {
            std::lock_guard l(mutex_);
            auto it = respuestas_.find(s.objetivo);
            m = it == respuestas_.end() ? crudo(prueba::respuesta(404, "no", {}, "Not Found"))
                                        : it->second;
          }
          m(c);
          c.cerrar();
        }) {}

  void poner(const std::string& ruta, std::string respuesta_cruda) {
    manejar(ruta, crudo(std::move(respuesta_cruda)));
  }
  // Replaces whatever the path answered before; a request already being served keeps the copy it
  // took.
  void manejar(const std::string& ruta, Manejador m) {
    std::lock_guard l(mutex_);
    respuestas_[ruta] = std::move(m);
  }
  void poner_cuerpo(const std::string& ruta, std::string_view cuerpo) {
    poner(ruta, prueba::respuesta(200, cuerpo, {}, "OK"));
  }
  std::string base() const { return servidor_.base(); }
  int aceptadas() const { return servidor_.aceptadas(); }

 private:
  // The reply is moved into the closure, so it lives as long as the table entry or a copy of it
  // does.
  static Manejador crudo(std::string r) {
    return [r = std::move(r)](prueba::Canal& c) { c.escribir(r); };
  }

  std::mutex mutex_;
  std::map<std::string, Manejador> respuestas_;
  // Declared last so that the table and its mutex exist before the first request can arrive, and
  // are destroyed only after the server.
  ServidorHttp servidor_;
};

// A gzip body that inflates to `n` zero bytes from about n/160 bytes: one literal zero and
// then back-references of 258 bytes at distance 1, in one block of fixed Huffman codes. The
// trailer's checksum is left wrong: a reader that stops early, as it should, never gets
// there.
std::string gzip_de_ceros(std::size_t n) {
  // The length is passed explicitly because the header contains zero bytes, at which a plain C
  // string would end.
  std::string s("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  unsigned acumulado = 0;
  int bits = 0;
  // Deflate fills each byte from its lowest bit up, so bits gather in an accumulator and a byte is
  // emitted at every eighth one.
  auto bit = [&](unsigned b) {
    acumulado |= b << bits;
    if (++bits == 8) {
      s += static_cast<char>(acumulado);
      acumulado = 0;
      bits = 0;
    }
  };
  auto codigo = [&](unsigned c, int largo) {  // Huffman codes go most significant bit first
    for (int i = largo - 1; i >= 0; --i) bit((c >> i) & 1u);
  };
  bit(1), bit(1), bit(0);  // last block, fixed codes
  codigo(0x30, 8);         // literal 0
  // Counts output bytes, starting at 1 for the literal, and stops before passing n, so the result
  // may fall up to 257 bytes short. For 64 MiB it writes 260111 references of 13 bits each:
  // 67108639 bytes of output, 225 under n, from about 423 kB of input.
  for (std::size_t hecho = 1; hecho + 258 <= n; hecho += 258) {
    codigo(0xC5, 8);  // length 258
    codigo(0, 5);     // distance 1
  }
  codigo(0, 7);  // end of block
  while (bits) bit(0);
  s.append(8, '\0');  // checksum and size
  return s;
}

// Keeps the network thread of every HTTP client busy for `d`, as decoding a large
// compressed body does.
void ocupar_el_hilo_de_red(std::chrono::milliseconds d) {
  // Returns at once; the sleep happens later, on the thread that runs the network context, and
  // everything queued behind it waits.
  boost::asio::post(red::contexto_de_red(), [d] { std::this_thread::sleep_for(d); });
}

// Regular files in `carpeta` (none when it does not exist).
std::vector<fs::path> archivos_en(const fs::path& carpeta) {
  // Files are listed whatever their name, so a test that expects an empty folder also catches a
  // partial or temporary download left behind. Subfolders are not entered, and an error ends the
  // listing with what was found so far.
  std::vector<fs::path> r;
  std::error_code ec;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec))
    if (it->is_regular_file()) r.push_back(it->path());
  return r;
}

// A head that promises more body than it sends before closing.
std::string cuerpo_cortado() {
  // Six bytes of body against the 1000 announced; the site closes the connection right after
  // writing them.
  return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nv1.abc";
}

const char* kRutaManifiesto = "/descargas/manifiesto.txt";
const char* kRutaInstalador = "/descargas/lumo-linux";

// Gives each test its own data folder, web site, client and command host, with 0.1.16 as the
// installed version and the test key registered under number 1. Tests that need another time limit
// or another origin build a second host of their own.
class Actualizacion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = fs::temp_directory_path() / "lumo-datos-XXXXXX";
    // mkdtemp rewrites the X characters in place, so it needs a writable string and not a literal.
    datos_ = mkdtemp(plantilla.data());
    // Points the per-user data folder at the temporary one, so that downloads land where carpeta()
    // looks and not in the real user's folder.
    setenv("XDG_DATA_HOME", datos_.c_str(), 1);
    host_.estado.cliente_relevo = &relevo_;
    registrar_comandos(host_.tabla, host_.estado,
                       {sitio_.base(), "0.1.16", {{1, clave_.publica_base64()}}});
    registro_args_ = datos_ / "argumentos-del-instalador";
    // The script writes its arguments, one per line, to a .tmp file and then renames it. The
    // record therefore appears complete or not at all, and waiting for the file to exist is enough
    // before reading it.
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
    // The k field picks the verifying key and matches the 1 registered in SetUp. The windows entry
    // is present in every manifest, so leaving out linux gives a release that exists, only not for
    // this system.
    Json m = {{"k", 1}, {"version", version}, {"notas", "Novedades\nVarias"}};
    m["plataformas"]["windows"] = {{"url", "https://x/w.exe"}, {"sha256", "00"}, {"bytes", 1}};
    if (linux)
      m["plataformas"]["linux"] = {{"url", sitio_.base() + kRutaInstalador},
                                   {"sha256", sha256.empty() ? sha256_hex(instalador_) : sha256},
                                   {"bytes", instalador_.size()}};
    // Merged before signing, so a test can override a top-level field and still have a valid
    // signature. The merge is shallow: passing plataformas would replace the whole object.
    m.update(extra);
    // The envelope is served with a trailing newline, which the reader has to accept; other tests
    // serve it without one.
    sitio_.poner_cuerpo(kRutaManifiesto, clave_.firmar(m.dump()) + "\n");
    sitio_.poner_cuerpo(kRutaInstalador, instalador_);
  }

  fs::path carpeta() const { return datos_ / "com.harwick.lumoplayer"; }
  // The downloaded file keeps the -setup.exe ending on this system too, and the version from the
  // manifest becomes part of the file name.
  fs::path ruta_esperada(const std::string& version) const {
    return carpeta() / ("Lumo-Player-" + version + "-setup.exe");
  }

  Resultado invocar(const std::string& nombre, Json args = Json::object()) {
    return host_.invocar(nombre, std::move(args));
  }

  // Waits a little for the installer's record of its arguments.
  std::optional<std::string> argumentos_del_instalador(std::chrono::milliseconds plazo) {
    // The installer runs as a separate process, so its record may appear some time after the
    // command has returned. An empty result means that none appeared within the limit.
    if (!ServidorHttp::esperar([&] { return fs::exists(registro_args_); }, plazo))
      return std::nullopt;
    return prueba::leer_archivo(registro_args_);
  }

  prueba::ParDeClaves clave_ = prueba::clave_de_prueba();
  Sitio sitio_;
  // Declared before the host, whose state keeps a pointer to it, so the client outlives the host
  // when the fixture is destroyed.
  red::ClienteHttp relevo_{red::Ajustes{.tiempo_total = std::chrono::seconds(20)}};
  prueba::HostPrueba host_;
  fs::path datos_, registro_args_;
  std::string instalador_;
};

TEST_F(Actualizacion, ComprobarComparaLasVersionesComoNumeros) {
  struct Caso {
    const char* version;
    // 0.1.9 is the telling case: compared as text it would rank above 0.1.16, because '9' is
    // greater than '1', while as numbers 9 is below 16.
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
  // 9.0.0 is newer than the installed version, so only the absent download can make the answer
  // false. The null notes must come back as an empty string.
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
  // Swaps only the part between the first three characters and the last dot, which is the payload,
  // and keeps the signature made for 0.2.0. The new payload is readable JSON, so nothing but the
  // signature check can refuse it.
  alterado.replace(3, alterado.rfind('.') - 3,
                   prueba::base64url(R"({"k":1,"version":"0.3.0","plataformas":{}})"));
  // The 404 and 503 replies carry made-up reason phrases, yet the messages expected are the
  // standard ones: the text has to come from the status code and not from what the server wrote.
  // The case without plataformas is correctly signed, so it gets past the signature and fails on
  // its content.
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
    // Both commands must report a bad manifest with the same words, since downloading reads it
    // again and does not rely on an earlier check.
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
    // Leaving the block destroys the server and closes its port, while the address stays in
    // origen.
    Sitio cerrado;
    origen = cerrado.base();
  }
  // The key list can be empty because the connection fails before there is anything to verify.
  registrar_comandos(host.tabla, host.estado, {origen, "0.1.16", {}});
  auto r = host.invocar("actualizacion_comprobar");
  EXPECT_EQ(r.mensaje, "No se ha podido conectar: conexión rechazada o servidor inalcanzable");
}

TEST_F(Actualizacion, DescargarGuardaElInstaladorSoloParaElDueno) {
  std::string mayusculas = sha256_hex(instalador_);
  for (auto& ch : mayusculas) ch = static_cast<char>(std::toupper(ch));
  // The digest is published in upper case with a trailing space, and must still match the lower
  // case one computed from the bytes.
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
  // The mask takes in the setuid, setgid and sticky bits besides the permissions, so the mode must
  // be exactly read, write and execute for the owner. The stale file was created with default
  // permissions, which must not survive the replacement.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Actualizacion, UnaDescargaDistintaEnUnByteNoLlegaAlDisco) {
  std::string otro = instalador_;
  // Flipping one bit of the last byte keeps the size equal, so only the digest can tell the two
  // apart. The manifest describes the altered copy while the site serves the original.
  otro.back() ^= 1;
  publicar("0.2.0", sha256_hex(otro));
  auto r = invocar("actualizacion_descargar");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.mensaje, "El fichero descargado no coincide con el que anuncia el manifiesto.");
  EXPECT_TRUE(archivos_en(carpeta()).empty());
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
         // This case signs a manifest of its own that points at the closed port. It goes last
         // because it replaces the manifest the two cases before it use. Its digest and size are
         // never compared, as no byte arrives.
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
  // Copied before unsetting, because the pointer getenv returns may no longer be valid afterwards.
  // With both variables gone there is no folder left to derive the download location from.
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
  // Only the beginning is compared; what follows is the system's own description of the error.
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
  // Starting the installer must also ask the application to exit, exactly once.
  EXPECT_EQ(host_.aplicacion.salidas, 1);
  EXPECT_EQ(argumentos_del_instalador(std::chrono::seconds(10)), "/P\n/R\n/UPDATE\n");
}

TEST_F(Actualizacion, SoloArrancaLoQueSeDescargoYNoHaCambiado) {
  const std::string kNoDescargado =
      "Solo se puede lanzar el instalador que Lumo Player acaba de descargar y comprobar.";
  // A program the page names but this run never downloaded.
  auto ajeno = datos_ / "ajeno.sh";
  // The content is the same as the real installer's, so the refusal rests on the path alone.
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
    // The added line is a shell comment, so the script would still run; only a new comparison with
    // the verified content stops it.
    f << "# añadido\n";
  }
  r = invocar("actualizacion_instalar", {{"ruta", ruta}});
  EXPECT_EQ(r.mensaje, "El instalador descargado ha cambiado desde que se comprobó.");

  // Gone: the system's error.
  fs::remove(ruta);
  r = invocar("actualizacion_instalar", {{"ruta", ruta}});
  EXPECT_EQ(r.mensaje, "No se ha podido lanzar el instalador: No such file or directory");

  // Waits a full second so that a program started by mistake would have time to leave its record.
  EXPECT_EQ(argumentos_del_instalador(std::chrono::seconds(1)), std::nullopt);
  EXPECT_EQ(host_.aplicacion.salidas, 0);
}

TEST_F(Actualizacion, NoSeDescargaUnaVersionQueNoEsMasNueva) {
  // A signed manifest of an older release, replayed, must not lead to a downgrade.
  for (const char* version : {"0.0.1", "0.1.9", "0.1.16", "0.1.16.0", "0.1.15.99"}) {
    publicar(version);
    auto r = invocar("actualizacion_descargar");
    EXPECT_FALSE(r.ok) << version;
    EXPECT_EQ(r.mensaje, std::string("La versión publicada (") + version +
                             ") no es más reciente que la instalada (0.1.16).")
        << version;
  }
  EXPECT_TRUE(archivos_en(carpeta()).empty());
  publicar("0.1.16.1");
  EXPECT_TRUE(invocar("actualizacion_descargar").ok);
}

TEST_F(Actualizacion, UnaVersionQueNoSonNumerosConPuntosNoEsLegible) {
  // Each entry breaks the form of one to four dotted numbers in its own way: five parts, an empty
  // part, a sign, a suffix, a blank, or a number too large for 32 bits. The literal with escapes
  // is split in two because a hex escape would otherwise swallow the 0 that follows it. The last
  // one is given its length so that the zero byte stays in the string.
  const std::string casos[] = {
      "",           "..",          " 0.2.0 ",    "a\nb",       "\xE2\x80\xAE" "0.2.0",
      "0.2.0/../x", "+1.0.0",      "1.0.0-beta", "1..2",       "1.2.3.4.5",
      "0.2.",       "9999999999.0", "0x10.0.0",  "0.2.0\t",    std::string("0.2\0", 4),
  };
  for (const auto& version : casos) {
    publicar(version);
    for (const char* comando : {"actualizacion_comprobar", "actualizacion_descargar"}) {
      auto r = invocar(comando);
      EXPECT_FALSE(r.ok) << comando << " «" << version << "»";
      EXPECT_EQ(r.mensaje, "El manifiesto no es legible.") << comando << " «" << version << "»";
    }
  }
  EXPECT_TRUE(archivos_en(carpeta()).empty());
}

TEST_F(Actualizacion, UnManifiestoDemasiadoGrandeNoSeLeeEntero) {
  struct Caso {
    const char* nombre;
    std::string respuesta;
  } casos[] = {
      {"gzip de 64 MiB", prueba::respuesta(200, gzip_de_ceros(std::size_t{64} << 20),
                                           {{"Content-Encoding", "gzip"}}, "OK")},
      {"1 MiB sin comprimir", prueba::respuesta(200, std::string(1 << 20, 'v'), {}, "OK")},
  };
  // The error must name the size limit and not the shape of the envelope: reading stops before the
  // content is ever examined.
  for (const auto& c : casos) {
    sitio_.poner(kRutaManifiesto, c.respuesta);
    auto r = invocar("actualizacion_comprobar");
    EXPECT_EQ(r.mensaje, "No se ha podido leer la respuesta: el manifiesto pasa de 64 KiB")
        << c.nombre;
  }
}

TEST_F(Actualizacion, LaDescargaSeParaEnCuantoPasaDelTamanoAnunciado) {
  publicar("0.2.0");
  // Written by the site's handler and read by the test, hence atomic.
  std::atomic<std::size_t> enviados{0};
  struct Caso {
    const char* nombre;
    Sitio::Manejador manejar;
  } casos[] = {
      {"sin fin",
       [&](prueba::Canal& c) {
         // The reply starts with the genuine installer and gives no length, so the surplus shows
         // only by counting the bytes as they arrive.
         c.escribir("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + instalador_);
         // More than announced, for as long as the client keeps reading (at most 30 s).
         for (int i = 0; i < 3000 && c.escribir(std::string(64 * 1024, '#')); ++i) {
           enviados += 64 * 1024;
           c.dormir(std::chrono::milliseconds(10));
         }
       }},
      {"gzip de 64 MiB",
       [](prueba::Canal& c) {
         c.escribir(prueba::respuesta(200, gzip_de_ceros(std::size_t{64} << 20),
                                      {{"Content-Encoding", "gzip"}}, "OK"));
       }},
  };
  for (const auto& c : casos) {
    sitio_.manejar(kRutaInstalador, c.manejar);
    auto r = invocar("actualizacion_descargar");
    EXPECT_EQ(r.mensaje, "El fichero descargado no coincide con el que anuncia el manifiesto.")
        << c.nombre;
    EXPECT_TRUE(archivos_en(carpeta()).empty()) << c.nombre;
  }
  // Stopped well before the shared client's 20 s limit would have.
  EXPECT_LT(enviados.load(), std::size_t{64} << 20);
}

TEST_F(Actualizacion, LaDescargaSeEscribeEnElDiscoMientrasLlega) {
  // Large enough that the first half arrives in several pieces.
  instalador_ = "#!/bin/sh\n# " + std::string(512 * 1024, 'x') + "\nexit 0\n";
  publicar("0.2.0");
  const std::size_t mitad = instalador_.size() / 2;
  std::atomic<bool> visto_en_disco{false};
  sitio_.manejar(kRutaInstalador, [&](prueba::Canal& c) {
    c.escribir("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(instalador_.size()) +
               "\r\n\r\n" + instalador_.substr(0, mitad));
    // The rest is sent only once the first half is on disk (or after 5 s).
    visto_en_disco = ServidorHttp::esperar(
        [&] {
          for (const auto& a : archivos_en(carpeta())) {
            std::error_code ec;
            // On failure file_size returns the largest possible value, which would pass the
            // comparison; the error code has to be checked as well. A file can vanish between the
            // listing and this call.
            if (fs::file_size(a, ec) >= mitad && !ec) return true;
          }
          return false;
        },
        std::chrono::seconds(5));
    c.escribir(instalador_.substr(mitad));
  });
  auto r = invocar("actualizacion_descargar");
  ASSERT_TRUE(r.ok) << r.mensaje;
  // A client that held the whole body in memory would still finish the download, after the 5 s
  // wait, but would leave this false.
  EXPECT_TRUE(visto_en_disco);
  EXPECT_EQ(prueba::leer_archivo(ruta_esperada("0.2.0")), instalador_);
  // Only the final file may remain, with no temporary one beside it.
  EXPECT_EQ(archivos_en(carpeta()).size(), 1u);
}

TEST_F(Actualizacion, ElPlazoSeCumpleAunqueElHiloDeRedEsteOcupado) {
  // The limit must hold even while the network thread cannot look at its clock, as when
  // it inflates a compressed body.
  red::ClienteHttp relevo(red::Ajustes{.tiempo_total = std::chrono::milliseconds(600)});
  prueba::HostPrueba host;
  host.estado.cliente_relevo = &relevo;
  registrar_comandos(host.tabla, host.estado,
                     {sitio_.base(), "0.1.16", {{1, clave_.publica_base64()}}});
  auto ocupar = [](prueba::Canal& c) {
    // The network thread sleeps for 2 s and the site stays silent for 3 s, both well past the
    // client's limit of 600 ms.
    ocupar_el_hilo_de_red(std::chrono::seconds(2));
    c.dormir(std::chrono::seconds(3));
  };
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    std::string mensaje;
  } casos[] = {
      {"manifiesto", [&] { sitio_.manejar(kRutaManifiesto, ocupar); },
       "No se ha podido conectar: se ha agotado el tiempo de espera"},
      {"instalador",
       [&] {
         publicar("0.2.0");
         sitio_.manejar(kRutaInstalador, [&](prueba::Canal& c) {
           // Sends 2 of the 100 bytes promised, so that the failure falls in the body. Were the
           // network thread busy before the head was read, the error would be the one for
           // connecting.
           c.escribir("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n#!");
           c.dormir(std::chrono::milliseconds(150));  // time for the client to read the head
           ocupar(c);
         });
       },
       "Se ha cortado la descarga: se ha agotado el tiempo de espera"},
  };
  for (const auto& c : casos) {
    c.preparar();
    auto inicio = std::chrono::steady_clock::now();
    auto r = host.invocar("actualizacion_descargar");
    auto tardado = std::chrono::steady_clock::now() - inicio;
    EXPECT_EQ(r.mensaje, c.mensaje) << c.nombre;
    // The command has to return near 600 ms. Had it waited for the network thread to wake, it
    // would have taken about 2 s or more, so 1600 ms separates the two outcomes while leaving room
    // for a slow machine.
    EXPECT_LT(tardado, std::chrono::milliseconds(1600)) << c.nombre;
    // Let the network thread finish its busy spell before the next case.
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  EXPECT_TRUE(archivos_en(carpeta()).empty());
}

TEST_F(Actualizacion, UnInstaladorCambiadoPorOtroJustoAntesDeArrancarNoArranca) {
  const auto diario = datos_ / "diario";
  // Each script appends its own name to a shared log, so the log tells which programs ran and how
  // many times.
  auto guion = [&](const char* quien) {
    return std::string("#!/bin/sh\necho ") + quien + " >> '" + diario.string() + "'\n";
  };
  instalador_ = guion("bueno");
  publicar("0.2.0");
  auto d = invocar("actualizacion_descargar");
  ASSERT_TRUE(d.ok) << d.mensaje;
  const auto ruta = d.valor.get<std::string>();

  // Another process of the same user keeps putting another program (or a link to it) in
  // its place and the verified one back, by rename, as fast as it can.
  const auto malo = datos_ / "malo";
  ASSERT_EQ(escribir_instalador(malo, guion("malo")), "");
  std::atomic<bool> parar{false};
  std::thread atacante([&] {
    const auto tmp = ruta + ".atacante";
    // Goes round three replacements: a link to the other program, a copy of it, and the verified
    // content again. Each is prepared under a side name and renamed over the path, so the path
    // always holds one complete file. The verified one has to come back, or no launch could
    // succeed.
    for (unsigned i = 0; !parar; ++i) {
      std::error_code ec;
      fs::remove(tmp, ec);
      if (i % 3 == 0) {
        fs::create_symlink(malo, tmp, ec);
      } else {
        escribir_instalador(tmp, i % 3 == 1 ? guion("malo") : instalador_);
      }
      ::rename(tmp.c_str(), ruta.c_str());
    }
  });
  int lanzados = 0;
  auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Refusals are expected and not counted. The loop ends after 3 s, after 40 launches, or as soon
  // as the other program has left a line.
  while (std::chrono::steady_clock::now() < fin && lanzados < 40) {
    if (invocar("actualizacion_instalar", {{"ruta", ruta}}).ok) ++lanzados;
    if (fs::exists(diario) && prueba::leer_archivo(diario).find("malo") != std::string::npos)
      break;
  }
  // The thread has to be stopped and joined before anything can leave the test early, since
  // destroying a std::thread that is still joinable ends the process. That is why the loop above
  // holds no ASSERT.
  parar = true;
  atacante.join();

  // Every program started has written its line.
  ServidorHttp::esperar(
      [&] {
        if (!fs::exists(diario)) return lanzados == 0;
        auto t = prueba::leer_archivo(diario);
        return std::count(t.begin(), t.end(), '\n') >= lanzados;
      },
      std::chrono::seconds(10));
  std::string lineas = fs::exists(diario) ? prueba::leer_archivo(diario) : "";
  EXPECT_EQ(lineas.find("malo"), std::string::npos) << lineas;
  // Without at least one launch the checks on the log would pass without having tested anything.
  EXPECT_GT(lanzados, 0);
  // Each successful call must have run the verified program exactly once, so the log holds that
  // many lines and nothing else.
  EXPECT_EQ(lineas, [&] {
    std::string s;
    for (int i = 0; i < lanzados; ++i) s += "bueno\n";
    return s;
  }());
}

TEST_F(Actualizacion, ElInstaladorArrancaConPocoEntornoEnLaCarpetaDeDescargas) {
  const auto registro = datos_ / "entorno";
  // Records the working folder and then the environment, sorted by byte value to match the order
  // of the std::set used below. LC_ALL applies to sort alone and so does not show up in the
  // record.
  instalador_ = "#!/bin/sh\n{ pwd; env | LC_ALL=C sort; } > '" + registro.string() +
                ".tmp'\nmv '" + registro.string() + ".tmp' '" + registro.string() + "'\n";
  publicar("0.2.0");
  auto d = invocar("actualizacion_descargar");
  ASSERT_TRUE(d.ok) << d.mensaje;
  Resultado i;
  {
    // These are in place while the installer is started, so an inherited environment would show
    // the secret, the display and the altered PATH in the record.
    prueba::Entorno secreto("LUMO_SECRETO_DE_PRUEBA", "no debe pasar"),
        pantalla("DISPLAY", ":99"), ruta("PATH", (datos_.string() + ":/usr/bin:/bin").c_str());
    i = invocar("actualizacion_instalar", {{"ruta", d.valor}});
  }
  ASSERT_TRUE(i.ok) << i.mensaje;
  ASSERT_TRUE(ServidorHttp::esperar([&] { return fs::exists(registro); }));

  std::string esperado = carpeta().string() + "\n";
  std::set<std::string> variables = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                     "PWD=" + carpeta().string()};
  // Passed on only when set and not empty; PATH is expected with a fixed value, and PWD is the
  // download folder.
  for (const char* nombre : {"HOME", "LANG"})
    if (const char* v = getenv(nombre); v && *v) variables.insert(std::string(nombre) + "=" + v);
  for (const auto& v : variables) esperado += v + "\n";
  EXPECT_EQ(prueba::leer_archivo(registro), esperado);
}

}  // namespace
}  // namespace lumo::actualizaciones
