/*
 * Exercises argument checking and message dispatch with commands that the tests define themselves.
 * The first tests call comprobar_argumentos directly and read the text it returns, where an empty
 * string means the arguments match. The others build a Despachador over a command table, an
 * io_context run by a second thread, and a callback that queues work under a mutex. A
 * Hilo::Principal command has answered by the time despachar returns, while a Hilo::Trabajo answer
 * waits in the queue until the test thread calls drenar.
 */
#include "lib/despachador.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>

#include <chrono>
#include <future>
#include <thread>

namespace lumo {
namespace {

using T = TipoArgumento;

Comando comando_de_prueba() {
  return {"peticion_post_json",
          {{"url", T::Cadena}, {"headers", T::ObjetoDeCadenas}, {"cuerpo", T::Cadena}},
          Hilo::Principal,
          [](const Json&, Respondedor r) { r.exito(nullptr); }};
}

// Each refused row breaks exactly one argument, so there is one right key to find in the text. An
// unknown key such as "extra" is accepted, and null does not pass for a required string.
TEST(ComprobarArgumentos, CadaDesajusteNombraElComandoYLaClave) {
  struct Caso {
    const char* args;
    const char* clave;  // nullptr: the arguments match
  } casos[] = {
      {R"({"url":"http://x","headers":{},"cuerpo":""})", nullptr},
      {R"({"url":"http://x","headers":{"A":"b"},"cuerpo":"{}","extra":1})", nullptr},
      {R"({"headers":{},"cuerpo":""})", "url"},
      {R"({"url":5,"headers":{},"cuerpo":""})", "url"},
      {R"({"url":"x","headers":{"Content-Type":1},"cuerpo":""})", "headers"},
      {R"({"url":"x","headers":[],"cuerpo":""})", "headers"},
      {R"({"url":"x","headers":{},"cuerpo":null})", "cuerpo"},
  };
  Comando c = comando_de_prueba();
  for (const auto& caso : casos) {
    std::string e = comprobar_argumentos(c, Json::parse(caso.args));
    if (!caso.clave) {
      EXPECT_EQ(e, "") << caso.args;
      continue;
    }
    // The quotation marks are part of what is searched for, so the name must appear quoted whole
    // and not as a piece of another word.
    EXPECT_NE(e.find("«peticion_post_json»"), std::string::npos) << e;
    EXPECT_NE(e.find(std::string("«") + caso.clave + "»"), std::string::npos) << e;
  }
  EXPECT_NE(comprobar_argumentos(c, Json::array()), "");
}

// The trailing true makes "options" optional: it may be missing or null, but a value of another
// type is still refused. 3.5 is a number and still no integer.
TEST(ComprobarArgumentos, EnterosYOpcionales) {
  Comando c{"x", {{"id", T::Entero}, {"options", T::Objeto, true}}, Hilo::Principal, {}};
  EXPECT_EQ(comprobar_argumentos(c, Json::parse(R"({"id":3})")), "");
  EXPECT_EQ(comprobar_argumentos(c, Json::parse(R"({"id":3,"options":null})")), "");
  EXPECT_NE(comprobar_argumentos(c, Json::parse(R"({"id":3.5})")), "");
  EXPECT_NE(comprobar_argumentos(c, Json::parse(R"({"id":3,"options":"a"})")), "");
}

// An integer argument is read as a signed 64-bit value: whatever does not fit is refused
// before the command runs, instead of wrapping round (2^64-1 became -1).
class EnteroDe64Bits : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(EnteroDe64Bits, LoQueNoCabeSeRechaza) {
  Comando c{"alldebrid_estado_magnet", {{"id", T::Entero}}, Hilo::Principal, {}};
  auto [numero, admitido] = GetParam();
  // The number is pasted in as text because no standard C++ integer type is sure to hold the
  // widest rows, such as 2^64.
  std::string e = comprobar_argumentos(c, Json::parse(std::string(R"({"id":)") + numero + "}"));
  if (admitido) {
    EXPECT_EQ(e, "") << numero;
  } else {
    EXPECT_NE(e.find("«alldebrid_estado_magnet»"), std::string::npos) << numero << ": " << e;
    EXPECT_NE(e.find("«id»"), std::string::npos) << e;
  }
}

// The rows stand on both sides of each bound: 2^63-1 passes and 2^63 fails, -2^63 passes and one
// less fails. 1e3 equals 1000, but its exponent makes the parser read a floating-point number, so
// it is refused.
INSTANTIATE_TEST_SUITE_P(Casos, EnteroDe64Bits,
                         ::testing::Values(std::pair{"0", true}, std::pair{"-1", true},
                                           std::pair{"9223372036854775807", true},
                                           std::pair{"-9223372036854775808", true},
                                           std::pair{"9223372036854775808", false},
                                           std::pair{"18446744073709551615", false},
                                           std::pair{"-9223372036854775809", false},
                                           std::pair{"18446744073709551616", false},
                                           std::pair{"1e3", false}));

class DespachadorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // guarda_ already exists here, so run() has outstanding work and does not return before the
    // first command is posted.
    hilo_ = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    // The guard goes first: while it is held run() never returns, and the join would wait forever.
    // The join ends the worker before the queue and mutex it uses are destroyed.
    guarda_.reset();
    hilo_.join();
  }
  // Replies from workers are queued here and run by the test, like the window's loop.
  void drenar() {
    // The queue is swapped out under the lock and run without it: a reply that queued more work
    // would lock m_ again on this same thread. Such work waits for the next call.
    std::vector<std::function<void()>> pendientes;
    {
      std::lock_guard l(m_);
      pendientes.swap(cola_);
    }
    for (auto& f : pendientes) f();
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guarda_{
      io_.get_executor()};
  std::thread hilo_;
  std::mutex m_;
  std::vector<std::function<void()>> cola_;
  TablaComandos tabla_;
  // Captures the fixture, which outlives the Despachador because that is a local of the test body.
  Despachador::AlPrincipal al_principal_ = [this](std::function<void()> f) {
    std::lock_guard l(m_);
    cola_.push_back(std::move(f));
  };
};

// One good message, then a name in the wrong case, missing arguments and text that is not JSON.
// drenar is never called, so the four answers must arrive during despachar itself.
TEST_F(DespachadorTest, RespuestasSincronasYRechazos) {
  tabla_.registrar(comando_de_prueba());
  Despachador d(tabla_, io_, al_principal_);
  std::vector<std::string> respuestas;
  auto anotar = [&](std::string r) { respuestas.push_back(std::move(r)); };
  d.despachar(R"({"cmd":"peticion_post_json","args":{"url":"u","headers":{},"cuerpo":""}})", anotar);
  d.despachar(R"({"cmd":"Peticion_Post_Json","args":{}})", anotar);
  d.despachar(R"({"cmd":"peticion_post_json","args":{"url":"u"}})", anotar);
  d.despachar("no es json", anotar);
  ASSERT_EQ(respuestas.size(), 4u);
  EXPECT_EQ(respuestas[0], R"({"ok":true,"valor":null})");
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(Json::parse(respuestas[i])["ok"], false) << respuestas[i];
}

// Three ways for a worker command to end: answering twice, dropping its Respondedor unused, and
// throwing. Each must give exactly one answer.
TEST_F(DespachadorTest, AsincronoSeRespondeUnaVezEnElHiloPrincipal) {
  std::promise<std::thread::id> hilo_comando;
  tabla_.registrar({"lento", {}, Hilo::Trabajo, [&](const Json&, Respondedor r) {
                      hilo_comando.set_value(std::this_thread::get_id());
                      r.error("Mensaje «exacto» del comando.");
                      r.exito("ignorado: ya se respondió");
                    }});
  tabla_.registrar({"olvidadizo", {}, Hilo::Trabajo, [](const Json&, Respondedor) {}});
  tabla_.registrar({"explota", {}, Hilo::Trabajo,
                    [](const Json&, Respondedor) { throw std::runtime_error("fallo"); }});
  Despachador d(tabla_, io_, al_principal_);
  std::vector<std::pair<std::string, std::thread::id>> respuestas;
  auto anotar = [&](std::string r) { respuestas.emplace_back(std::move(r), std::this_thread::get_id()); };
  d.despachar(R"({"cmd":"lento"})", anotar);
  d.despachar(R"({"cmd":"olvidadizo"})", anotar);
  d.despachar(R"({"cmd":"explota"})", anotar);
  EXPECT_NE(hilo_comando.get_future().get(), std::this_thread::get_id());
  // Polls for up to 200 × 10 ms, about 2 seconds, so a lost answer fails the test instead of
  // hanging it. respuestas needs no lock because anotar runs inside drenar, on this thread.
  for (int i = 0; i < 200 && respuestas.size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    drenar();
  }
  ASSERT_EQ(respuestas.size(), 3u);
  for (const auto& [_, hilo] : respuestas) EXPECT_EQ(hilo, std::this_thread::get_id());
  std::vector<std::string> errores;
  for (const auto& [texto, _] : respuestas) errores.push_back(Json::parse(texto)["error"]);
  // Sorting frees the checks from the order in which the commands finish: "El" comes before
  // "Error", and "Mensaje" last.
  std::sort(errores.begin(), errores.end());
  EXPECT_EQ(errores[0], "El comando «olvidadizo» terminó sin respuesta.");
  EXPECT_EQ(errores[1], "Error interno en «explota»: fallo");
  EXPECT_EQ(errores[2], "Mensaje «exacto» del comando.");
}

// anidado(2, "[", "]") gives "[[1]]". niveles counts repeats of the opener, so one that opens two
// brackets nests twice as deep.
std::string anidado(int niveles, const char* abre, const char* cierra, const char* centro = "1") {
  std::string t;
  for (int i = 0; i < niveles; ++i) t += abre;
  t += centro;
  for (int i = 0; i < niveles; ++i) t += cierra;
  return t;
}

// Nesting is refused while the message is parsed, before anything copies or writes the tree
// out (each recurses once per level: 100 000 levels overflowed the window's stack). The
// message itself and "args" are two levels, so a value may nest kProfundidadMaximaJson - 2.
struct CasoAnidado {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* nombre;
  std::string mensaje;
  bool admitido;
};

class MensajeAnidado : public DespachadorTest, public ::testing::WithParamInterface<CasoAnidado> {};

TEST_P(MensajeAnidado, MasAllaDelLimiteSeRechazaSinCaerse) {
  // Answers with the value it got, so that an accepted one is also copied and written out.
  tabla_.registrar({"plugin:store|set", {{"value", T::Cualquiera}}, Hilo::Principal,
                    [](const Json& a, Respondedor r) { r.exito(a["value"]); }});
  Despachador d(tabla_, io_, al_principal_);
  std::string respuesta;
  d.despachar(GetParam().mensaje, [&](std::string r) { respuesta = std::move(r); });
  Json r = Json::parse(respuesta);
  if (GetParam().admitido) {
    // Cut short because an accepted answer can carry a string of 100 000 characters.
    EXPECT_EQ(r["ok"], true) << respuesta.substr(0, 200);
  } else {
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["error"], "Mensaje del puente no válido: anida más de 100 niveles.");
  }
}

// With the 100 levels named in the refusal, this is 98: 98 lists pass and 99 do not. The mixed row
// repeats a two-level opener 49 times and also reaches 98.
const int kValor = kProfundidadMaximaJson - 2;
std::string con_valor(const std::string& valor) {
  return R"({"cmd":"plugin:store|set","args":{"value":)" + valor + "}}";
}

// Depth is reported even when the brackets are never closed, "args" is not an object or the
// nesting sits outside it. Brackets inside a string do not count.
INSTANTIATE_TEST_SUITE_P(
    Casos, MensajeAnidado,
    ::testing::Values(
        CasoAnidado{"CienMilListas", con_valor(anidado(100'000, "[", "]")), false},
        CasoAnidado{"CienMilObjetos", con_valor(anidado(100'000, R"({"a":)", "}")), false},
        CasoAnidado{"SinCerrar", con_valor(std::string(100'000, '[')), false},
        CasoAnidado{"ArgsQueNoEsObjeto", R"({"cmd":"x","args":)" + anidado(100'000, "[", "]") + "}",
                    false},
        CasoAnidado{"FueraDeArgs", R"({"cmd":"x","otro":)" + anidado(100'000, "[", "]") + "}",
                    false},
        CasoAnidado{"UnNivelDeMas", con_valor(anidado(kValor + 1, "[", "]")), false},
        CasoAnidado{"JustoEnElLimite", con_valor(anidado(kValor, "[", "]")), true},
        CasoAnidado{"MezcladoEnElLimite", con_valor(anidado(kValor / 2, R"([{"a":)", "}]")), true},
        CasoAnidado{"CorchetesDentroDeUnaCadena",
                    con_valor("\"" + std::string(100'000, '[') + "\""), true}),
    [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace
}  // namespace lumo
