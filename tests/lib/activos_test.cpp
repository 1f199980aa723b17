/*
 * Checks how embedded web files are found, unpacked, labelled and restricted. The fixture
 * compresses four small pages with Brotli and lists them in a table; buscar_activo picks an entry
 * for a requested path and descomprimir restores its text. The content type and the security
 * policy are plain functions from text to text and are tested without the table.
 */
#include "lib/activos.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

namespace lumo {
namespace {

// Owns the compressed bytes that the table entries point into, so it must outlive them.
struct Comprimido {
  std::string original;
  std::vector<unsigned char> bytes;
};

Comprimido comprimir(std::string texto) {
  std::vector<unsigned char> salida(BrotliEncoderMaxCompressedSize(texto.size()) + 16);
  // Passed in as the buffer's capacity and overwritten with the number of bytes produced, which
  // resize then uses to trim the buffer.
  size_t tam = salida.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        texto.size(), reinterpret_cast<const uint8_t*>(texto.data()), &tam,
                        salida.data());
  salida.resize(tam);
  return {std::move(texto), std::move(salida)};
}

class TablaDePrueba : public ::testing::Test {
 protected:
  Comprimido indice = comprimir("<!doctype html><div id=\"root\"></div>");
  Comprimido bundle = comprimir("console.log('lumo');");
  Comprimido ayuda = comprimir("<p>ayuda</p>");
  Comprimido guia = comprimir("<p>guía</p>");
  // Declared after the compressed texts because members are initialised in order and the entries
  // take pointers into them. The two sizes are the compressed length, then the original one.
  std::vector<Activo> activos{
      {"/index.html", indice.bytes.data(), indice.bytes.size(), indice.original.size()},
      {"/assets/index-D2aK31-T.js", bundle.bytes.data(), bundle.bytes.size(),
       bundle.original.size()},
      {"/ayuda.html", ayuda.bytes.data(), ayuda.bytes.size(), ayuda.original.size()},
      {"/guia/index.html", guia.bytes.data(), guia.bytes.size(), guia.original.size()},
  };
  TablaActivos tabla{activos, {}};
};

// A path without extension tries its ".html" page and its folder's index, and the query string is
// ignored. Anything unknown gets /index.html, even a missing script, so lookup does not return
// null here.
TEST_F(TablaDePrueba, CadaRutaEncuentraSuArchivo) {
  struct Caso {
    const char* pedida;
    const char* servida;
  } casos[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-D2aK31-T.js", "/assets/index-D2aK31-T.js"},
      {"/ayuda", "/ayuda.html"},
      {"/guia", "/guia/index.html"},
      {"/guia/", "/guia/index.html"},
      {"/canales/deportes", "/index.html"},
      {"/assets/no-existe.js", "/index.html"},
      {"/assets/index-D2aK31-T.js?v=2", "/assets/index-D2aK31-T.js"},
  };
  for (const auto& c : casos) {
    const Activo* a = buscar_activo(tabla, c.pedida);
    ASSERT_NE(a, nullptr) << c.pedida;
    EXPECT_EQ(a->ruta, c.servida) << c.pedida;
  }
}

TEST_F(TablaDePrueba, ElBundleSeSirveDescomprimido) {
  auto texto = descomprimir(*buscar_activo(tabla, "/assets/index-D2aK31-T.js"));
  ASSERT_TRUE(texto.has_value());
  EXPECT_EQ(*texto, "console.log('lumo');");
}

// Five junk bytes claiming to unpack to 100 must give an empty result, not partial text.
TEST_F(TablaDePrueba, BytesDanadosNoSeSirven) {
  std::vector<unsigned char> basura{1, 2, 3, 4, 5};
  Activo roto{"/x.js", basura.data(), basura.size(), 100};
  EXPECT_FALSE(descomprimir(roto).has_value());
}

TEST(TipoContenido, PorExtension) {
  EXPECT_EQ(tipo_contenido("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(tipo_contenido("/assets/a.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(tipo_contenido("/assets/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(tipo_contenido("/assets/logo.png"), "image/png");
  EXPECT_EQ(tipo_contenido("/sin-extension"), "application/octet-stream");
}

// Compared whole, so a change to a single directive shows up. The address passed in appears in
// connect-src alone.
TEST(Politica, TextoExacto) {
  EXPECT_EQ(politica_seguridad("https://api.themoviedb.org"),
            "default-src 'self'; script-src 'self' blob:; worker-src 'self' blob:; "
            "style-src 'self' 'unsafe-inline'; img-src * data: blob:; "
            "media-src 'self' http://127.0.0.1:* blob:; "
            "connect-src 'self' http://127.0.0.1:* https://api.themoviedb.org blob:; "
            "object-src 'none'; base-uri 'self'; form-action 'self'");
}

TEST(Politica, ElIndiceAnadeSusHashesAScriptSrc) {
  std::string_view hashes[] = {"'sha256-abc='", "'sha256-def='"};
  auto p = politica_seguridad("https://api.themoviedb.org", hashes);
  // Including "; worker-src" in the searched text proves the hashes close the script-src list, in
  // the order given.
  EXPECT_NE(p.find("script-src 'self' blob: 'sha256-abc=' 'sha256-def='; worker-src"),
            std::string::npos);
}

}  // namespace
}  // namespace lumo
