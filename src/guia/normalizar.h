#pragma once
// Pure rules of the programme guide: how channel names are compared, how XMLTV times and
// tvg-shift values are read. No I/O, no state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::guia {

// The form two channel names are compared in: lower case, accents and punctuation gone,
// words separated by one blank, quality words (HD, FHD, UHD, 4K, SD) dropped unless the
// name is nothing else. A "+1" (the channel an hour later) stays a word of its own, so
// "Cine +1" never matches "Cine". Bytes that are not valid UTF-8 are read as Latin-1.
std::string normalizar_nombre(std::string_view nombre);

// ASCII letters in lower case, everything else as it is: a tvg-id compared without case.
std::string minusculas_ascii(std::string_view s);

// An XMLTV time ("20250101183000 +0100", "202501011830", "20250101183000 -05:30",
// "20250101183000 Z") as seconds since the epoch in UTC. Without an offset the time is
// UTC. Seconds and minutes may be left out. Nothing for anything else or an impossible
// date (31 February, hour 24).
std::optional<std::int64_t> leer_fecha_xmltv(std::string_view texto);

// A tvg-shift value in hours ("2", "-1", "+1.5", "0,5", " -2 ") as seconds. Nothing when
// it is not a number or lies beyond a day either way.
std::optional<std::int64_t> leer_desplazamiento(std::string_view texto);

} // namespace lumo::guia
