/*
 * Indexes small XMLTV guides into an SQLite file and reads them back, checking times, text,
 * counters and channel matching. Most tests run in one direction: fixture bytes go through indexar
 * into a temporary folder, then an Indice opened on that path answers queries. Others feed an
 * Indexador by hand to cancel it, kill it midway or swap its result into an open index. While
 * indexing runs, the work sits beside the target under the suffix ".nuevo", so a failed run must
 * leave the target as it was.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "guia/ayuda.h"
#include "guia/indice.h"
#include "soporte/comprimir.h"

namespace {

using namespace lumo::guia;
using namespace prueba_guia;

// 2025-06-01 00:00:00 UTC
constexpr std::int64_t kDia = 1748736000;
// Turns hours after midnight UTC into epoch seconds, so h(11.5) is kDia + 41400, which is 11:30.
constexpr std::int64_t h(double horas) {
  return kDia + static_cast<std::int64_t>(horas * 3600);
}

// Matches the channel first, then asks for the 24 hours from kDia. No match gives an empty list,
// which makes a size check or at(0) fail instead of dereferencing an empty optional.
std::vector<ProgramaGuia> del_dia(Indice &i, const PistaCanal &p) {
  auto fila = i.emparejar(p);
  if (!fila) return {};
  return i.programas(*fila, kDia, kDia + 86400, 100);
}

class GuiaBasica : public ::testing::TestWithParam<const char *> {};

// The indexer receives bytes and no file name, so the gzip copy of the guide has to be recognised
// from its content and give the same rows as the plain one.
TEST_P(GuiaBasica, IndexaCanalesYProgramasEnUtc) {
  CarpetaTemporal c;
  auto destino = c.ruta() / "guia.sqlite";
  auto r = indexar(destino, fixture(GetParam()));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.recuento.canales, 4);
  EXPECT_EQ(r.recuento.programas, 6);
  Indice i(destino);
  auto p = del_dia(i, {.tvg_id = "mundo1.es"});
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].inicio, h(10));
  EXPECT_EQ(p[0].fin, h(11));
  EXPECT_EQ(p[0].titulo, "Informativo & tiempo");
  EXPECT_EQ(p[0].subtitulo, "Edición de mañana");
  EXPECT_EQ(p[0].descripcion, "Noticias del día.");
  EXPECT_EQ(p[0].categoria, "Noticias");
  EXPECT_EQ(p[0].episodio, "T2 E5");
  EXPECT_EQ(p[0].clasificacion, "TP");
  // 06:30 five hours behind UTC, then 13:00 one hour ahead of it.
  EXPECT_EQ(p[1].titulo, "Economía al día");
  EXPECT_EQ(p[1].inicio, h(11.5));
  EXPECT_EQ(p[1].fin, h(11.75));
  EXPECT_EQ(p[2].titulo, "Última hora");
  EXPECT_EQ(p[2].inicio, h(12));
  EXPECT_EQ(p[2].episodio, "T3 E7");
  // Only what overlaps the window asked for.
  auto fila = i.emparejar({.tvg_id = "mundo1.es"});
  // The 10:00 to 11:00 programme is included because it is still running at 10:30, while the one
  // starting at 12:00 begins after the window ends at 11:45. Dereferencing fila is fine here since
  // the same hint already returned three programmes.
  auto ventana = i.programas(*fila, h(10.5), h(11.75), 100);
  ASSERT_EQ(ventana.size(), 2u);
  EXPECT_EQ(ventana[0].inicio, h(10));
  EXPECT_EQ(ventana[1].inicio, h(11.5));
  EXPECT_EQ(i.tamano(), std::make_pair(std::int64_t{4}, std::int64_t{6}));
}

INSTANTIATE_TEST_SUITE_P(PlanaYComprimida, GuiaBasica,
                         ::testing::Values("basica.xml", "basica.xml.gz"));

struct CasoEmparejar {
  const char *nombre;
  PistaCanal pista;
  std::optional<std::string> canal; // the guide's channel id found
};

// One index is built for the whole suite and the cases just read it, so a case that changed it
// would affect the others.
class Emparejar : public ::testing::TestWithParam<CasoEmparejar> {
protected:
  static void SetUpTestSuite() {
    carpeta_ = new CarpetaTemporal;
    auto r = indexar(carpeta_->ruta() / "g.sqlite", fixture("basica.xml"));
    ASSERT_FALSE(r.error);
  }
  // Runs after the last case of the suite, so the folder outlives each Indice opened on it.
  static void TearDownTestSuite() { delete carpeta_; }
  static CarpetaTemporal *carpeta_;
};
CarpetaTemporal *Emparejar::carpeta_ = nullptr;

// emparejar answers with a row of this index, not with the guide's id, so the test lists the
// channels to translate the row back. The fixture holds four channels, so one page of 100 covers
// them.
TEST_P(Emparejar, EncuentraElCanalDeLaGuia) {
  Indice i(carpeta_->ruta() / "g.sqlite");
  auto fila = i.emparejar(GetParam().pista);
  // Stays empty when nothing matched, which is what the cases expecting nullopt compare against.
  std::optional<std::string> id;
  if (fila) {
    bool mas;
    for (auto &c : i.canales("", 0, 100, mas))
      if (c.fila == *fila) id = c.id;
  }
  EXPECT_EQ(id, GetParam().canal);
}

// The table fixes the order of precedence. A channel chosen by the user beats tvg_id, and if that
// choice is not in the guide the result is no match rather than a fall back to tvg_id. An unknown
// tvg_id does fall through to the names, tried until one matches: "nada" fails, then "Mundo
// Deportes" finds Mundo2.ES. Part of a name, such as "Mundo", is not enough.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Emparejar,
    ::testing::Values(
        CasoEmparejar{"IdExacto", {.tvg_id = "Mundo2.ES"}, "Mundo2.ES"},
        CasoEmparejar{"IdSinMayusculas", {.tvg_id = "mundo2.es"}, "Mundo2.ES"},
        CasoEmparejar{"NombreSinCalidad", {.nombres = {"MUNDO NOTICIAS FHD"}}, "mundo1.es"},
        CasoEmparejar{"SegundoNombreDeLaGuia", {.nombres = {"Noticias 24 HD"}}, "mundo1.es"},
        CasoEmparejar{"MasUnoAparte", {.nombres = {"Canal Cine +1 HD"}}, "cine1.es"},
        CasoEmparejar{"SinMasUno", {.nombres = {"canal cine"}}, "cine.es"},
        CasoEmparejar{"IdDesconocidoLuegoNombre",
                      {.tvg_id = "otro", .nombres = {"nada", "Mundo Deportes"}},
                      "Mundo2.ES"},
        CasoEmparejar{
            "ElegidoPorElUsuarioManda", {.guia_id = "cine1.es", .tvg_id = "mundo1.es"}, "cine1.es"},
        CasoEmparejar{
            "ElegidoInexistente", {.guia_id = "no-esta", .tvg_id = "mundo1.es"}, std::nullopt},
        CasoEmparejar{"Nada", {.tvg_id = "x", .nombres = {"Mundo"}}, std::nullopt}),
    [](const auto &i) { return std::string(i.param.nombre); });

TEST(Indexador, BuscaCanalesParaElegirAMano) {
  CarpetaTemporal c;
  ASSERT_FALSE(indexar(c.ruta() / "g.sqlite", fixture("basica.xml")).error);
  Indice i(c.ruta() / "g.sqlite");
  // Starts as true so that the later EXPECT_FALSE proves the call wrote it.
  bool mas = true;
  auto r = i.canales("cine", 0, 10, mas);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].nombre, "Canal Cine");
  EXPECT_EQ(r[1].nombre, "Canal Cine +1");
  EXPECT_FALSE(mas);
  // Skipping one of the four channels and taking two leaves one over, so mas must be true.
  r = i.canales("", 1, 2, mas);
  EXPECT_EQ(r.size(), 2u);
  EXPECT_TRUE(mas);
  // A percent sign in the typed text must not act as a wildcard that widens the search.
  EXPECT_EQ(i.canales("100%", 0, 10, mas).size(), 0u);
}

// Bad entries are counted by reason and skipped; they do not make the whole guide fail.
TEST(Indexador, FechasMalasSolapesYCanalesDesconocidosSeCuentan) {
  CarpetaTemporal c;
  auto r = indexar(c.ruta() / "g.sqlite", fixture("fechas.xml"));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.recuento.fechas_no_validas, 3);
  EXPECT_EQ(r.recuento.solapados, 2);
  EXPECT_EQ(r.recuento.canales_desconocidos, 1);
  EXPECT_EQ(r.recuento.programas, 4);
  Indice i(c.ruta() / "g.sqlite");
  auto p = del_dia(i, {.tvg_id = "a"});
  std::vector<std::string> titulos;
  for (auto &x : p)
    titulos.push_back(x.titulo);
  // Comparing the whole list checks the order of the programmes as well as the absence of the
  // skipped ones.
  EXPECT_EQ(titulos, (std::vector<std::string>{"Llega tarde", "Bien", "Sin fin",
                                               "Tras el que no tiene fin"}));
  // Without a stop, a programme lasts until the next one.
  EXPECT_EQ(p[2].fin, h(12));
}

TEST(Indexador, Latin1SinDeclararSeLeeComoLatin1) {
  CarpetaTemporal c;
  auto r = indexar(c.ruta() / "g.sqlite", fixture("latin1.xml"), {}, 7);
  ASSERT_FALSE(r.error) << *r.error;
  // The four bytes agree with the accented letters checked below: ó and ñ in the channel name, ó
  // and á in the title, one byte each in Latin-1.
  EXPECT_EQ(r.recuento.bytes_latin1, 4);
  Indice i(c.ruta() / "g.sqlite");
  auto p = del_dia(i, {.nombres = {"Televisión Española HD"}});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].titulo, "Información y más");
}

TEST(Indexador, Windows1252Declarado) {
  CarpetaTemporal c;
  auto r = indexar(c.ruta() / "g.sqlite", fixture("cp1252.xml"));
  ASSERT_FALSE(r.error) << *r.error;
  // Zero because the declared encoding is used for decoding, so the Latin-1 fallback has nothing
  // to repair.
  EXPECT_EQ(r.recuento.bytes_latin1, 0);
  Indice i(c.ruta() / "g.sqlite");
  bool mas;
  // Curly quotes and the euro sign separate the two encodings: Windows-1252 has them between 0x80
  // and 0x9F, where Latin-1 has control codes.
  EXPECT_EQ(i.canales("", 0, 10, mas).at(0).nombre, "Cine \u201cclásico\u201d");
  EXPECT_EQ(del_dia(i, {.tvg_id = "c"}).at(0).titulo, "Café €");
}

// The bytes of a UTF-16 mark are not valid UTF-8, so a fallback that ran before looking at the
// mark would count them as Latin-1.
TEST(Indexador, Utf16ConSuMarcaNoSeTomaPorLatin1) {
  CarpetaTemporal c;
  auto r = indexar(c.ruta() / "g.sqlite", fixture("utf16.xml"), {}, 5);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.recuento.bytes_latin1, 0);
  Indice i(c.ruta() / "g.sqlite");
  EXPECT_EQ(del_dia(i, {.nombres = {"canal n"}}).at(0).titulo, "Música");
}

struct CasoRechazo {
  const char *nombre;
  // A function rather than a string, so fixtures are read and large inputs built when the case
  // runs, not while the table is being put together.
  std::function<std::string()> datos;
  Limites limites;
  const char *mensaje; // a piece of the Spanish message
};

class Rechazo : public ::testing::TestWithParam<CasoRechazo> {};

// A rejected guide must leave neither an installed index nor a half-written ".nuevo" beside it.
TEST_P(Rechazo, DaSuMensajeYNoDejaIndice) {
  CarpetaTemporal c;
  auto destino = c.ruta() / "g.sqlite";
  auto r = indexar(destino, GetParam().datos(), GetParam().limites, 64 * 1024);
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error->find(GetParam().mensaje), std::string::npos) << *r.error;
  EXPECT_FALSE(fs::exists(destino));
  EXPECT_FALSE(fs::exists(destino.string() + ".nuevo"));
}

// Cuts by bytes. The start stays intact, so the input looks right until it stops and must be
// reported as cut short, not as the wrong format.
std::string mitad(std::string s) {
  return s.substr(0, s.size() / 2);
}

// A guide whose one channel id is `n` bytes long: a tag expat would have to hold whole.
std::string marca_enorme(std::size_t n) {
  return "<tv><channel id=\"" + std::string(n, 'a') + "\"/></tv>";
}

// The case using this needs basica.xml to stay longer than 1000 bytes.
const Limites kPequenos{.max_descomprimido = 1000};

// Each case must fail for its own reason, which is why the message is checked. MarcaDesmesurada
// sends a 3 MiB id against a 1 MiB limit. TiempoAgotado sets a limit of minus one second, already
// spent at the start, so it needs no waiting.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Rechazo,
    ::testing::Values(
        CasoRechazo{
            "CortadaAMitad", [] { return mitad(fixture("basica.xml")); }, {}, "termina a mitad"},
        CasoRechazo{"GzipCortadoAMitad",
                    [] { return mitad(fixture("basica.xml.gz")); },
                    {},
                    "termina a mitad"},
        CasoRechazo{"BombaDeEntidades",
                    [] { return fixture("bomba_entidades.xml"); },
                    {},
                    "bomba de entidades"},
        CasoRechazo{
            "EntidadExterna", [] { return fixture("entidad_externa.xml"); }, {}, "entidad externa"},
        CasoRechazo{"NoEsXmltv",
                    [] { return std::string("<html><body>Acceso</body></html>"); },
                    {},
                    "no es una guía XMLTV"},
        CasoRechazo{
            "NoEsXml", [] { return std::string("Esto no es XML."); }, {}, "no es XML válido"},
        CasoRechazo{"SinProgramas",
                    [] { return std::string("<tv><channel id=\"a\"/></tv>"); },
                    {},
                    "ningún programa"},
        CasoRechazo{"GzipNoValido",
                    [] { return std::string("\x1f\x8b\x08\x00basura", 10); },
                    {},
                    "gzip no válido"},
        CasoRechazo{"BombaGzip",
                    [] { return prueba::bomba_gzip(8, ' '); },
                    {.umbral_proporcion = 1 << 20},
                    "bomba gzip"},
        CasoRechazo{"DemasiadoGrande", [] { return fixture("basica.xml"); }, kPequenos,
                    "tamaño máximo"},
        CasoRechazo{"MarcaDesmesurada",
                    [] { return marca_enorme(3 << 20); },
                    {.max_marca = 1 << 20},
                    "desmesurado"},
        CasoRechazo{"TiempoAgotado",
                    [] { return fixture("basica.xml"); },
                    {.max_tiempo = std::chrono::seconds(-1)},
                    "tiempo máximo"}),
    [](const auto &i) { return std::string(i.param.nombre); });

TEST(Indexador, CanceladoSeDetiene) {
  CarpetaTemporal c;
  Indexador ix(c.ruta() / "g.sqlite");
  // alimentar returns an error or nothing, so a false value means the first 300 bytes were
  // accepted.
  ASSERT_FALSE(ix.alimentar(fixture("basica.xml").substr(0, 300)));
  ix.cancelar();
  // Once cancelled, both feeding and finishing report kCancelado, and the working file is gone.
  EXPECT_EQ(ix.alimentar("<channel id=\"x\"/>"), std::string(Indexador::kCancelado));
  EXPECT_EQ(ix.terminar(), std::string(Indexador::kCancelado));
  EXPECT_FALSE(fs::exists(ix.ruta_nueva()));
}

// `canales` channels of `programas` one-minute programmes without a stop each.
std::string guia_larga(int canales, int programas) {
  std::string s = "<tv>";
  for (int c = 0; c < canales; ++c)
    s += "<channel id=\"c" + std::to_string(c) + "\"><display-name>C</display-name></channel>";
  // Builds the date as a decimal number: p = 61 adds 1 * 10000 + 1 * 100, giving 20250601010100,
  // or 01:01. Keep programas at 1440 or below, because p = 1440 would write hour 24.
  for (int c = 0; c < canales; ++c)
    for (int p = 0; p < programas; ++p)
      s += "<programme start=\"" +
           std::to_string(20250601000000LL + p / 60 * 10000 + p % 60 * 100) +
           " +0000\" channel=\"c" + std::to_string(c) +
           "\"><title>Programa</title><desc>Descripción del programa</desc></programme>";
  return s + "</tv>";
}

TEST(Indexador, MatadoAMitadDejaElIndiceAnteriorUsable) {
  CarpetaTemporal c;
  auto destino = c.ruta() / "g.sqlite";
  ASSERT_FALSE(indexar(destino, fixture("basica.xml")).error);
  auto larga = guia_larga(200, 1000);
  // The child writes one byte here at the half-way point, so the parent kills it during the work
  // and not at a guessed time.
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    // The child indexes a new version into the same place, says when it is half-way, and
    // goes on slowly until it is killed.
    Indexador ix(destino);
    // The child leaves through _exit, which skips the destructors and exit handlers copied from
    // the parent. Its codes 2, 3 and 4 mean it ended by itself, which the parent treats as a
    // failure.
    for (std::size_t i = 0; i < larga.size(); i += 4096) {
      if (ix.alimentar(std::string_view(larga).substr(i, 4096))) _exit(2);
      // Half the size rounded down to a multiple of 4096, so that i lands on it exactly. For
      // 100000 bytes that is 12 * 4096 = 49152.
      if (i == larga.size() / 2 / 4096 * 4096) {
        char b = 1;
        if (write(tubo[1], &b, 1) != 1) _exit(3);
      }
      // The second half is over 3000 pieces, so these pauses keep the child busy for at least
      // three seconds, time enough for the signal to arrive.
      if (i > larga.size() / 2) usleep(1000);
    }
    _exit(4);
  }
  // With the parent's write end closed, a child that dies early makes read return 0 instead of
  // blocking for ever.
  close(tubo[1]);
  char b = 0;
  ASSERT_EQ(read(tubo[0], &b, 1), 1);
  close(tubo[0]);
  ASSERT_TRUE(fs::exists(destino.string() + ".nuevo"));
  // SIGKILL cannot be caught, so the child gets no chance to tidy up its working file.
  kill(hijo, SIGKILL);
  int estado = 0;
  // Waiting also ensures the child's files are closed before the index is opened.
  waitpid(hijo, &estado, 0);
  ASSERT_TRUE(WIFSIGNALED(estado));

  Indice i(destino);
  EXPECT_EQ(del_dia(i, {.tvg_id = "mundo1.es"}).size(), 3u);
  // The next indexing starts over and replaces the old index.
  auto r = indexar(c.ruta() / "otra.sqlite", larga, {}, 1 << 16);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.recuento.programas, 200 * 1000);
  // Starts with the killed child's ".nuevo" still on disk, which must not get in the way.
  Indexador de_nuevo(destino);
  EXPECT_FALSE(de_nuevo.alimentar(fixture("basica.xml")));
  EXPECT_FALSE(de_nuevo.terminar());
  // The finished file is swapped in while i is open, and the same object must go on answering. An
  // empty string means success.
  EXPECT_EQ(i.instalar(de_nuevo.ruta_nueva()), "");
  EXPECT_EQ(del_dia(i, {.tvg_id = "mundo1.es"}).size(), 3u);
  EXPECT_FALSE(fs::exists(destino.string() + ".nuevo"));
}

struct CasoDano {
  const char *nombre;
  std::function<void(const fs::path &)> danar;
};

class IndiceDanado : public ::testing::TestWithParam<CasoDano> {};

// Damage must look like having no index: the query finds nothing, and the file is moved to
// ".danado" so that the path is free for a new one.
TEST_P(IndiceDanado, SeApartaSinFallar) {
  CarpetaTemporal c;
  auto destino = c.ruta() / "g.sqlite";
  ASSERT_FALSE(indexar(destino, fixture("basica.xml")).error);
  GetParam().danar(destino);
  Indice i(destino);
  EXPECT_FALSE(i.emparejar({.tvg_id = "mundo1.es"}));
  EXPECT_TRUE(i.apartado());
  // Reading the notice clears it, so it is reported once.
  EXPECT_FALSE(i.apartado());
  EXPECT_FALSE(fs::exists(destino));
  EXPECT_TRUE(fs::exists(destino.string() + ".danado"));
  EXPECT_FALSE(i.disponible());
}

// Three kinds of damage: junk of the original length, a file cut to the 100 bytes of the SQLite
// header, and a healthy database whose format number is not the expected one.
INSTANTIATE_TEST_SUITE_P(
    Tabla, IndiceDanado,
    ::testing::Values(CasoDano{"Basura",
                               [](const fs::path &p) {
                                 // The size has to be read before the stream below truncates the
                                 // file.
                                 auto tam = fs::file_size(p);
                                 std::ofstream(p, std::ios::binary | std::ios::trunc)
                                     << std::string(tam, 'x');
                               }},
                      CasoDano{"Truncado", [](const fs::path &p) { fs::resize_file(p, 100); }},
                      CasoDano{"OtroFormato",
                               [](const fs::path &p) {
                                 fs::remove(p);
                                 sqlite3 *db = nullptr;
                                 sqlite3_open(p.c_str(), &db);
                                 sqlite3_exec(db,
                                              "CREATE TABLE meta(clave TEXT PRIMARY KEY, valor);"
                                              "INSERT INTO meta VALUES('formato', 999)",
                                              nullptr, nullptr, nullptr);
                                 sqlite3_close(db);
                               }}),
    [](const auto &i) { return std::string(i.param.nombre); });

} // namespace
