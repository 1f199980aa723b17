/*
 * Pins down how the update manifest is read: version texts, the JSON document, the choice of
 * download and the comparison of hashes. Most tests are tables that put accepted input beside near
 * misses. The version rules matter beyond comparison, since the manifest and the installer name
 * both reject a version that breaks them. The download tests expect the "linux" entry to be the
 * one for this system.
 */
#include "actualizaciones/manifiesto.h"

#include <gtest/gtest.h>

#include "lib/metadatos.h"

namespace lumo::actualizaciones {
namespace {

// Only plain dotted numbers: the text becomes part of a file name.
TEST(Version, SoloNumerosConPuntos) {
  // One to four parts are accepted and missing ones become 0, so "1" equals 1.0.0.0. A part may
  // have leading zeros and reach 999999999, while 1000000000 is refused. The explicit length in
  // the last case keeps the NUL inside the string; without it the text would be a valid "1".
  struct Caso {
    std::string texto;
    std::optional<Version> esperada;
  } casos[] = {
      {"0.1.16", Version{{0, 1, 16, 0}}},
      {"1", Version{{1, 0, 0, 0}}},
      {"1.2.3.4", Version{{1, 2, 3, 4}}},
      {"007.0", Version{{7, 0, 0, 0}}},
      {"999999999.0", Version{{999999999, 0, 0, 0}}},
      {"", std::nullopt},
      {"..", std::nullopt},
      {"1..3", std::nullopt},
      {".1", std::nullopt},
      {"1.", std::nullopt},
      {" 0.2.0 ", std::nullopt},
      {"0.2.0\n", std::nullopt},
      {"+1.2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1.2.x", std::nullopt},
      {"v1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1000000000.0", std::nullopt},
      {"4294967296", std::nullopt},
      {"\xE2\x80\xAE" "1.0", std::nullopt},
      {"\xD9\xA1.0", std::nullopt},  // ARABIC-INDIC DIGIT ONE
      {std::string("1\0", 2), std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(leer_version(c.texto), c.esperada) << c.texto;
}

TEST(Version, SeComparaNumeroANumero) {
  struct Caso {
    const char* manifiesto;
    const char* programa;
    bool mas_nueva;
  } casos[] = {
      {"0.2.0", "0.1.16", true},   {"0.1.16", "0.1.16", false}, {"0.1.9", "0.1.16", false},
      {"0.1.17", "0.1.16", true},  {"1.0", "0.99.99", true},    {"0.1.16.1", "0.1.16", true},
      {"0.1.16.0", "0.1.16", false}, {"0.1", "0.1.0.0", false}, {"10.0.0", "9.99.99", true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(*leer_version(c.manifiesto) > *leer_version(c.programa), c.mas_nueva)
        << c.manifiesto << " frente a " << c.programa;
}

TEST(Version, LaDelProgramaSeLee) { EXPECT_TRUE(leer_version(kVersion)); }

// Mixes in members the reader doesn't know ("otro", "extra", "ios"), which must not make it fail.
// In this raw literal \n is a JSON escape, which turns into a real line break when parsed.
const char* kCompleto = R"({
  "k": 1, "version": "0.2.0", "notas": "Línea 1\nLínea 2", "otro": [1],
  "plataformas": {
    "windows": {"url": "https://x/w.exe", "sha256": "AB", "bytes": 10},
    "linux": {"url": "https://x/l", "sha256": "cd ", "bytes": 5242880, "extra": true},
    "ios": "lo que sea"
  }
})";

TEST(Manifiesto, LeeLosMiembrosConocidos) {
  auto m = leer_manifiesto(kCompleto);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->version, "0.2.0");
  EXPECT_EQ(m->notas, "Línea 1\nLínea 2");
  // Only windows and linux are kept; "ios" is skipped even though its value isn't an object.
  EXPECT_EQ(m->plataformas.size(), 2u);
  auto* d = descarga_para_este_sistema(*m);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->url, "https://x/l");
  // The trailing blank is kept as written; it is coincide_hex that ignores it later.
  EXPECT_EQ(d->sha256, "cd ");
  EXPECT_EQ(d->bytes, 5242880u);
}

// A manifest without an entry for this system is still valid. The lookup gives nullptr, and absent
// notes read as empty.
TEST(Manifiesto, SinDescargaParaEsteSistema) {
  auto m = leer_manifiesto(
      R"({"version":"1.0.0","plataformas":{"windows":{"url":"u","sha256":"s","bytes":1}}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->notas, "");
  EXPECT_EQ(descarga_para_este_sistema(*m), nullptr);
}

TEST(Manifiesto, RechazaLoQueFaltaOTieneOtroTipo) {
  // One bad entry rejects the whole manifest, even under "android", which is not the system being
  // tested. Sizes must be non-negative whole numbers, so -1 and 1.5 both fail.
  const char* casos[] = {
      "no es json",
      "[]",
      R"({"plataformas":{}})",
      R"({"version":2,"plataformas":{}})",
      R"({"version":"1"})",
      R"({"version":"1","plataformas":[]})",
      R"({"version":"1","notas":3,"plataformas":{}})",
      R"({"version":"1","plataformas":{"linux":{"sha256":"s","bytes":1}}})",
      R"({"version":"1","plataformas":{"linux":{"url":"u","sha256":"s","bytes":-1}}})",
      R"({"version":"1","plataformas":{"linux":{"url":"u","sha256":"s","bytes":1.5}}})",
      R"({"version":"1","plataformas":{"android":{"url":"u","sha256":5,"bytes":1}}})",
      R"({"version":"1","plataformas":{"linux":"u"}})",
      R"({"version":"1.x","plataformas":{}})",
      R"({"version":"\u202e1.0","plataformas":{}})",  // a JSON escape of RLO
  };
  for (const char* c : casos) EXPECT_FALSE(leer_manifiesto(c)) << c;
  // A null counts as an absent member, both for the notes and for a platform.
  EXPECT_TRUE(leer_manifiesto(R"({"version":"1","notas":null,"plataformas":{"linux":null}})"));
}

TEST(Resumen, IgnoraMayusculasYBlancosAlrededor) {
  const std::string datos = "instalador";
  const auto hex = sha256_hex(datos);
  // SHA-256 gives 32 bytes, two hex digits each.
  ASSERT_EQ(hex.size(), 64u);
  std::string mayusculas = hex;
  for (auto& ch : mayusculas) ch = static_cast<char>(std::toupper(ch));
  EXPECT_TRUE(coincide_hex(hex, hex));
  EXPECT_TRUE(coincide_hex(hex, mayusculas + " "));
  EXPECT_TRUE(coincide_hex(hex, "\t" + hex + "\n"));
  EXPECT_FALSE(coincide_hex(sha256_hex("instaladoR"), hex));
  EXPECT_FALSE(coincide_hex(hex, hex.substr(0, 63)));
  EXPECT_FALSE(coincide_hex(hex, hex + "0"));
  // Blanks are ignored only at the ends; one in the middle makes the hash differ.
  EXPECT_FALSE(coincide_hex(hex, hex.substr(0, 32) + " " + hex.substr(32)));
  EXPECT_FALSE(coincide_hex(hex, ""));
}

TEST(NombreInstalador, LlevaLaVersionYNuncaUnaRuta) {
  EXPECT_EQ(nombre_instalador("0.2.0"), "Lumo-Player-0.2.0-setup.exe");
  EXPECT_FALSE(nombre_instalador("../../bin/x"));
  EXPECT_FALSE(nombre_instalador("0.2\\0"));
  // The length of 4 includes the NUL. As a plain literal this would end before it and be the valid
  // version "0.2".
  EXPECT_FALSE(nombre_instalador(std::string_view("0.2\0", 4)));
  // The literal is split because a hex escape takes in all the hex digits that follow it, and the
  // 0 would join \xAE.
  EXPECT_FALSE(nombre_instalador("\xE2\x80\xAE" "0.2.0"));
  EXPECT_FALSE(nombre_instalador(".."));
}

}  // namespace
}  // namespace lumo::actualizaciones
