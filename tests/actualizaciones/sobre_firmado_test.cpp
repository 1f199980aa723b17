/*
 * Checks the verifier of signed envelopes, mainly which message it gives for each kind of damage.
 * Envelopes are signed with the test key, or assembled by hand from valid and broken parts, and
 * then checked against a key table in which the test key has number 1. Two parameterised suites
 * hold the failures: one damages the envelope under a good table, the other damages the table
 * under a good envelope. The remaining tests cover valid envelopes, repeated key numbers, parsing
 * of the table and repair of broken UTF-8.
 */
#include "actualizaciones/sobre_firmado.h"

#include <gtest/gtest.h>

#include "actualizaciones/texto.h"
#include "firma_prueba.h"

namespace lumo::actualizaciones {
namespace {

using prueba::base64;
using prueba::base64url;

// The static is built on first use, so the seed file is read once and later callers share the same
// pair.
const prueba::ParDeClaves& clave() {
  static const auto par = prueba::clave_de_prueba();
  return par;
}

// The number 1 has to match the "k":1 in kContenido, because that member selects the entry.
TablaClaves tabla_de_prueba() { return {{1, clave().publica_base64()}}; }

const std::string kContenido = R"({"k":1,"version":"0.2.0"})";

std::string firma_valida() {
  auto sobre = clave().firmar(kContenido);
  // The base64url alphabet has no dot, so the last dot is the one before the signature.
  return sobre.substr(sobre.rfind('.') + 1);
}

// "v1.<payload>.<signature>" with the parts as given (signature valid for kContenido).
std::string sobre(std::string_view contenido_b64, std::string_view firma_b64) {
  return "v1." + std::string(contenido_b64) + "." + std::string(firma_b64);
}

TEST(SobreFirmado, LaClaveDePruebaEsLaQueConfiaElBuildDePruebas) {
  EXPECT_EQ(tabla_claves_incorporada().size(), 1u);
  // Stops the test here if the table is empty, before the lines below index its first entry.
  ASSERT_FALSE(tabla_claves_incorporada().empty());
  EXPECT_EQ(tabla_claves_incorporada()[0].numero, 1);
  EXPECT_EQ(tabla_claves_incorporada()[0].clave, clave().publica_base64());
}

TEST(SobreFirmado, UnSobreValidoDevuelveElContenidoTalCual) {
  // Blanks around the envelope are tolerated, but the content must come back byte for byte.
  for (std::string extra : {"", "\n", "\r\n", "  \t"}) {
    auto r = verificar_sobre(extra + clave().firmar(kContenido) + extra,
                             tabla_claves_incorporada());
    ASSERT_TRUE(r.contenido) << r.mensaje;
    EXPECT_EQ(*r.contenido, kContenido);
  }
}

// nombre becomes part of the test's name, so it has to be unique in its table and use only
// letters, digits and underscores.
struct CasoFallo {
  const char* nombre;
  std::string texto;
  std::string mensaje;
};

// gtest prints the parameter with this operator, which shows the short name in place of a texto
// that may hold invalid UTF-8.
std::ostream& operator<<(std::ostream& os, const CasoFallo& c) { return os << c.nombre; }

class FallosDelSobre : public ::testing::TestWithParam<CasoFallo> {};

TEST_P(FallosDelSobre, DaElMensajeDelPrimerPasoQueFalla) {
  auto r = verificar_sobre(GetParam().texto, tabla_de_prueba());
  EXPECT_FALSE(r.contenido);
  EXPECT_EQ(r.mensaje, GetParam().mensaje);
}

// These are compared in full with what verificar_sobre returns, so a change of wording there has
// to be repeated here.
const std::string kForma = "El sobre firmado no tiene la forma esperada.";
const std::string kContenidoNoB64 = "El contenido no es base64url.";
const std::string kFirmaNoB64 = "La firma no es base64url.";
const std::string kTamFirma = "La firma no tiene el tamaño de una firma Ed25519.";
const std::string kIlegible = "El contenido no es legible.";

std::vector<CasoFallo> casos_de_fallo() {
  const auto c = base64url(kContenido);
  // Valid for c alone. Pairing f with other content is harmless in cases that must fail before the
  // signature is checked.
  const auto f = firma_valida();
  // Signs the given content properly, so that only the content can be the reason for the failure.
  auto firmado = [](const std::string& contenido) { return clave().firmar(contenido); };
  // Part 2 of a valid envelope with one character changed, still base64url and JSON.
  auto alterado = base64url(R"({"k":1,"version":"0.3.0"})");
  // The cases follow the order of the checks: shape, version, content encoding, signature
  // encoding, signature size, readable content, known key and finally the signature. Cases with
  // two faults fix that order: a broken content is reported before a broken signature, and a short
  // signature before unreadable content. "e30" encodes "{}", while "e31" sets one of the two spare
  // bits of its last character and is refused. The key number must be a JSON integer from 0 to
  // 255, so 1.0 and 256 are unreadable, but 0 and 2 are merely unknown.
  return {
      {"vacio", "", kForma},
      {"dos_partes", "v1." + c, kForma},
      {"cuatro_partes", sobre(c, f) + ".x", kForma},
      {"punto_final", sobre(c, f) + ".", kForma},
      {"version_v2", "v2." + c + "." + f, "Versión de sobre desconocida: v2."},
      {"version_mayuscula", "V1." + c + "." + f, "Versión de sobre desconocida: V1."},
      {"version_vacia", "." + c + "." + f, "Versión de sobre desconocida: ."},
      {"version_no_utf8", "v\xff." + c + "." + f, "Versión de sobre desconocida: v\uFFFD."},
      {"contenido_con_relleno", sobre(base64url("{}") + "=", f), kContenidoNoB64},
      {"contenido_alfabeto_estandar", sobre("e30+", f), kContenidoNoB64},
      {"contenido_con_blanco", sobre("e3 0", f), kContenidoNoB64},
      {"contenido_bits_sobrantes", sobre("e31", f), kContenidoNoB64},
      {"contenido_y_firma_rotos", sobre("e30=", "%%"), kContenidoNoB64},
      {"firma_con_relleno", sobre(c, f + "=="), kFirmaNoB64},
      {"firma_alfabeto_estandar", sobre(c, "ab/c"), kFirmaNoB64},
      {"firma_corta_y_contenido_ilegible", sobre(base64url("no json"), base64url("abc")),
       kTamFirma},
      {"firma_vacia", sobre(c, ""), kTamFirma},
      {"firma_de_65_bytes", sobre(c, base64url(std::string(65, 'x'))), kTamFirma},
      {"contenido_no_json", firmado("no json"), kIlegible},
      {"contenido_lista", firmado("[1]"), kIlegible},
      {"sin_k", firmado(R"({"version":"0.2.0"})"), kIlegible},
      {"k_256", firmado(R"({"k":256})"), kIlegible},
      {"k_negativo", firmado(R"({"k":-1})"), kIlegible},
      {"k_fraccionario", firmado(R"({"k":1.0})"), kIlegible},
      {"k_desbordado", firmado(R"({"k":1e400})"), kIlegible},
      {"k_cadena", firmado(R"({"k":"1"})"), kIlegible},
      {"k_2", firmado(R"({"k":2})"), "Firmado con una clave desconocida (2)."},
      {"k_0", firmado(R"({"k":0})"), "Firmado con una clave desconocida (0)."},
      {"contenido_alterado", sobre(alterado, f), "La firma no es válida."},
      {"firma_de_otra_clave", prueba::clave_al_azar().firmar(kContenido),
       "La firma no es válida."},
  };
}

// The generator names each test after its case instead of its index, so a failure shows which row
// broke.
INSTANTIATE_TEST_SUITE_P(Tabla, FallosDelSobre, ::testing::ValuesIn(casos_de_fallo()),
                         [](const auto& info) { return std::string(info.param.nombre); });

struct CasoClave {
  const char* nombre;
  std::string clave;
  std::string mensaje;
};

std::ostream& operator<<(std::ostream& os, const CasoClave& c) { return os << c.nombre; }

class ClavesMalEscritas : public ::testing::TestWithParam<CasoClave> {};

TEST_P(ClavesMalEscritas, SeNotanAlVerificar) {
  // The envelope is valid here; the only fault is the key text stored under number 1.
  auto r = verificar_sobre(clave().firmar(kContenido), {{1, GetParam().clave}});
  EXPECT_FALSE(r.contenido);
  EXPECT_EQ(r.mensaje, GetParam().mensaje);
}

// Builds 32 bytes: primeros at the front, ultimo at the end and resto between them. bytes({0xED},
// 0xFF, 0x7F) gives ED, thirty FF and 7F, which is 2^255 - 19 in little-endian order. The last
// byte is written after the others, so it wins if primeros reaches it.
std::string bytes(std::initializer_list<unsigned char> primeros, unsigned char resto,
                  unsigned char ultimo) {
  std::string b(32, static_cast<char>(resto));
  size_t i = 0;
  for (auto x : primeros) b[i++] = static_cast<char>(x);
  b[31] = static_cast<char>(ultimo);
  return b;
}

std::vector<CasoClave> casos_de_clave() {
  // A 32-byte key takes 44 characters in standard base64, the last one "=", so the first 43 are
  // the key without its padding.
  const auto buena = clave().publica_base64();
  // Encoding, size and validity of the point fail with different messages. An empty text is valid
  // base64 for zero bytes, so it counts as a wrong size and not as a badly written key.
  return {
      {"sin_relleno", buena.substr(0, 43), "Clave pública mal escrita en el programa."},
      {"url_segura", "-_" + buena.substr(2), "Clave pública mal escrita en el programa."},
      {"con_blanco", " " + buena, "Clave pública mal escrita en el programa."},
      {"vacia", "", "Clave pública con un tamaño que no es el de Ed25519."},
      {"de_31_bytes", base64(std::string(31, '\1')),
       "Clave pública con un tamaño que no es el de Ed25519."},
      // y = p, the non-canonical spelling of 0.
      {"no_canonica", base64(bytes({0xED}, 0xFF, 0x7F)), "Clave pública no válida."},
      // The neutral element, a point of small order.
      {"orden_pequeno", base64(bytes({0x01}, 0x00, 0x00)), "Clave pública no válida."},
  };
}

INSTANTIATE_TEST_SUITE_P(Tabla, ClavesMalEscritas, ::testing::ValuesIn(casos_de_clave()),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(SobreFirmado, UsaLaPrimeraEntradaConElNumero) {
  auto otra = prueba::clave_al_azar().publica_base64();
  // The entry numbered 2 is skipped and the first one numbered 1 decides; the wrong key after it
  // does no harm.
  EXPECT_TRUE(verificar_sobre(clave().firmar(kContenido),
                              {{2, otra}, {1, clave().publica_base64()}, {1, otra}})
                  .contenido);
  // With the order reversed, the wrong key comes first and verification fails without trying the
  // good one behind it.
  EXPECT_EQ(verificar_sobre(clave().firmar(kContenido), {{1, otra}, {1, clave().publica_base64()}})
                .mensaje,
            "La firma no es válida.");
}

TEST(TablaClaves, LeeEntradasNumeroIgualClave) {
  // Entries are split at ";" and then at their first "=", so "1=AAAA=" keeps its padding. Blanks
  // around the number and the key are dropped. Empty entries, those without "=" and those whose
  // number isn't within 0 to 255 are left out without an error. The key text isn't checked at this
  // point, which is why "0=" stays with an empty key.
  auto t = leer_tabla_claves(" 1=AAAA= ; 7 = BBBB;;sin-igual;256=CCCC;x=DDDD;-1=EEEE;0=");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].numero, 1);
  EXPECT_EQ(t[0].clave, "AAAA=");
  EXPECT_EQ(t[1].numero, 7);
  EXPECT_EQ(t[1].clave, "BBBB");
  EXPECT_EQ(t[2].numero, 0);
  EXPECT_EQ(t[2].clave, "");
  EXPECT_TRUE(leer_tabla_claves("").empty());
}

TEST(Utf8ConReemplazo, SustituyeCadaSecuenciaRota) {
  // A sequence that starts well but is cut short becomes a single U+FFFD, as with E2 82. Where the
  // second byte can't follow the first, each byte is replaced separately, so ED A0 80 gives three.
  // The literals "a\xff" "b" are split to keep the b out of the hex escape.
  struct Caso {
    std::string entrada, salida;
  } casos[] = {
      {"año €", "año €"},
      {"a\xff" "b", "a\uFFFD" "b"},
      {"\xe2\x82", "\uFFFD"},                   // truncated three-byte sequence
      {"\xc0\x80", "\uFFFD\uFFFD"},             // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},   // surrogate
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xf0\x9f\x98\x80", "\U0001F600"},
  };
  for (const auto& c : casos) EXPECT_EQ(utf8_con_reemplazo(c.entrada), c.salida) << c.entrada;
}

}  // namespace
}  // namespace lumo::actualizaciones
