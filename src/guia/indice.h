#pragma once
// Reading one guide index file (see esquema.h), opened on first use: a start with a large
// guide indexed costs the same as a start without one. A file SQLite finds damaged, or of
// another format, is set aside under "<ruta>.danado" (replacing an older one) and reported
// through apartado(), so that its source is indexed again; never fatal.
//
// Thread-safe: one connection, used by one caller at a time.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace lumo::guia {

struct CanalGuia {
  std::int64_t fila = 0;
  std::string id; // the XMLTV channel id
  std::string nombre;
  std::string icono;
};

struct ProgramaGuia {
  std::int64_t inicio = 0, fin = 0; // seconds since the epoch, UTC
  std::string titulo, subtitulo, descripcion, categoria, episodio, clasificacion, icono;
};

// What the list knows of one channel, to find it in the guide.
struct PistaCanal {
  std::string guia_id; // the user's own choice of guide channel: used alone when given
  std::string tvg_id;
  std::vector<std::string> nombres; // tvg-name, the channel's name, in order of trust
};

class Indice {
public:
  explicit Indice(std::filesystem::path ruta);
  ~Indice();
  Indice(const Indice &) = delete;
  Indice &operator=(const Indice &) = delete;

  // Whether an index is there to read (opening it if needed).
  bool disponible();

  // The guide's row for a channel: the user's choice (exact id); otherwise tvg-id exact,
  // then without case, then each name in normalizar_nombre() form.
  std::optional<std::int64_t> emparejar(const PistaCanal &pista);

  // Channels whose id or normalised name contains `busqueda` (all when empty), by name;
  // at most `limite` from `desde`. `mas` tells whether more follow.
  std::vector<CanalGuia> canales(std::string_view busqueda, int desde, int limite, bool &mas);

  // The channel's programmes that overlap [desde, hasta), in order, at most `limite`.
  std::vector<ProgramaGuia> programas(std::int64_t fila, std::int64_t desde, std::int64_t hasta,
                                      int limite);

  // Channel and programme counts of the index; zeros without one.
  std::pair<std::int64_t, std::int64_t> tamano();

  // Swaps a complete new index (`nueva`, closed) in place of this one, atomically. An empty
  // text on success, else a Spanish message (the old index then stays).
  std::string instalar(const std::filesystem::path &nueva);

  // Whether a damaged index was set aside since the last call (and clears it).
  bool apartado();

  const std::filesystem::path &ruta() const { return ruta_; }

private:
  bool abrir(); // mutex held
  void cerrar();
  void apartar();
  bool comprobar(int codigo); // false, and sets the file aside, when `codigo` means damage

  std::filesystem::path ruta_;
  std::mutex mutex_;
  sqlite3 *db_ = nullptr;
  std::int64_t max_duracion_ = 0;
  bool apartado_ = false;
};

} // namespace lumo::guia
