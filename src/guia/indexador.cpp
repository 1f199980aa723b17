/*
 * Turns the bytes of an XMLTV guide, plain or gzip, into a SQLite index written beside its
 * destination under the suffix ".nuevo". Chunks given to alimentar() go through gzip detection,
 * inflating, size and encoding checks and UTF-8 repair into expat, whose handlers gather one
 * channel or programme at a time and insert it when its element closes. terminar() comes last: it
 * flushes the held bytes, settles overlaps and missing stops, adds the SQL indexes and closes the
 * file. The first error is kept in Impl and stops the later stages, and a file that was not
 * completed is deleted.
 */
#include "guia/indexador.h"

#include <expat.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "guia/esquema.h"
#include "guia/normalizar.h"

namespace lumo::guia {

namespace fs = std::filesystem;

namespace {

// Size of the inflate output buffer. The size limits are checked after each filled buffer, so a
// highly compressed chunk can pass them by at most this much before it is refused.
constexpr std::size_t kPasoInflado = 256 * 1024;
// A programme longer than this is a date error (some guides write the year wrong).
constexpr std::int64_t kMaxDuracion = 48 * 3600;
// Without a stop, a programme lasts until the next one on its channel; the last one of a
// channel, this long.
constexpr std::int64_t kDuracionSinFin = 3600;
// Further display-name elements of the same channel are ignored.
constexpr std::size_t kMaxNombres = 8;

// Longest text kept per field, in bytes: enough for any real guide, bounded for a hostile one.
enum class Campo { Ninguno, Nombre, Titulo, Subtitulo, Descripcion, Categoria, Episodio, Valor };
// The character-data handler asks for this limit on each piece of text, so it bounds the field's
// total however many pieces expat delivers.
std::size_t tope(Campo c) {
  switch (c) {
  case Campo::Nombre:
    return 256;
  case Campo::Titulo:
  case Campo::Subtitulo:
    return 512;
  case Campo::Descripcion:
    return 4096;
  case Campo::Categoria:
    return 128;
  case Campo::Episodio:
    return 64;
  case Campo::Valor:
    return 32;
  case Campo::Ninguno:
    break;
  }
  return 0;
}

// Appends at most up to `max` bytes in total, never splitting a UTF-8 sequence.
void anadir_acotado(std::string &s, std::string_view d, std::size_t max) {
  if (s.size() >= max) return;
  if (d.size() > max - s.size()) {
    std::size_t n = max - s.size();
    // d[n] is the first byte left out. While it is a continuation byte the cut falls inside a
    // character, so the cut moves back. With room for 1 byte and "é" (c3 a9) arriving, d[1] is a9,
    // n drops to 0 and nothing is added.
    while (n > 0 && (static_cast<unsigned char>(d[n]) & 0xc0) == 0x80)
      --n;
    d = d.substr(0, n);
  }
  s.append(d);
}

// Strips only ASCII blanks, which cannot be part of a multibyte UTF-8 character; a text of blanks
// alone comes back empty, and callers treat that as absent.
std::string recortado(std::string s) {
  auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t a = 0, b = s.size();
  while (a < b && blanco(s[a]))
    ++a;
  while (b > a && blanco(s[b - 1]))
    --b;
  return s.substr(a, b - a);
}

// expat passes attributes as name, value, name, value... ended by a null pointer, hence the step
// of two. The returned text belongs to expat and must be copied before the handler returns.
const char *atributo(const XML_Char **a, const char *nombre) {
  for (; a && *a; a += 2)
    if (std::string_view(a[0]) == nombre) return a[1];
  return nullptr;
}

// Length of the valid UTF-8 sequence at `p` (strict: no overlong forms, no surrogates, at
// most U+10FFFF), 0 when it is not one, -1 when it may be one cut by the end of the chunk.
int largo_utf8(const unsigned char *p, std::size_t resto) {
  unsigned char b = p[0];
  int n;
  // Range allowed for the second byte; the special lead bytes below narrow it. e0 needs at least
  // a0 and f0 at least 90, or the form would be overlong; ed stops at 9f to leave out the
  // surrogates, and f4 at 8f to stay within U+10FFFF.
  unsigned char min2 = 0x80, max2 = 0xbf;
  if (b < 0x80) return 1;
  if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    if (b == 0xe0) min2 = 0xa0;
    if (b == 0xed) max2 = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    if (b == 0xf0) min2 = 0x90;
    if (b == 0xf4) max2 = 0x8f;
  } else {
    return 0;
  }
  for (int k = 1; k < n; ++k) {
    // Reached only when the bytes present so far fit a sequence, so -1 means "wait for more",
    // while a wrong byte already in view gives 0 at once.
    if (static_cast<std::size_t>(k) >= resto) return -1;
    unsigned char lo = k == 1 ? min2 : 0x80, hi = k == 1 ? max2 : 0xbf;
    if (p[k] < lo || p[k] > hi) return 0;
  }
  return n;
}

// Windows-1252, which guides declare as often as Latin-1 and expat does not know.
int kCp1252[32] = {0x20ac, -1,     0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                   0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, -1,     0x017d, -1,
                   -1,     0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                   0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, -1,     0x017e, 0x0178};

// expat calls this for encodings it does not have built in. Each byte maps to one code point, for
// example 0x80 to U+20AC, and -1 marks a byte with no meaning, which expat then reports as
// invalid. No entry announces a multibyte sequence, so no convert function is needed. Refusing a
// name surfaces as XML_ERROR_UNKNOWN_ENCODING.
int codificacion_desconocida(void *, const XML_Char *nombre, XML_Encoding *info) {
  auto n = minusculas_ascii(nombre);
  if (n != "windows-1252" && n != "cp1252") return XML_STATUS_ERROR;
  for (int i = 0; i < 256; ++i)
    info->map[i] = i >= 0x80 && i < 0xa0 ? kCp1252[i - 0x80] : i;
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// The result is put after the line number in the message of al_parser_, so each text is a fragment
// without capital or full stop.
std::string texto_error_expat(XML_Error e) {
  switch (e) {
  case XML_ERROR_INVALID_TOKEN:
    return "un carácter o una marca no válidos";
  case XML_ERROR_TAG_MISMATCH:
    return "etiquetas mal cerradas";
  case XML_ERROR_UNDEFINED_ENTITY:
    return "una entidad no definida";
  case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
    return "datos tras el final del documento";
  case XML_ERROR_DUPLICATE_ATTRIBUTE:
    return "un atributo repetido";
  case XML_ERROR_UNKNOWN_ENCODING:
    return "una codificación de caracteres desconocida";
  case XML_ERROR_INCORRECT_ENCODING:
    return "una codificación de caracteres incoherente";
  default:
    return "XML mal formado";
  }
}

// Errors that mean "cut short" when they appear on the final call. expat answers
// XML_ERROR_NO_ELEMENTS also when the input ends with elements still open, which is what a
// download interrupted between two programmes looks like.
bool es_final_prematuro(XML_Error e) {
  return e == XML_ERROR_NO_ELEMENTS || e == XML_ERROR_UNCLOSED_TOKEN ||
         e == XML_ERROR_PARTIAL_CHAR || e == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

// Owns a prepared statement. cerrar() may run more than once, because finalizing a null statement
// does nothing; cerrar_base() relies on that, as the destructor runs again later. A copy would
// finalize the same statement twice, so it is not to be copied.
struct Sentencia {
  sqlite3_stmt *s = nullptr;
  void cerrar() {
    sqlite3_finalize(s);
    s = nullptr;
  }
  ~Sentencia() { cerrar(); }
};

} // namespace

// All the state of one run. Nothing here is reset for a second guide: an Impl serves a single file
// from abrir() to completar().
struct Indexador::Impl {
  Limites limites;
  // Shared with the Indexador and atomic, so a cancellation can be requested from another thread
  // while this one is parsing or inside a long SQL statement.
  std::shared_ptr<std::atomic<bool>> cancelado;
  std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();
  fs::path ruta;
  sqlite3 *db = nullptr;
  Sentencia ins_canal, ins_nombre, ins_programa;
  std::optional<std::string> error;
  Recuento recuento;
  // recibidos counts bytes as they arrive, descomprimidos after inflating, and al_parser after the
  // UTF-8 repair, which lengthens the text. ultimo_evento is an offset in that last stream, so it
  // may be compared only with al_parser.
  std::uint64_t recibidos = 0, descomprimidos = 0, al_parser = 0, ultimo_evento = 0;

  // gzip: decided on the first two bytes.
  std::string primeros;
  // fin_gzip means the current gzip member has ended; completar() takes a gzip guide without it as
  // truncated.
  bool decidido = false, gzip = false, fin_gzip = false;
  z_stream z{};
  bool z_abierto = false;
  std::string salida_z;

  // UTF-8 repair: off when the XML declaration names another encoding.
  std::string declaracion;
  bool declaracion_vista = false, reparar = true;
  // pendiente holds the first bytes of a UTF-8 sequence cut by the end of a chunk; reparado is a
  // work buffer kept as a member so its memory is reused between chunks.
  std::string pendiente, reparado;

  XML_Parser p = nullptr;
  int profundidad = 0;
  bool raiz = false;
  // Which second-level element is open. Elements of other names leave it at Nada, so their
  // children are passed over.
  enum class En { Nada, Canal, Programa } en = En::Nada;
  Campo campo = Campo::Ninguno;
  int profundidad_campo = 0;
  // Where character data goes, or null when the current text is not wanted. It points into canal,
  // prog or episodio_texto, so it must be cleared before those are reset or their vector grows;
  // cierra() does so when the field's element closes.
  std::string *destino = nullptr;

  struct Canal {
    std::string id, icono;
    std::vector<std::string> nombres;
  } canal;
  // The raw texts of the open programme. Dates stay as strings until its closing tag, when
  // guardar_programa() decides whether the whole entry is valid.
  struct Programa {
    std::string inicio, fin, canal, titulo, subtitulo, descripcion, categoria, episodio,
        sistema_episodio, clasificacion, icono;
    bool en_clasificacion = false;
    // Episode built from the "xmltv_ns" numbering, used only if no other system gave a text in
    // episodio.
    std::string episodio_ns;
  } prog;
  std::string episodio_texto;

  // From the guide's channel id, compared exactly, to its row in canales. Programmes are resolved
  // through it as they close, so a channel must come before its programmes.
  std::unordered_map<std::string, std::int64_t> ids;
  // The last programme kept on a channel. The minimum values let the first one through whatever
  // its date.
  struct Ultimo {
    std::int64_t inicio = std::numeric_limits<std::int64_t>::min();
    std::int64_t fin = std::numeric_limits<std::int64_t>::min();
  };
  std::vector<Ultimo> ultimos; // by channel row id - 1
  bool desordenado = false, sin_fin = false;
  std::int64_t max_duracion = 0;

  ~Impl() {
    if (p) XML_ParserFree(p);
    if (z_abierto) inflateEnd(&z);
    cerrar_base();
  }

  // Statements go first: sqlite3_close_v2 keeps the connection, and with it the file, alive while
  // a statement remains. Leaving db null also tells the Indexador destructor that the file is no
  // longer being written.
  void cerrar_base() {
    ins_canal.cerrar();
    ins_nombre.cerrar();
    ins_programa.cerrar();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  // The first error wins, so a failure caused by the stop itself cannot hide its cause. A parser
  // stopped with XML_FALSE cannot be resumed: XML_Parse returns an error and al_parser_ finds
  // `error` already set.
  void fallar(std::string m) {
    if (!error) error = std::move(m);
    if (p) XML_StopParser(p, XML_FALSE);
  }

  // Asked before each chunk, after each inflated buffer and, through SQLite's progress handler,
  // during long statements. It records the reason itself, so callers only need to stop.
  bool cortar_si_hace_falta() {
    if (error) return true;
    if (cancelado->load()) {
      fallar(kCancelado);
    } else if (std::chrono::steady_clock::now() - inicio > limites.max_tiempo) {
      fallar("Guía: se ha superado el tiempo máximo de indexado (" +
             std::to_string(limites.max_tiempo.count() / 60) + " min).");
    }
    return error.has_value();
  }

  void sql(const char *s) {
    char *e = nullptr;
    if (sqlite3_exec(db, s, nullptr, nullptr, &e) != SQLITE_OK) {
      std::string m = e ? e : "error desconocido";
      // The message is copied before this because SQLite allocated it, and freeing null is
      // harmless.
      sqlite3_free(e);
      throw std::runtime_error(m);
    }
  }

  void preparar(Sentencia &st, const char *s) {
    if (sqlite3_prepare_v2(db, s, -1, &st.s, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  }

  void abrir() {
    if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error("Guía: no se ha podido crear el índice en la carpeta de datos.");
    // A new file that is thrown away if anything goes wrong: no journal, no syncs while it
    // is written; it is synced once, whole, before it is swapped in.
    sql("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
        "PRAGMA cache_size=-32768; PRAGMA temp_store=FILE;");
    sql(kEsquema);
    // One transaction covers every row until the COMMIT in completar(), so no row pays for a
    // commit of its own.
    sql("BEGIN");
    // Prepared after the schema has run, since SQLite resolves table and column names when it
    // prepares.
    preparar(ins_canal, "INSERT INTO canales(xmltv_id, xmltv_id_min, nombre, nombres, icono) "
                        "VALUES(?,?,?,?,?)");
    preparar(ins_nombre, "INSERT INTO nombres(normalizado, canal) VALUES(?,?)");
    preparar(ins_programa,
             "INSERT INTO programas(canal, inicio, fin, titulo, subtitulo, descripcion, "
             "categoria, episodio, clasificacion, icono) VALUES(?,?,?,?,?,?,?,?,?,?)");
    // Called about every 200000 steps of SQLite's virtual machine. Returning 1 interrupts the
    // statement, which then fails as an exception; the cancellation or timeout is already in
    // `error` by then. Without it, the final CREATE INDEX or UPDATE could not be cancelled.
    sqlite3_progress_handler(
        db, 200000,
        [](void *yo) { return static_cast<Impl *>(yo)->cortar_si_hace_falta() ? 1 : 0; }, this);
  }

  void crear_parser() {
    p = XML_ParserCreate(nullptr);
    if (!p) throw std::runtime_error("Guía: no hay memoria para leer la guía.");
    XML_SetUserData(p, this);
    // The DTD is never read, and no entity is ever declared: only the five predefined ones
    // and character references are expanded.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    // The declaration alone is enough to refuse the guide, even if the entity is never used. A
    // system identifier tells an external entity from an internal one.
    XML_SetEntityDeclHandler(p, [](void *yo, const XML_Char *, int, const XML_Char *, int,
                                   const XML_Char *, const XML_Char *sistema, const XML_Char *,
                                   const XML_Char *) {
      static_cast<Impl *>(yo)->fallar(
          sistema ? "Guía rechazada: declara una entidad externa (no se leen archivos ajenos)."
                  : "Guía rechazada: declara entidades XML (posible bomba de entidades).");
    });
    XML_SetUnknownEncodingHandler(p, codificacion_desconocida, nullptr);
    XML_SetElementHandler(
        p,
        [](void *yo, const XML_Char *n, const XML_Char **a) {
          static_cast<Impl *>(yo)->abre(n, a);
        },
        [](void *yo, const XML_Char *n) { static_cast<Impl *>(yo)->cierra(n); });
    // expat may deliver one text in several pieces, split at entities, line ends or chunk limits,
    // and without a terminating zero. Each is appended with its length.
    XML_SetCharacterDataHandler(p, [](void *yo, const XML_Char *s, int n) {
      auto *i = static_cast<Impl *>(yo);
      i->evento();
      if (i->destino) anadir_acotado(*i->destino, std::string_view(s, n), tope(i->campo));
    });
    XML_SetCommentHandler(p, [](void *yo, const XML_Char *) { static_cast<Impl *>(yo)->evento(); });
  }

  // Notes how far expat has got. If it swallows more than max_marca bytes without another event,
  // it is holding one huge token in memory, and al_parser_ refuses the guide. Comments count as
  // events too, so a file with many of them is not mistaken for one such token.
  void evento() { ultimo_evento = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(p)); }

  // Starts a field at the current depth. Text inside nested elements goes to the same field: in
  // <title>a<b>c</b></title> the closing of b, one level deeper, does not end the capture, and the
  // title is "ac".
  void capturar(Campo c, std::string &d) {
    campo = c;
    destino = &d;
    profundidad_campo = profundidad;
  }

  // Works by depth: 1 is the root, 2 a channel or programme, 3 their fields, and 4 the value
  // inside a rating. A known name at another depth is ignored. Apart from episode-num, a field is
  // captured only while it is still empty, so the first one with text wins among translations.
  void abre(std::string_view n, const XML_Char **a) {
    evento();
    ++profundidad;
    if (profundidad == 1) {
      if (n != "tv") return fallar("Guía: el archivo no es una guía XMLTV (falta <tv>).");
      raiz = true;
    } else if (profundidad == 2) {
      if (n == "channel") {
        en = En::Canal;
        canal = {};
        if (auto id = atributo(a, "id")) anadir_acotado(canal.id, id, 256);
      } else if (n == "programme") {
        en = En::Programa;
        prog = {};
        episodio_texto.clear();
        if (auto v = atributo(a, "start")) anadir_acotado(prog.inicio, v, 64);
        if (auto v = atributo(a, "stop")) anadir_acotado(prog.fin, v, 64);
        if (auto v = atributo(a, "channel")) anadir_acotado(prog.canal, v, 256);
      }
    } else if (profundidad == 3 && en == En::Canal) {
      if (n == "display-name" && canal.nombres.size() < kMaxNombres) {
        // The pointer to back() stays valid because another display-name can only open after this
        // one has closed and cleared destino, so the vector never grows during a capture.
        canal.nombres.emplace_back();
        capturar(Campo::Nombre, canal.nombres.back());
      } else if (n == "icon" && canal.icono.empty()) {
        if (auto v = atributo(a, "src")) anadir_acotado(canal.icono, v, 1024);
      }
    } else if (profundidad == 3 && en == En::Programa) {
      if (n == "title" && prog.titulo.empty())
        capturar(Campo::Titulo, prog.titulo);
      else if (n == "sub-title" && prog.subtitulo.empty())
        capturar(Campo::Subtitulo, prog.subtitulo);
      else if (n == "desc" && prog.descripcion.empty())
        capturar(Campo::Descripcion, prog.descripcion);
      else if (n == "category" && prog.categoria.empty())
        capturar(Campo::Categoria, prog.categoria);
      else if (n == "episode-num") {
        auto s = atributo(a, "system");
        prog.sistema_episodio = s ? s : "";
        // An entry may carry several episode-num elements, so each is read into this scratch text
        // and fijar_episodio() decides at its end where it belongs.
        episodio_texto.clear();
        capturar(Campo::Episodio, episodio_texto);
      } else if (n == "rating") {
        prog.en_clasificacion = true;
      } else if (n == "icon" && prog.icono.empty()) {
        if (auto v = atributo(a, "src")) anadir_acotado(prog.icono, v, 1024);
      }
    } else if (profundidad == 4 && en == En::Programa && prog.en_clasificacion && n == "value" &&
               prog.clasificacion.empty()) {
      capturar(Campo::Valor, prog.clasificacion);
    }
  }

  void cierra(std::string_view n) {
    evento();
    if (destino && profundidad == profundidad_campo) {
      if (campo == Campo::Episodio) fijar_episodio();
      destino = nullptr;
      campo = Campo::Ninguno;
    }
    if (profundidad == 3 && n == "rating") prog.en_clasificacion = false;
    if (profundidad == 2) {
      // Exceptions are caught here because this runs inside a callback from expat, which is C code
      // and cannot be unwound.
      try {
        if (en == En::Canal) guardar_canal();
        if (en == En::Programa) guardar_programa();
      } catch (const std::exception &) {
        // A cancellation or timeout noticed by the progress handler also arrives as a SQL failure;
        // asking first reports the real cause instead of a write error.
        fallar(cortar_si_hace_falta() ? *error : "Guía: no se ha podido escribir el índice.");
      }
      en = En::Nada;
    }
    // Lowered last, since every test above needs the depth of the element being closed.
    --profundidad;
  }

  // "onscreen" as it is; "xmltv_ns" ("season.episode.part", from zero) as "T2 E5".
  void fijar_episodio() {
    auto t = recortado(episodio_texto);
    if (prog.sistema_episodio == "xmltv_ns") {
      auto p1 = t.find('.');
      auto p2 = p1 == std::string::npos ? p1 : t.find('.', p1 + 1);
      // Reads one part, dropping the total after a slash and counting from one: "4/10" gives 5.
      // Empty or non-numeric parts give nothing, and the limit of six digits keeps std::stol
      // within range.
      auto numero = [](std::string s) -> std::optional<long> {
        s = recortado(s);
        if (auto barra = s.find('/'); barra != std::string::npos) s = recortado(s.substr(0, barra));
        if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos)
          return std::nullopt;
        return std::stol(s) + 1;
      };
      if (p1 == std::string::npos) return;
      auto t_ = numero(t.substr(0, p1));
      // Without a second dot the rest of the text is the episode. "1.4.0/2" gives "T2 E5", ".4."
      // gives "E5", and ".." gives nothing and leaves the field unset.
      auto e_ = numero(t.substr(p1 + 1, p2 == std::string::npos ? p2 : p2 - p1 - 1));
      std::string r;
      if (t_) r = "T" + std::to_string(*t_);
      if (e_) r += (r.empty() ? "E" : " E") + std::to_string(*e_);
      if (!r.empty() && prog.episodio_ns.empty()) prog.episodio_ns = r;
    } else if (prog.episodio.empty() && !t.empty()) {
      prog.episodio = t;
    }
  }

  // Stores an empty text as NULL. SQLITE_STATIC makes SQLite read the caller's memory directly, so
  // v must stay alive and unchanged until paso() has run; a temporary must not be passed.
  static void texto(sqlite3_stmt *s, int i, const std::string &v) {
    if (v.empty())
      sqlite3_bind_null(s, i);
    else
      sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }

  void paso(sqlite3_stmt *s) {
    int r = sqlite3_step(s);
    // Reset before the result is checked, so the statement can be used again and does not hold the
    // transaction open. Bindings survive a reset, which is why each insert binds all of its
    // columns.
    sqlite3_reset(s);
    if (r != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  }

  void guardar_canal() {
    // The first channel with a given id is kept and its repeats are ignored, names included.
    if (canal.id.empty() || ids.count(canal.id)) return;
    // Channels past the limit are dropped without failing the guide; their programmes then count
    // as canales_desconocidos.
    if (ids.size() >= limites.max_canales) return;
    std::vector<std::string> nombres;
    std::string juntos;
    for (auto &n : canal.nombres) {
      auto t = recortado(n);
      if (t.empty()) continue;
      if (!juntos.empty()) juntos += '\n';
      juntos += t;
      nombres.push_back(std::move(t));
    }
    auto id_min = minusculas_ascii(canal.id);
    // A channel without a usable display-name is shown by its id, but gets no row in nombres.
    const std::string &nombre = nombres.empty() ? canal.id : nombres.front();
    texto(ins_canal.s, 1, canal.id);
    sqlite3_bind_text(ins_canal.s, 2, id_min.data(), static_cast<int>(id_min.size()),
                      SQLITE_STATIC);
    texto(ins_canal.s, 3, nombre);
    // Bound directly rather than through texto(), so a channel without names stores an empty text
    // here and not NULL.
    sqlite3_bind_text(ins_canal.s, 4, juntos.data(), static_cast<int>(juntos.size()),
                      SQLITE_STATIC);
    texto(ins_canal.s, 5, canal.icono);
    paso(ins_canal.s);
    // Read before the inserts into nombres, which change the connection's last row id.
    std::int64_t fila = sqlite3_last_insert_rowid(db);
    ids.emplace(canal.id, fila);
    // Rows of the new table are numbered from 1 without gaps, so row 1 uses ultimos[0] and the
    // vector always has one entry per channel.
    ultimos.resize(static_cast<std::size_t>(fila));
    std::vector<std::string> vistos;
    for (const auto &n : nombres) {
      auto norma = normalizar_nombre(n);
      // Two display-names that normalize to the same text give a single row for this channel.
      if (norma.empty() || std::find(vistos.begin(), vistos.end(), norma) != vistos.end()) continue;
      texto(ins_nombre.s, 1, norma);
      sqlite3_bind_int64(ins_nombre.s, 2, fila);
      paso(ins_nombre.s);
      vistos.push_back(std::move(norma));
    }
    ++recuento.canales;
  }

  void guardar_programa() {
    auto it = ids.find(prog.canal);
    if (it == ids.end()) {
      ++recuento.canales_desconocidos;
      return;
    }
    // A missing stop is accepted and filled in later, but one that is present and unreadable, not
    // after the start, or more than 48 hours after it discards the programme.
    auto inicio = leer_fecha_xmltv(prog.inicio);
    std::optional<std::int64_t> fin;
    if (!prog.fin.empty()) fin = leer_fecha_xmltv(prog.fin);
    if (!inicio || (!prog.fin.empty() && !fin) ||
        (fin && (*fin <= *inicio || *fin - *inicio > kMaxDuracion))) {
      ++recuento.fechas_no_validas;
      return;
    }
    auto &u = ultimos[static_cast<std::size_t>(it->second - 1)];
    // Checks the overlap while the channel comes in order of start. After 20:00-21:00, one
    // starting at 20:30 is dropped and leaves `u` as it was, so one at 21:00 is still accepted.
    if (*inicio >= u.inicio) {
      if (*inicio < u.fin) {
        ++recuento.solapados;
        return;
      }
    } else {
      desordenado = true; // overlaps are then removed once everything is in
    }
    u.inicio = *inicio;
    // With no stop, the start stands in for the end, so the next programme in order is not counted
    // as overlapping.
    u.fin = fin ? *fin : *inicio;
    if (fin)
      max_duracion = std::max(max_duracion, *fin - *inicio);
    else
      sin_fin = true;
    auto s = ins_programa.s;
    sqlite3_bind_int64(s, 1, it->second);
    sqlite3_bind_int64(s, 2, *inicio);
    if (fin)
      sqlite3_bind_int64(s, 3, *fin);
    else
      sqlite3_bind_null(s, 3);
    // These copies live until the end of the method because texto() only lends their memory to
    // SQLite.
    auto titulo = recortado(prog.titulo), subtitulo = recortado(prog.subtitulo),
         desc = recortado(prog.descripcion), cat = recortado(prog.categoria),
         valor = recortado(prog.clasificacion);
    texto(s, 4, titulo);
    texto(s, 5, subtitulo);
    texto(s, 6, desc);
    texto(s, 7, cat);
    texto(s, 8, prog.episodio.empty() ? prog.episodio_ns : prog.episodio);
    texto(s, 9, valor);
    texto(s, 10, prog.icono);
    paso(s);
    ++recuento.programas;
  }

  // ---- bytes → XML ----

  void al_parser_(const char *d, std::size_t n, bool final) {
    al_parser += n;
    if (XML_Parse(p, d, static_cast<int>(n), final ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
      if (error) return;
      auto e = XML_GetErrorCode(p);
      if (final && es_final_prematuro(e))
        return fallar("Guía incompleta: el archivo termina a mitad.");
      return fallar("Guía: el archivo no es XML válido (línea " +
                    std::to_string(XML_GetCurrentLineNumber(p)) + ": " + texto_error_expat(e) +
                    ").");
    }
    if (al_parser - ultimo_evento > limites.max_marca)
      fallar("Guía rechazada: contiene una marca o un texto de tamaño desmesurado.");
  }

  // Bytes that are not UTF-8 in a guide said (or assumed) to be UTF-8 are read as Latin-1,
  // the usual mistake, instead of stopping at the first accent.
  void reparar_y_pasar(std::string_view d, bool final) {
    if (!reparar) return al_parser_(d.data(), d.size(), final);
    std::string_view entrada = d;
    // The bytes held from the previous chunk go in front, so the cut sequence is examined whole.
    if (!pendiente.empty()) {
      pendiente.append(d);
      entrada = pendiente;
    }
    const auto *b = reinterpret_cast<const unsigned char *>(entrada.data());
    std::size_t n = entrada.size(), i = 0, limpio = 0;
    reparado.clear();
    bool cambiado = false;
    std::size_t corte = n;
    while (i < n) {
      if (b[i] < 0x80) {
        ++i;
        continue;
      }
      int l = largo_utf8(b + i, n - i);
      if (l > 0) {
        i += static_cast<std::size_t>(l);
      } else if (l < 0 && !final) {
        // A chunk ending in "caf" and c3 passes "caf" on and keeps c3 for the next call. On the
        // final call nothing more can come, so that byte is repaired like any other stray one.
        corte = i; // wait for the rest of the sequence
        break;
      } else {
        if (!cambiado) reparado.reserve(n + 64);
        cambiado = true;
        // limpio marks where the bytes not yet copied begin; they go first, then the stray byte as
        // two. e9 becomes c3 a9, which is "é". Only that byte is replaced, and the scan goes on
        // with the next one.
        reparado.append(entrada.substr(limpio, i - limpio));
        reparado += static_cast<char>(0xc0 | (b[i] >> 6));
        reparado += static_cast<char>(0x80 | (b[i] & 0x3f));
        ++recuento.bytes_latin1;
        limpio = ++i;
      }
    }
    // A copy, because entrada may be a view of pendiente, which is overwritten below once the
    // parser has used the text.
    std::string resto(entrada.substr(corte));
    if (cambiado) {
      reparado.append(entrada.substr(limpio, corte - limpio));
      al_parser_(reparado.data(), reparado.size(), final);
    } else {
      al_parser_(entrada.data(), corte, final);
    }
    pendiente = std::move(resto);
  }

  void xml(std::string_view d, bool final) {
    descomprimidos += d.size();
    if (descomprimidos > limites.max_descomprimido)
      return fallar("Guía rechazada: supera el tamaño máximo admitido (" +
                    std::to_string(limites.max_descomprimido >> 20) + " MB sin comprimir).");
    // The ratio is judged only past umbral_proporcion, since a small, repetitive guide can
    // compress very well. recibidos already includes the whole chunk being inflated.
    if (gzip && descomprimidos > limites.umbral_proporcion &&
        static_cast<double>(descomprimidos) >
            limites.max_proporcion * static_cast<double>(recibidos))
      return fallar("Guía rechazada: el archivo comprimido se expande de forma desmesurada "
                    "(posible bomba gzip).");
    if (!declaracion_vista && declaracion.empty() && d.size() >= 2) {
      // UTF-16 with its byte-order mark is expat's to decode (the first call has at least two
      // bytes: entrada() holds them back to look for gzip).
      auto b0 = static_cast<unsigned char>(d[0]), b1 = static_cast<unsigned char>(d[1]);
      if ((b0 == 0xff && b1 == 0xfe) || (b0 == 0xfe && b1 == 0xff)) {
        reparar = false;
        declaracion_vista = true;
      }
    }
    if (!declaracion_vista) {
      // Whether the declaration names an encoding other than UTF-8 decides the repair. The
      // declaration is ASCII, so what goes to the parser before the decision is the same.
      declaracion.append(d.substr(0, std::min<std::size_t>(d.size(), 512 - declaracion.size())));
      auto cierre = declaracion.find("?>");
      if (cierre != std::string::npos || declaracion.size() >= 512 || final) {
        declaracion_vista = true;
        auto abre = declaracion.find("<?xml");
        // The declaration must be at the start; up to three bytes before it leave room for a UTF-8
        // byte-order mark.
        if (abre != std::string::npos && abre <= 3 && cierre != std::string::npos) {
          auto decl = minusculas_ascii(declaracion.substr(0, cierre));
          auto enc = decl.find("encoding");
          auto q = enc == std::string::npos ? enc : decl.find_first_of("\"'", enc);
          if (q != std::string::npos) {
            // The text between the quotes: encoding="ISO-8859-1" gives "iso-8859-1" and turns the
            // repair off, leaving the bytes to expat. With no encoding named, the repair stays on.
            auto nombre = decl.substr(q + 1, decl.find_first_of("\"'", q + 1) - q - 1);
            reparar = nombre == "utf-8" || nombre == "utf8";
          }
        }
      }
    }
    reparar_y_pasar(d, final);
  }

  void inflar(std::string_view d, bool final) {
    if (!z_abierto) {
      // Adding 16 to the window bits makes zlib accept only the gzip wrapper and check its
      // trailer.
      if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fallar("Guía: no hay memoria.");
      z_abierto = true;
      salida_z.resize(kPasoInflado);
    }
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(d.data()));
    z.avail_in = static_cast<uInt>(d.size());
    while ((z.avail_in > 0 || final) && !error) {
      if (fin_gzip) {
        // Another gzip member may follow (concatenated files); anything else is ignored.
        if (z.avail_in >= 2 && z.next_in[0] == 0x1f && z.next_in[1] == 0x8b) {
          // Starts the next member on the same buffers; the input pointer and count are kept, so
          // reading goes on at its header.
          inflateReset(&z);
          fin_gzip = false;
        } else {
          z.avail_in = 0;
          break;
        }
      }
      z.next_out = reinterpret_cast<Bytef *>(salida_z.data());
      z.avail_out = static_cast<uInt>(salida_z.size());
      int r = inflate(&z, Z_NO_FLUSH);
      std::size_t n = salida_z.size() - z.avail_out;
      if (r == Z_STREAM_END) fin_gzip = true;
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
        return fallar("Guía: el archivo comprimido está dañado (gzip no válido).");
      if (n > 0) xml(std::string_view(salida_z.data(), n), false);
      // No output and no input left, or no progress possible: on a final call the loop condition
      // stays true, so this is what ends it.
      if (n == 0 && (r == Z_BUF_ERROR || z.avail_in == 0)) break;
      if (cortar_si_hace_falta()) return;
    }
  }

  void entrada(std::string_view d, bool final) {
    recibidos += d.size();
    if (!decidido) {
      // The first chunk may hold a single byte, so bytes are gathered until there are two to
      // compare with the gzip signature. On a final call even fewer are let through, and the
      // parser then reports the empty or cut file.
      primeros.append(d);
      if (primeros.size() < 2 && !final) return;
      decidido = true;
      gzip = primeros.size() >= 2 && static_cast<unsigned char>(primeros[0]) == 0x1f &&
             static_cast<unsigned char>(primeros[1]) == 0x8b;
      std::string todo = std::move(primeros);
      primeros.clear();
      return gzip ? inflar(todo, final) : xml(todo, final);
    }
    if (gzip)
      inflar(d, final);
    else
      xml(d, final);
  }

  // Order matters: the parser must finish without error before the rows are trusted, overlaps are
  // removed before missing stops are filled from the next start, and the file is closed before it
  // is synced.
  void completar() {
    if (gzip && !fin_gzip) return fallar("Guía incompleta: el archivo comprimido termina a mitad.");
    // Moved out first because reparar_y_pasar() puts pendiente before its argument; leaving it
    // there would feed those bytes twice.
    std::string resto = std::move(pendiente);
    pendiente.clear();
    reparar_y_pasar(resto, true);
    if (error) return;
    if (!raiz) return fallar("Guía: el archivo no es una guía XMLTV (falta <tv>).");
    if (recuento.programas == 0) return fallar("Guía: el archivo no tiene ningún programa válido.");
    try {
      // Built after the inserts, which is cheaper than updating it row by row, and before the
      // statements below, which look programmes up by channel and start.
      sql("CREATE INDEX programas_canal ON programas(canal, inicio)");
      if (desordenado) {
        // Out of order, overlaps could not be seen on the way: keep the earliest of each
        // overlapping run.
        sql("DELETE FROM programas WHERE rowid IN (SELECT rowid FROM (SELECT rowid, inicio, "
            "MAX(fin) OVER (PARTITION BY canal ORDER BY inicio, rowid ROWS BETWEEN UNBOUNDED "
            "PRECEDING AND 1 PRECEDING) AS antes FROM programas) WHERE antes > inicio)");
        // Must directly follow the DELETE, as it gives the rows changed by the latest one. It
        // moves those programmes from the kept count to the overlapping one.
        auto quitados = sqlite3_changes(db);
        recuento.solapados += quitados;
        recuento.programas -= quitados;
      }
      // A programme at 20:00 without a stop ends at 20:45 if the next on its channel starts then;
      // the last one, at 23:00, ends at 00:00.
      if (sin_fin) {
        sql(("UPDATE programas SET fin = coalesce((SELECT min(p.inicio) FROM programas p "
             "WHERE p.canal = programas.canal AND p.inicio > programas.inicio), inicio + " +
             std::to_string(kDuracionSinFin) + ") WHERE fin IS NULL")
                .c_str());
        max_duracion = std::max(max_duracion, kMaxDuracion);
      }
      sql("CREATE INDEX canales_id ON canales(xmltv_id)");
      sql("CREATE INDEX canales_id_min ON canales(xmltv_id_min)");
      sql("CREATE INDEX nombres_normalizado ON nombres(normalizado)");
      // Declared inside the try so it is finalized before cerrar_base() closes the connection.
      Sentencia meta;
      preparar(meta, "INSERT INTO meta(clave, valor) VALUES(?, ?)");
      auto poner = [&](const char *clave, std::int64_t v) {
        sqlite3_bind_text(meta.s, 1, clave, -1, SQLITE_STATIC);
        sqlite3_bind_int64(meta.s, 2, v);
        paso(meta.s);
      };
      poner("formato", kFormatoIndice);
      poner("max_duracion", max_duracion);
      poner("canales", recuento.canales);
      poner("programas", recuento.programas);
      sql("COMMIT");
      // Readers open it in WAL mode; the file carries the mode in its header.
      sql("PRAGMA locking_mode=NORMAL; PRAGMA journal_mode=WAL;");
      // Moves what the WAL still holds into the main file and empties it, because only the main
      // file is synced below.
      sql("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception &e) {
      if (!cortar_si_hace_falta()) fallar("Guía: no se ha podido completar el índice.");
      return;
    }
    cerrar_base();
    sincronizar_archivo(ruta);
  }
};

// Whatever an interrupted run left at the same path is removed first, so the schema is created in
// an empty file. If opening fails, the partial file is removed here, because the destructor does
// not run for an object whose constructor throws.
Indexador::Indexador(fs::path destino, Limites limites)
    : nueva_(destino.string() + ".nuevo"), cancelado_(std::make_shared<std::atomic<bool>>(false)),
      impl_(std::make_unique<Impl>()) {
  borrar_indice(nueva_);
  impl_->limites = limites;
  impl_->cancelado = cancelado_;
  impl_->ruta = nueva_;
  try {
    impl_->abrir();
    impl_->crear_parser();
  } catch (const std::exception &) {
    impl_.reset();
    borrar_indice(nueva_);
    throw std::runtime_error("Guía: no se ha podido crear el índice en la carpeta de datos.");
  }
}

Indexador::~Indexador() {
  // Only a successful terminar() leaves the base closed with no error. In any other case,
  // including an Indexador dropped halfway, the file goes, after the reset has closed its
  // connection.
  bool completo = impl_ && !impl_->db && !impl_->error;
  impl_.reset();
  if (!completo) borrar_indice(nueva_);
}

// Returns nothing while all goes well. After a failure, later calls return the same error and
// ignore their data, so a caller may stop at the first one.
std::optional<std::string> Indexador::alimentar(std::string_view datos) {
  auto &i = *impl_;
  if (i.cortar_si_hace_falta()) return i.error;
  i.entrada(datos, false);
  return i.error;
}

// To be called once, after the last chunk. On success the finished file stays at the ".nuevo" path
// for the caller to install; on failure it is closed and then deleted.
std::optional<std::string> Indexador::terminar() {
  auto &i = *impl_;
  if (!i.cortar_si_hace_falta()) {
    // Fewer than two bytes ever arrived, so they are still held in primeros; passing them as final
    // input gives the proper error for an empty file.
    if (!i.decidido) i.entrada({}, true);
    if (!i.error) i.completar();
  }
  if (i.error) {
    i.cerrar_base();
    borrar_indice(nueva_);
  }
  return i.error;
}

// The reference points into the Indexador and is valid only while it lives; the counts remain
// readable after a failure.
const Recuento &Indexador::recuento() const {
  return impl_->recuento;
}
std::uint64_t Indexador::recibidos() const {
  return impl_->recibidos;
}
std::uint64_t Indexador::descomprimidos() const {
  return impl_->descomprimidos;
}

} // namespace lumo::guia
