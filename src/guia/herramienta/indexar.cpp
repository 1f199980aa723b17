// lumo-guia-indexar ORIGEN CARPETA
//
// Indexes the XMLTV guide at ORIGEN into CARPETA and prints one JSON line: seconds taken,
// the resident memory before, the peak during, and the index's counts. ORIGEN is a file
// (plain or gzip, fed in 64 KiB reads as a download would arrive) or an http(s) address,
// which goes through the sources' real path: HTTP client → bounded queue → indexer thread.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "guia/fuentes.h"
#include "guia/indexador.h"
#include "guia/indice.h"

namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long kib(const char *campo) {
  std::ifstream in("/proc/self/status");
  std::string linea;
  while (std::getline(in, linea))
    if (linea.rfind(campo, 0) == 0) return std::stol(linea.substr(linea.find(':') + 1));
  return -1;
}

} // namespace

int main(int argc, char **argv) {
  using namespace lumo;
  if (argc != 3) {
    std::cerr << "uso: lumo-guia-indexar ARCHIVO|URL CARPETA\n";
    return 2;
  }
  std::string origen = argv[1];
  std::filesystem::path carpeta = argv[2];
  std::filesystem::create_directories(carpeta);
  const long rss_antes = kib("VmRSS");
  auto inicio = std::chrono::steady_clock::now();
  std::string error;
  std::int64_t canales = 0, programas = 0;
  guia::Recuento recuento;
  if (origen.rfind("http://", 0) == 0 || origen.rfind("https://", 0) == 0) {
    guia::Guias guias({.carpeta = carpeta});
    auto e = guias.registrar("banco", {origen}, "", true);
    guias.esperar("banco");
    auto estado = guias.estado("banco").at(0);
    error = estado["error"].get<std::string>();
    canales = estado["canales"].get<std::int64_t>();
    programas = estado["programas"].get<std::int64_t>();
  } else {
    auto destino = carpeta / "guia.sqlite";
    guia::Indexador ix(destino);
    std::ifstream in(origen, std::ios::binary);
    std::string trozo(64 * 1024, '\0');
    std::optional<std::string> e;
    while (!e && in) {
      in.read(trozo.data(), static_cast<std::streamsize>(trozo.size()));
      if (in.gcount() > 0) e = ix.alimentar(std::string_view(trozo.data(), in.gcount()));
    }
    if (!e) e = ix.terminar();
    if (e) {
      error = *e;
    } else {
      guia::Indice indice(destino);
      indice.instalar(ix.ruta_nueva());
      std::tie(canales, programas) = indice.tamano();
    }
    recuento = ix.recuento();
  }
  double segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  const long pico = kib("VmHWM");
  std::printf("{\"segundos\":%.2f,\"rss_antes_kib\":%ld,\"pico_kib\":%ld,\"crecimiento_mib\":%.1f,"
              "\"canales\":%lld,\"programas\":%lld,\"solapados\":%lld,\"fechas_no_validas\":%lld,"
              "\"error\":\"%s\"}\n",
              segundos, rss_antes, pico, (pico - rss_antes) / 1024.0,
              static_cast<long long>(canales), static_cast<long long>(programas),
              static_cast<long long>(recuento.solapados),
              static_cast<long long>(recuento.fechas_no_validas), error.c_str());
  return error.empty() ? 0 : 1;
}
