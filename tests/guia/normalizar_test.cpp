/*
 * Checks three text parsers with tables of input and expected result: channel names reduced to a
 * comparable form, XMLTV dates turned into UTC epoch seconds, and hour offsets turned into
 * seconds. The two numeric parsers return an empty optional for text they refuse, so zero remains
 * a real answer. The cases share no state and need no files.
 */
#include <gtest/gtest.h>

#include "guia/normalizar.h"

namespace {

using namespace lumo::guia;

struct CasoNombre {
  const char *nombre;
  const char *esperado;
};

class NormalizarNombre : public ::testing::TestWithParam<CasoNombre> {};

TEST_P(NormalizarNombre, ComparaSinCalidadNiAcentos) {
  // The input is added to the message because these cases have no names of their own.
  EXPECT_EQ(normalizar_nombre(GetParam().nombre), GetParam().esperado) << GetParam().nombre;
}

// Quality words go from either end, with or without brackets, while "+1" survives even when glued
// to its neighbours; a lone "+" is just a separator. Cyrillic letters come through unchanged,
// capital included. The last literal is split in two because "b" is a hex digit and would
// otherwise be read as part of the escape before it.
INSTANTIATE_TEST_SUITE_P(
    Tabla, NormalizarNombre,
    ::testing::Values(CasoNombre{"Mundo Noticias HD", "mundo noticias"},
                      CasoNombre{"MUNDO NOTICIAS", "mundo noticias"},
                      CasoNombre{"Mundo Notícias FHD", "mundo noticias"},
                      CasoNombre{"Mundo Noticias (4K)", "mundo noticias"},
                      CasoNombre{"[UHD] Mundo Noticias", "mundo noticias"},
                      CasoNombre{"La 1 SD", "la 1"},
                      // The channel an hour later is another channel.
                      CasoNombre{"Canal Cine +1", "canal cine +1"},
                      CasoNombre{"Canal Cine+1 HD", "canal cine +1"},
                      CasoNombre{"Canal Cine +1HD", "canal cine +1"},
                      CasoNombre{"Canal + Cine", "canal cine"},
                      CasoNombre{"Canal-Sur_Andalucía", "canal sur andalucia"},
                      CasoNombre{"Ñoño Televisión UHD", "nono television"},
                      CasoNombre{"Þór Ærø Œuvre", "tor aro ouvre"},
                      // Latin-1 bytes in a name said to be UTF-8.
                      CasoNombre{"Televisi\xf3n Espa\xf1ola", "television espanola"},
                      CasoNombre{"Первый канал HD", "Первый канал"},
                      // A name that is nothing but a quality word keeps it.
                      CasoNombre{"HD", "hd"}, CasoNombre{" -- ", ""}, CasoNombre{"", ""},
                      CasoNombre{"a\xe2\x80\x94"
                                 "b",
                                 "a b"}));

struct CasoFecha {
  const char *texto;
  std::optional<std::int64_t> esperado;
};

class LeerFecha : public ::testing::TestWithParam<CasoFecha> {};

TEST_P(LeerFecha, DaSegundosUtc) {
  EXPECT_EQ(leer_fecha_xmltv(GetParam().texto), GetParam().esperado) << GetParam().texto;
}

// 2025-06-01 12:00:00 UTC
constexpr std::int64_t kMediodia = 1748779200;

// The offset is subtracted to reach UTC: 14:00 +0200 and 06:30 -0530 are both 12:00. Missing
// smaller units count as zero, so a bare date is midnight, but an odd digit count is refused. 29
// February passes in 2024 and not in 2025. Hour 24, minute 60, zone names, trailing characters and
// dates before 1970 are refused too.
INSTANTIATE_TEST_SUITE_P(
    Tabla, LeerFecha,
    ::testing::Values(
        CasoFecha{"20250601120000 +0000", kMediodia}, CasoFecha{"20250601120000", kMediodia},
        CasoFecha{"202506011200", kMediodia}, CasoFecha{"20250601140000 +0200", kMediodia},
        CasoFecha{"20250601063000 -0530", kMediodia}, CasoFecha{"20250601063000 -05:30", kMediodia},
        CasoFecha{"20250601130000 +01", kMediodia}, CasoFecha{"20250601120000 Z", kMediodia},
        CasoFecha{"  20250601120000 +0000 ", kMediodia},
        CasoFecha{"20250601", kMediodia - 12 * 3600}, CasoFecha{"20240229120000", 1709208000},
        CasoFecha{"20250229120000", std::nullopt}, CasoFecha{"20250631120000", std::nullopt},
        CasoFecha{"20250601240000", std::nullopt}, CasoFecha{"20250601126000", std::nullopt},
        CasoFecha{"2025060112", kMediodia}, CasoFecha{"202506011", std::nullopt},
        CasoFecha{"20250601120000 +2500", std::nullopt},
        CasoFecha{"20250601120000 CET", std::nullopt},
        CasoFecha{"20250601120000 +0000x", std::nullopt}, CasoFecha{"19691231235959", std::nullopt},
        CasoFecha{"", std::nullopt}, CasoFecha{"ayer", std::nullopt}));

struct CasoDesplazamiento {
  const char *texto;
  std::optional<std::int64_t> esperado;
};

class LeerDesplazamiento : public ::testing::TestWithParam<CasoDesplazamiento> {};

TEST_P(LeerDesplazamiento, DaSegundos) {
  EXPECT_EQ(leer_desplazamiento(GetParam().texto), GetParam().esperado) << GetParam().texto;
}

// Hours may have a decimal point or comma: 5.75 * 3600 = 20700. The twenty nines do not fit in 64
// bits, so they must be refused without overflowing.
INSTANTIATE_TEST_SUITE_P(
    Tabla, LeerDesplazamiento,
    ::testing::Values(CasoDesplazamiento{"2", 7200}, CasoDesplazamiento{"-1", -3600},
                      CasoDesplazamiento{"+1.5", 5400}, CasoDesplazamiento{"0,5", 1800},
                      CasoDesplazamiento{" -2 ", -7200}, CasoDesplazamiento{"5.75", 20700},
                      CasoDesplazamiento{"0", 0}, CasoDesplazamiento{"25", std::nullopt},
                      CasoDesplazamiento{"", std::nullopt}, CasoDesplazamiento{"+", std::nullopt},
                      CasoDesplazamiento{"1.2.3", std::nullopt},
                      CasoDesplazamiento{"dos", std::nullopt},
                      CasoDesplazamiento{"99999999999999999999", std::nullopt}));

} // namespace
