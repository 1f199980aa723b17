// AllDebrid's reply reading on arbitrary bodies. The first byte picks the command.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "alldebrid/respuesta.h"
#include "utf8.h"

using namespace lumo::alldebrid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  // The order here is part of the input format: with 8 entries, a first byte of 10 picks index 2,
  // extraer_cuenta. Reordering or adding entries changes what saved inputs exercise.
  static constexpr Extractor kExtractores[] = {
      extraer_pin,           extraer_estado_pin,      extraer_cuenta, extraer_magnet_subido,
      extraer_estado_magnet, extraer_archivos_magnet, extraer_enlace, extraer_enlace_diferido,
  };
  // An empty input has no selector byte to read.
  if (n == 0) return 0;
  auto extraer = kExtractores[datos[0] % std::size(kExtractores)];
  std::string_view cuerpo(reinterpret_cast<const char*>(datos + 1), n - 1);
  auto r = interpretar_respuesta(cuerpo, extraer);
  if (r.ok) {
    exigir_serializable(r.valor);
  } else {
    exigir_serializable(r.mensaje);
  }
  return 0;
}
