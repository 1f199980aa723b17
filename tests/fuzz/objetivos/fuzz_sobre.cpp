// The envelope verifier, and the manifest and version readers, on arbitrary text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "actualizaciones/manifiesto.h"
#include "actualizaciones/sobre_firmado.h"
#include "utf8.h"

using namespace lumo::actualizaciones;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string_view texto(reinterpret_cast<const char*>(datos), n);
  auto r = verificar_sobre(texto, tabla_claves_incorporada());
  if (r.contenido) {
    if (!r.mensaje.empty()) std::abort();
  } else {
    if (r.mensaje.empty()) std::abort();
    exigir_serializable(r.mensaje);
  }
  if (auto m = leer_manifiesto(texto)) {
    // The reader accepts only versions, and a version always makes a plain file name.
    if (!leer_version(m->version)) std::abort();
    auto nombre = nombre_instalador(m->version);
    if (!nombre || nombre->find('/') != std::string::npos) std::abort();
    if (auto* d = descarga_para_este_sistema(*m)) (void)coincide_hex(sha256_hex(texto), d->sha256);
  }
  (void)leer_version(texto);
  return 0;
}
