#pragma once
// Turns an XMLTV guide, fed as it arrives (plain or gzip), into an SQLite index file, never
// holding the guide in memory: bytes → zlib inflate → UTF-8 repair → expat → SQLite.
//
// The index is written to "<destino>.nuevo" and is only complete after terminar(); the
// caller then swaps it in (instalar_indice in indice.h). A process killed on the way leaves
// the old index untouched and a partial ".nuevo" that the next Indexador removes.
//
// Hostile guides are refused with one Spanish message: an entity declaration (the
// "billion laughs" bomb, external entities), a guide larger than the decompressed cap, a
// gzip stream that expands far beyond what a guide does (a gzip bomb), a single tag larger
// than a guide's tags ever are, a guide that takes longer than the time cap, something
// that is not XMLTV. Bad dates, overlapping programmes and programmes of undeclared
// channels are skipped and counted. The DTD is never read.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::guia {

struct Limites {
  // What the guide may decompress to. The largest guides served are around 1 GB.
  std::uint64_t max_descomprimido = std::uint64_t{4} << 30;
  // Past this many decompressed bytes, a stream that expands more than `max_proporcion`
  // times is a bomb: XMLTV gzips 10 to 30 times, a file of blanks or zeros a thousand.
  std::uint64_t umbral_proporcion = std::uint64_t{32} << 20;
  double max_proporcion = 200;
  // The whole indexing, from the first byte to the swap.
  std::chrono::seconds max_tiempo{30 * 60};
  // One tag, comment or attribute value: expat holds a token whole until it ends.
  std::size_t max_marca = std::size_t{4} << 20;
  std::size_t max_canales = 500'000;
};

// What was skipped, and why. Never fatal.
struct Recuento {
  std::int64_t canales = 0;
  std::int64_t programas = 0;
  std::int64_t fechas_no_validas = 0;    // start/stop unreadable, or stop not after start
  std::int64_t solapados = 0;            // starts before the previous one on its channel ends
  std::int64_t canales_desconocidos = 0; // programmes of a channel the guide never declared
  std::int64_t bytes_latin1 = 0;         // bytes read as Latin-1 in a guide said to be UTF-8
};

class Indexador {
public:
  // Removes what a previous run left at "<destino>.nuevo" and starts a new index there.
  // Throws std::runtime_error (Spanish) when the file cannot be created.
  Indexador(std::filesystem::path destino, Limites limites = {});
  ~Indexador();
  Indexador(const Indexador &) = delete;
  Indexador &operator=(const Indexador &) = delete;

  // The next bytes of the guide as received. A message when the guide is refused; after
  // that, nothing more is taken.
  std::optional<std::string> alimentar(std::string_view datos);

  // The guide has ended: completes the index at ruta_nueva(). A message when the guide is
  // incomplete or refused; the partial file is then removed.
  std::optional<std::string> terminar();

  // Any thread: stops the work at the next chunk (or inside SQLite's long steps).
  void cancelar() { cancelado_->store(true); }

  const Recuento &recuento() const;
  std::uint64_t recibidos() const;      // as fed (compressed when gzip)
  std::uint64_t descomprimidos() const; // XML bytes handed to the parser
  const std::filesystem::path &ruta_nueva() const { return nueva_; }

  static constexpr const char *kCancelado = "Guía: actualización cancelada.";

private:
  struct Impl;
  std::filesystem::path nueva_;
  std::shared_ptr<std::atomic<bool>> cancelado_;
  std::unique_ptr<Impl> impl_;
};

} // namespace lumo::guia
