/*
 * Answers channel and programme queries from the SQLite index file, opening it on first use and
 * keeping one connection until it is closed or replaced. The public queries take `mutex_`, call
 * `abrir()`, run a prepared statement and pass its final code to `comprobar()`. A damaged file is
 * closed and moved aside there, so the query returns an empty result and a later call starts from
 * a closed state. `instalar()` swaps in a finished index under the same lock, and the next query
 * opens it.
 */
#include "guia/indice.h"

#include <sqlite3.h>

#include <cstdio>

#include "guia/esquema.h"
#include "guia/normalizar.h"

namespace lumo::guia {

namespace fs = std::filesystem;

namespace {

// Owns one prepared statement. The first failure, from prepare or a step, stays in `codigo()`, so
// callers can loop on `paso()` and tell the end of the rows from an error afterwards.
class Consulta {
public:
  Consulta(sqlite3 *db, const char *sql) {
    codigo_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
  }
  ~Consulta() { sqlite3_finalize(s_); }
  int codigo() const { return codigo_; }
  sqlite3_stmt *operator*() const { return s_; }
  void texto(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes: callers bind temporaries, such as the result
    // of `patron()`, that are gone before the first step.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void entero(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); }
  // SQLITE_ROW, SQLITE_DONE or an error code (kept in codigo()).
  int paso() {
    int r = sqlite3_step(s_);
    if (r != SQLITE_ROW && r != SQLITE_DONE) codigo_ = r;
    return r;
  }
  std::string columna(int i) const {
    auto p = reinterpret_cast<const char *>(sqlite3_column_text(s_, i));
    // A NULL column becomes an empty string. The length is asked for after the text, so it counts
    // the UTF-8 bytes.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
             : std::string();
  }
  std::int64_t entero(int i) const { return sqlite3_column_int64(s_, i); }

private:
  sqlite3_stmt *s_ = nullptr;
  int codigo_ = SQLITE_OK;
};

bool es_dano(int codigo) {
  // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and
  // 779 & 0xff is 11, SQLITE_CORRUPT.
  int base = codigo & 0xff;
  return base == SQLITE_CORRUPT || base == SQLITE_NOTADB || base == SQLITE_FORMAT;
}

// A LIKE pattern that finds `s` anywhere, its own % and _ taken literally.
std::string patron(std::string_view s) {
  // Works only with ESCAPE '\' in the query: `5%_a` becomes `%5\%\_a%`.
  std::string r = "%";
  for (char c : s) {
    if (c == '%' || c == '_' || c == '\\') r += '\\';
    r += c;
  }
  return r + "%";
}

} // namespace

Indice::Indice(fs::path ruta) : ruta_(std::move(ruta)) {}

Indice::~Indice() {
  cerrar();
}

void Indice::cerrar() {
  // A `Consulta` may still be alive when damage is found. The v2 close accepts that and frees the
  // connection once the last statement is finalized; plain sqlite3_close would refuse with
  // SQLITE_BUSY.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Closes the index and renames it to ".danado", or deletes it if the rename fails, so the same bad
// file is not opened again. Leaves `apartado_` set for the caller of `apartado()`.
void Indice::apartar() {
  cerrar();
  std::error_code ec;
  fs::path aparte = ruta_.string() + ".danado";
  borrar_indice(aparte);
  fs::rename(ruta_, aparte, ec);
  if (ec) fs::remove(ruta_, ec);
  for (const char *sufijo : {"-wal", "-shm"})
    fs::remove(ruta_.string() + sufijo, ec);
  apartado_ = true;
}

// False means the file was damaged and has been set aside, with `db_` now null. Other errors, such
// as a busy database, return true and leave the file in place.
bool Indice::comprobar(int codigo) {
  if (!es_dano(codigo)) return true;
  apartar();
  return false;
}

// Expects `mutex_` to be held, which also stands in for the locking that SQLITE_OPEN_NOMUTEX turns
// off.
bool Indice::abrir() {
  if (db_) return true;
  std::error_code ec;
  if (!fs::is_regular_file(ruta_, ec)) return false;
  // Read-write only so that SQLite may keep the WAL's shared-memory file; nothing is written.
  if (sqlite3_open_v2(ruta_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    int c = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
    cerrar();
    comprobar(c);
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // SQLite reads the file lazily, so a file that is not a database usually opens without error and
  // fails at this first query.
  Consulta q(db_, "SELECT valor FROM meta WHERE clave = ?");
  std::int64_t formato = -1;
  if (q.codigo() == SQLITE_OK) {
    q.texto(1, "formato");
    if (q.paso() == SQLITE_ROW) formato = q.entero(0);
    sqlite3_reset(*q);
    q.texto(1, "max_duracion");
    if (q.paso() == SQLITE_ROW) max_duracion_ = q.entero(0);
  }
  int c = q.codigo();
  // A database without a `meta` table fails to prepare with SQLITE_ERROR. A busy one matches none
  // of these cases: it is closed below, kept, and tried again on the next call.
  if (es_dano(c) || (c == SQLITE_ERROR) || (c == SQLITE_OK && formato != kFormatoIndice)) {
    // Unreadable, not ours, or another format: built again from its source.
    apartar();
    return false;
  }
  if (c != SQLITE_OK) {
    cerrar();
    return false;
  }
  return true;
}

bool Indice::disponible() {
  std::lock_guard l(mutex_);
  return abrir();
}

std::optional<std::int64_t> Indice::emparejar(const PistaCanal &pista) {
  std::lock_guard l(mutex_);
  if (!abrir()) return std::nullopt;
  auto uno = [&](const char *sql, std::string_view valor) -> std::optional<std::int64_t> {
    // An earlier lookup may have set the file aside, leaving `db_` null for the ones that follow.
    if (valor.empty() || !db_) return std::nullopt;
    Consulta q(db_, sql);
    q.texto(1, valor);
    if (q.codigo() == SQLITE_OK && q.paso() == SQLITE_ROW) return q.entero(0);
    comprobar(q.codigo());
    return std::nullopt;
  };
  constexpr const char *kPorId = "SELECT id FROM canales WHERE xmltv_id = ? ORDER BY id LIMIT 1";
  // An explicit `guia_id` is final: if the guide lacks it, the result is empty, with no fallback
  // to `tvg_id` or the names.
  if (!pista.guia_id.empty()) return uno(kPorId, pista.guia_id);
  if (auto f = uno(kPorId, pista.tvg_id)) return f;
  if (auto f = uno("SELECT id FROM canales WHERE xmltv_id_min = ? ORDER BY id LIMIT 1",
                   minusculas_ascii(pista.tvg_id)))
    return f;
  for (const auto &n : pista.nombres)
    if (auto f = uno("SELECT canal FROM nombres WHERE normalizado = ? ORDER BY canal LIMIT 1",
                     normalizar_nombre(n)))
      return f;
  return std::nullopt;
}

std::vector<CanalGuia> Indice::canales(std::string_view busqueda, int desde, int limite,
                                       bool &mas) {
  std::lock_guard l(mutex_);
  mas = false;
  std::vector<CanalGuia> r;
  if (!abrir()) return r;
  auto norma = normalizar_nombre(busqueda);
  Consulta q(db_,
             "SELECT id, xmltv_id, nombre, icono FROM canales WHERE ?1 = '' OR xmltv_id_min LIKE "
             "?2 ESCAPE '\\' OR id IN (SELECT canal FROM nombres WHERE normalizado LIKE ?3 "
             "ESCAPE '\\') ORDER BY nombre COLLATE NOCASE, id LIMIT ?4 OFFSET ?5");
  // Parameter 1 is only a switch: empty lists every channel, "x" turns the filters on.
  q.texto(1, norma.empty() ? std::string() : "x");
  q.texto(2, patron(minusculas_ascii(busqueda)));
  q.texto(3, patron(norma));
  // One extra row tells whether another page exists: with `limite` 50, a 51st row sets `mas` and
  // is not returned.
  q.entero(4, limite + 1);
  q.entero(5, desde);
  while (q.codigo() == SQLITE_OK && q.paso() == SQLITE_ROW) {
    if (static_cast<int>(r.size()) == limite) {
      mas = true;
      break;
    }
    r.push_back({q.entero(0), q.columna(1), q.columna(2), q.columna(3)});
  }
  if (!comprobar(q.codigo())) r.clear();
  return r;
}

std::vector<ProgramaGuia> Indice::programas(std::int64_t fila, std::int64_t desde,
                                            std::int64_t hasta, int limite) {
  std::lock_guard l(mutex_);
  std::vector<ProgramaGuia> r;
  if (!abrir()) return r;
  // The index runs on (canal, inicio): a programme that overlaps the window starts at most
  // the longest programme's length before it.
  Consulta q(db_,
             "SELECT inicio, fin, titulo, subtitulo, descripcion, categoria, episodio, "
             "clasificacion, icono FROM programas WHERE canal = ?1 AND inicio >= ?2 AND inicio "
             "< ?3 AND fin > ?4 ORDER BY inicio LIMIT ?5");
  q.entero(1, fila);
  // With `desde` 10000 and a longest programme of 7200, the scan starts at 2800. `fin > desde`
  // then drops those already over, including one that ends exactly at 10000.
  q.entero(2, desde - max_duracion_);
  q.entero(3, hasta);
  q.entero(4, desde);
  q.entero(5, limite);
  while (q.codigo() == SQLITE_OK && q.paso() == SQLITE_ROW)
    r.push_back({q.entero(0), q.entero(1), q.columna(2), q.columna(3), q.columna(4), q.columna(5),
                 q.columna(6), q.columna(7), q.columna(8)});
  if (!comprobar(q.codigo())) r.clear();
  return r;
}

std::pair<std::int64_t, std::int64_t> Indice::tamano() {
  std::lock_guard l(mutex_);
  if (!abrir()) return {0, 0};
  Consulta q(db_, "SELECT (SELECT valor FROM meta WHERE clave = 'canales'), (SELECT valor FROM "
                  "meta WHERE clave = 'programas')");
  // The outer SELECT yields one row even when a key is missing; that value is NULL and reads as 0.
  if (q.codigo() == SQLITE_OK && q.paso() == SQLITE_ROW) return {q.entero(0), q.entero(1)};
  comprobar(q.codigo());
  return {0, 0};
}

// Returns an empty string on success. `nueva` must be on the same filesystem as the index, since
// rename does not copy across them.
std::string Indice::instalar(const fs::path &nueva) {
  std::lock_guard l(mutex_);
  // The reader goes first: its WAL files are named after the path, and must never be taken
  // for the new file's. A run killed while reading may have left them: they go too.
  cerrar();
  std::error_code ec;
  for (const char *sufijo : {"-wal", "-shm", "-journal"})
    fs::remove(ruta_.string() + sufijo, ec);
  if (std::rename(nueva.c_str(), ruta_.c_str()) != 0)
    return "Guía: no se ha podido guardar el índice nuevo en la carpeta de datos.";
  sincronizar_archivo(ruta_.parent_path());
  // Belongs to the old file; `abrir()` reads the new value.
  max_duracion_ = 0;
  return {};
}

// Reading clears the flag, so each setting aside is reported once.
bool Indice::apartado() {
  std::lock_guard l(mutex_);
  bool a = apartado_;
  apartado_ = false;
  return a;
}

} // namespace lumo::guia
