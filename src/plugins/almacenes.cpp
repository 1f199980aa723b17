#include "plugins/almacenes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>

namespace lumo {

namespace fs = std::filesystem;

namespace {

std::string sello_fecha() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

void sincronizar_carpeta(const fs::path& carpeta) {
  int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The reason a save failed, in the user's language for the causes a user can act on.
ErrorAlmacen error_al_guardar(int e) {
  std::string causa;
  switch (e) {
    case ENOSPC: causa = "no queda espacio en el disco"; break;
    case EDQUOT: causa = "se ha agotado la cuota de disco del usuario"; break;
    case EROFS: causa = "la carpeta de datos es de solo lectura"; break;
    case EACCES:
    case EPERM: causa = "no hay permiso para escribir en la carpeta de datos"; break;
    case EIO: causa = "error de entrada o salida del disco"; break;
    case EFBIG: causa = "el archivo supera el tamaño máximo que admite el sistema"; break;
    case ENOENT:
    case ENOTDIR: causa = "la carpeta de datos no existe y no se ha podido crear"; break;
    case EMFILE:
    case ENFILE: causa = "hay demasiados archivos abiertos"; break;
    default: causa = "error del sistema número " + std::to_string(e);
  }
  return ErrorAlmacen("No se ha podido guardar: " + causa);
}

// A save cut short (the process killed between creating its temporary file and renaming
// it) leaves ".<store>.XXXXXX" behind: the next load of that store removes it, so crashes
// do not pile up copies of the store in the data folder.
void quitar_temporales(const fs::path& carpeta, const std::string& archivo) {
  const std::string prefijo = "." + archivo + ".";
  std::error_code ec;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    auto nombre = it->path().filename().string();
    std::error_code ec_tipo;
    if (nombre.size() == prefijo.size() + 6 && nombre.compare(0, prefijo.size(), prefijo) == 0 &&
        it->symlink_status(ec_tipo).type() == fs::file_type::regular)
      fs::remove(it->path(), ec_tipo);
  }
}

const Json& arg(const Json& args, const char* clave) {
  auto it = args.find(clave);
  if (it == args.end())
    throw ErrorAlmacen(std::string("Falta el argumento «") + clave + "» del almacén.");
  return *it;
}

}  // namespace

bool nombre_almacen_valido(const std::string& archivo) {
  // Store files only: the data folder also holds the web view's profile and downloaded
  // installers, which a store must never read, move aside or overwrite.
  constexpr std::string_view kExtension = ".json";
  if (archivo.size() <= kExtension.size() || archivo.size() > 200 || archivo.front() == '.')
    return false;
  if (!std::string_view(archivo).ends_with(kExtension)) return false;
  for (unsigned char c : archivo)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  return true;
}

void escribir_atomico(const fs::path& destino, const std::string& contenido) {
  std::string plantilla = (destino.parent_path() / ("." + destino.filename().string() + ".XXXXXX"));
  int fd = ::mkstemp(plantilla.data());  // created with mode 0600
  if (fd < 0) throw error_al_guardar(errno);
  const char* p = contenido.data();
  size_t quedan = contenido.size();
  while (quedan > 0) {
    ssize_t n = ::write(fd, p, quedan);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ::unlink(plantilla.c_str());
      throw error_al_guardar(e);
    }
    p += n;
    quedan -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(plantilla.c_str());
    throw error_al_guardar(e);
  }
  if (::rename(plantilla.c_str(), destino.c_str()) != 0) {
    int e = errno;
    ::unlink(plantilla.c_str());
    throw error_al_guardar(e);
  }
  sincronizar_carpeta(destino.parent_path());
}

namespace {

using Valores = Almacenes::Valores;
using Texto = Almacenes::Texto;

Valores::iterator buscar_clave(Valores& datos, const std::string& k) {
  return std::find_if(datos.begin(), datos.end(), [&](const auto& e) { return e.first == k; });
}

// The exact size of the store file `texto_del_almacen` writes.
std::size_t bytes_del_almacen(const Valores& datos) {
  std::size_t total = 2;
  for (const auto& [k, v] : datos) total += Json(k).dump().size() + 1 + v->size();
  if (!datos.empty()) total += datos.size() - 1;  // the commas
  return total;
}

// The store file: one JSON object of the keys in order, each with its value's text.
std::string texto_del_almacen(const Valores& datos) {
  std::size_t total = 2;
  for (const auto& [k, v] : datos) total += k.size() + v->size() + 8;
  std::string t;
  t.reserve(total);
  t += '{';
  bool primero = true;
  for (const auto& [k, v] : datos) {
    if (!primero) t += ',';
    primero = false;
    t += Json(k).dump();
    t += ':';
    t += *v;
  }
  t += '}';
  return t;
}

std::string clave_de(const Json& args) {
  const Json& k = arg(args, "key");
  if (!k.is_string()) throw ErrorAlmacen("La clave del almacén debe ser una cadena.");
  return k.get<std::string>();
}

// ---- The members of a stored object, found without parsing their values ----

bool es_blanco_json(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t saltar_blancos(std::string_view t, std::size_t i) {
  while (i < t.size() && es_blanco_json(t[i])) ++i;
  return i;
}

// `i` at the opening quote of a string: the position after its closing quote.
std::size_t fin_de_cadena(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') ++i;
    else if (t[i] == '"') return i + 1;
  }
  return std::string_view::npos;
}

// `i` at the first character of a value: the position after it.
std::size_t fin_de_valor(std::string_view t, std::size_t i) {
  if (i >= t.size()) return std::string_view::npos;
  if (t[i] == '"') return fin_de_cadena(t, i);
  if (t[i] == '{' || t[i] == '[') {
    std::size_t profundidad = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        i = fin_de_cadena(t, i);
        if (i == std::string_view::npos) return i;
        continue;
      }
      if (c == '{' || c == '[') ++profundidad;
      else if ((c == '}' || c == ']') && --profundidad == 0) return i + 1;
      ++i;
    }
    return std::string_view::npos;
  }
  while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !es_blanco_json(t[i])) ++i;
  return i;
}

// The members of `t`, which holds valid JSON (checked before): each key decoded, each value
// as the text it has in `t`, in order; a key given twice keeps its first place and its last
// value, as the parser does. Nothing when `t` is not an object.
std::optional<Valores> miembros_del_objeto(std::string_view t) {
  Valores datos;
  std::size_t i = saltar_blancos(t, 0);
  if (i >= t.size() || t[i] != '{') return std::nullopt;
  i = saltar_blancos(t, i + 1);
  if (i < t.size() && t[i] == '}') return datos;
  while (i < t.size() && t[i] == '"') {
    std::size_t fin_clave = fin_de_cadena(t, i);
    if (fin_clave == std::string_view::npos) return std::nullopt;
    std::string clave = Json::parse(t.substr(i, fin_clave - i)).get<std::string>();
    i = saltar_blancos(t, fin_clave);
    if (i >= t.size() || t[i] != ':') return std::nullopt;
    std::size_t inicio = saltar_blancos(t, i + 1);
    std::size_t fin = fin_de_valor(t, inicio);
    if (fin == std::string_view::npos) return std::nullopt;
    auto valor = std::make_shared<const std::string>(t.substr(inicio, fin - inicio));
    if (auto it = buscar_clave(datos, clave); it != datos.end())
      it->second = std::move(valor);
    else
      datos.emplace_back(std::move(clave), std::move(valor));
    i = saltar_blancos(t, fin);
    if (i < t.size() && t[i] == '}') return datos;
    if (i >= t.size() || t[i] != ',') return std::nullopt;
    i = saltar_blancos(t, i + 1);
  }
  return std::nullopt;
}

}  // namespace

Almacenes::Almacenes(fs::path carpeta, Programador programar, AvisoCambio aviso,
                     std::int64_t max_bytes)
    : carpeta_(std::move(carpeta)), max_bytes_(max_bytes), programar_(std::move(programar)),
      aviso_(std::move(aviso)) {}

Almacenes::~Almacenes() {
  // A read still running on its thread is waited for: it writes nothing but its result.
  for (auto& [_, f] : precargas_)
    if (f.valid()) f.wait();
}

namespace {

struct stat identidad_de(const fs::path& p, bool& existe) {
  struct stat st{};
  existe = ::lstat(p.c_str(), &st) == 0;
  return st;
}

bool misma_identidad(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mode == b.st_mode && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// Reads and parses a store file; moves nothing and records nothing, so it may run on any
// thread. What to do with a file that cannot be used is decided by `aplicar`.
Almacenes::Lectura Almacenes::leer_archivo(const fs::path& p, std::int64_t max_bytes) {
  Lectura l;
  bool existe = false;
  l.identidad = identidad_de(p, existe);
  if (!existe) {
    l.tipo = errno == ENOENT ? Lectura::Ausente : Lectura::FalloLectura;
    return l;
  }
  if (!S_ISREG(l.identidad.st_mode)) {
    l.tipo = Lectura::NoEsArchivo;
    return l;
  }
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    l.tipo = errno == ENOENT ? Lectura::Ausente
             : errno == ELOOP ? Lectura::NoEsArchivo
                              : Lectura::FalloLectura;
    return l;
  }
  // The size is checked before anything is read: a file far larger than any store the page
  // writes is set aside without costing the memory and the start-up time of reading it.
  struct stat st{};
  std::int64_t bytes = ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  std::string texto;
  bool fallo_lectura = false;
  if (bytes <= max_bytes) {
    // One read into a buffer of the file's size; a file that grew meanwhile is read on in
    // steps, never beyond one byte past the bound.
    texto.resize(static_cast<size_t>(bytes));
    size_t hecho = 0;
    for (;;) {
      if (hecho == texto.size()) {
        if (hecho > static_cast<size_t>(max_bytes)) break;
        texto.resize(std::min<size_t>(hecho + 65536, static_cast<size_t>(max_bytes) + 1));
      }
      ssize_t n = ::read(fd, texto.data() + hecho, texto.size() - hecho);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fallo_lectura = n < 0;
        break;
      }
      hecho += static_cast<size_t>(n);
    }
    texto.resize(hecho);
    bytes = std::max(bytes, static_cast<std::int64_t>(hecho));
  }
  ::close(fd);
  l.bytes = bytes;
  if (fallo_lectura) {
    l.tipo = Lectura::FalloLectura;
    return l;
  }
  if (bytes > max_bytes) {
    l.tipo = Lectura::Grande;
    return l;
  }
  // A valid JSON object is split into its members' texts without building a tree: a tree
  // of 100 000 channels costs seconds of parsing on a busy machine and four times the
  // text's memory. Each value keeps the text it has in the file (the file is what this
  // program wrote: each value's compact form).
  std::optional<Valores> miembros;
  // Nesting is bounded as for the page's messages: a value deeper than that cannot have come
  // through the bridge, and writing it out later (`values`, `entries`) would recurse per level.
  if (comprobar_json_acotado(texto) == LecturaJson::Valida) miembros = miembros_del_objeto(texto);
  if (!miembros) {
    l.tipo = Lectura::Danado;
    return l;
  }
  l.datos = std::move(*miembros);
  l.tipo = Lectura::Leido;
  return l;
}

void Almacenes::aplicar(Almacen& a, Lectura l) {
  switch (l.tipo) {
    case Lectura::Leido:
      a.datos = std::move(l.datos);
      return;
    case Lectura::Ausente:
      a.datos.clear();  // a missing file is an empty store
      return;
    case Lectura::NoEsArchivo:
      // A folder, a link or a device under a store's name is not ours to move aside.
      throw ErrorAlmacen("«" + a.archivo + "» no es un archivo de almacén.");
    case Lectura::FalloLectura:
      throw ErrorAlmacen("No se ha podido leer el almacén «" + a.archivo + "».");
    case Lectura::Danado:
    case Lectura::Grande:
      break;
  }
  // Never overwrite what we cannot read: move it aside under a dated name.
  fs::path p = ruta(a.archivo);
  std::string base = a.archivo + ".danado-" + sello_fecha();
  fs::path aparte = ruta(base);
  for (int i = 2; fs::exists(aparte); ++i) aparte = ruta(base + "-" + std::to_string(i));
  std::error_code ec;
  fs::rename(p, aparte, ec);
  if (ec) throw ErrorAlmacen("El almacén «" + a.archivo + "» está dañado y no se ha podido apartar.");
  incidencias_.push_back(
      {a.archivo, aparte.filename().string(), l.tipo == Lectura::Grande ? "grande" : "danado", l.bytes});
  a.datos.clear();
}

void Almacenes::leer_de_disco(Almacen& a) {
  aplicar(a, leer_archivo(ruta(a.archivo), max_bytes_));
}

void Almacenes::precargar(const std::string& archivo) {
  if (!nombre_almacen_valido(archivo) || precargas_.count(archivo)) return;
  for (auto& [_, a] : almacenes_)
    if (a.archivo == archivo) return;
  try {
    precargas_.emplace(archivo, std::async(std::launch::async, &Almacenes::leer_archivo,
                                           ruta(archivo), max_bytes_));
  } catch (const std::system_error&) {
    // No thread to spare: the file is read when the page opens the store, as without this.
  }
}

// The store's content for its first opening: what a read ahead found, if the file is still
// the one it read (same inode, size and times), otherwise a fresh read.
Almacenes::Lectura Almacenes::lectura_inicial(const std::string& archivo) {
  auto it = precargas_.find(archivo);
  if (it != precargas_.end()) {
    auto futuro = std::move(it->second);
    precargas_.erase(it);
    try {
      Lectura l = futuro.get();
      bool existe = false;
      struct stat ahora = identidad_de(ruta(archivo), existe);
      if (l.tipo == Lectura::Ausente ? !existe : existe && misma_identidad(ahora, l.identidad))
        return l;
    } catch (const std::exception&) {
      // Out of memory on the reading thread, say: read again here.
    }
  }
  return leer_archivo(ruta(archivo), max_bytes_);
}

std::int64_t Almacenes::cargar(const std::string& archivo, const Json& opciones) {
  if (!nombre_almacen_valido(archivo)) throw ErrorAlmacen("Nombre de almacén no válido.");
  for (auto& [rid, a] : almacenes_)
    if (a.archivo == archivo) return rid;
  std::error_code ec;
  fs::create_directories(carpeta_, ec);
  ::chmod(carpeta_.c_str(), 0700);
  quitar_temporales(carpeta_, archivo);
  Almacen a;
  a.archivo = archivo;
  if (opciones.is_object()) {
    auto it = opciones.find("autoSave");
    if (it != opciones.end()) {
      if (it->is_boolean()) {
        a.auto_guardado = it->get<bool>();
      } else if (it->is_number_unsigned() || it->is_number_integer()) {
        a.auto_guardado = true;
        a.retraso = std::chrono::milliseconds(std::max<std::int64_t>(0, it->get<std::int64_t>()));
      }
    }
  }
  aplicar(a, lectura_inicial(archivo));
  std::int64_t rid = siguiente_rid_++;
  almacenes_.emplace(rid, std::move(a));
  return rid;
}

Almacenes::Almacen& Almacenes::buscar(const Json& args) {
  const Json& rid = arg(args, "rid");
  if (!rid.is_number_integer()) throw ErrorAlmacen("Identificador de almacén no válido.");
  auto it = almacenes_.find(rid.get<std::int64_t>());
  if (it == almacenes_.end()) throw ErrorAlmacen("El almacén no está abierto.");
  return it->second;
}

void Almacenes::guardar(Almacen& a) {
  // A file over the read bound would be set aside, with every key in it, at the next start:
  // such a save is refused and the file on disk stays the last one that can be read. The
  // changes stay in memory (the store stays dirty), so removing something lets a later save
  // through.
  const std::size_t bytes = bytes_del_almacen(a.datos);
  const auto limite = static_cast<std::size_t>(max_bytes_);
  if (bytes > limite)
    throw ErrorAlmacen(std::string(kPrefijoDemasiadoGrande) +
                       std::to_string((bytes + 999'999) / 1'000'000) + " MB y caben " +
                       std::to_string(limite / 1'000'000) + " MB como mucho");
  escribir_atomico(ruta(a.archivo), texto_del_almacen(a.datos));
  a.sucio = false;
}

void Almacenes::cambiado(std::int64_t rid, Almacen& a, const std::string& clave, bool existe,
                         const Json& v) {
  a.sucio = true;
  if (aviso_) aviso_(rid, clave, existe, v);
  if (a.auto_guardado && !a.programado) {
    a.programado = true;
    programar_(a.retraso, [this, rid] {
      auto it = almacenes_.find(rid);
      if (it == almacenes_.end()) return;
      it->second.programado = false;
      if (!it->second.sucio) return;
      try {
        guardar(it->second);
      } catch (const ErrorAlmacen&) {
        // Left dirty: the next change or the exit handling tries again.
      }
    });
  }
}

std::string Almacenes::texto_get(const Json& args) {
  Almacen& a = buscar(args);
  auto it = buscar_clave(a.datos, clave_de(args));
  if (it == a.datos.end()) return "[null,false]";
  const std::string& valor = *it->second;
  auto entrega = args.find("entrega");
  if (valor.size() >= kBytesEntrega && entrega != args.end() && *entrega == true) {
    if (auto ruta = nueva_entrega(it->second)) return "[null,true," + Json(*ruta).dump() + "]";
  }
  // The value is kept as its JSON text: the answer is that text, never parsed again.
  std::string texto;
  texto.reserve(valor.size() + 7);
  texto.append("[").append(valor).append(",true]");
  return texto;
}

namespace {

// 128 random bits as 32 hex digits; nothing when the system gives no randomness.
std::optional<std::string> ficha_al_azar() {
  unsigned char bytes[16];
  std::size_t hechos = 0;
  while (hechos < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + hechos, sizeof bytes - hechos, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    hechos += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) {
    t += kHex[b >> 4];
    t += kHex[b & 15];
  }
  return t;
}

}  // namespace

void Almacenes::quitar_caducadas() {
  const auto ahora = std::chrono::steady_clock::now();
  std::erase_if(entregas_, [&](const auto& e) { return e.second.caduca <= ahora; });
}

std::optional<std::string> Almacenes::nueva_entrega(Texto valor) {
  auto ficha = ficha_al_azar();
  if (!ficha) return std::nullopt;  // answered in the message, as without handing over
  quitar_caducadas();
  if (entregas_.size() >= kMaxEntregas) {
    auto antes = [](const auto& x, const auto& y) { return x.second.caduca < y.second.caduca; };
    entregas_.erase(std::min_element(entregas_.begin(), entregas_.end(), antes));
  }
  std::string ruta = std::string(kRutaEntregas) + *ficha;
  entregas_[ruta] = {std::move(valor), std::chrono::steady_clock::now() + kVidaEntrega};
  // Memory kept for a value never read is given back once it has expired.
  programar_(std::chrono::duration_cast<std::chrono::milliseconds>(kVidaEntrega) +
                 std::chrono::milliseconds(10),
             [this] { quitar_caducadas(); });
  return ruta;
}

Texto Almacenes::entregar(std::string_view ruta) {
  quitar_caducadas();
  auto it = entregas_.find(ruta);
  if (it == entregas_.end()) return nullptr;
  Texto valor = std::move(it->second.valor);
  entregas_.erase(it);
  return valor;
}

Json Almacenes::ejecutar(const std::string& op, const Json& args) {
  if (op == "load") {
    const Json& p = arg(args, "path");
    if (!p.is_string()) throw ErrorAlmacen("Nombre de almacén no válido.");
    auto o = args.find("options");
    return cargar(p.get<std::string>(), o == args.end() ? Json() : *o);
  }
  if (op == "get_store") {
    const Json& p = arg(args, "path");
    for (auto& [rid, a] : almacenes_)
      if (p.is_string() && a.archivo == p.get<std::string>()) return rid;
    return nullptr;
  }
  if (op == "incidencias") {
    Json lista = Json::array();
    for (const auto& i : incidencias_)
      lista.push_back({{"archivo", i.archivo},
                       {"apartadoComo", i.apartado_como},
                       {"motivo", i.motivo},
                       {"bytes", i.bytes}});
    return lista;
  }
  std::int64_t rid = arg(args, "rid").is_number_integer() ? args["rid"].get<std::int64_t>() : 0;
  Almacen& a = buscar(args);
  auto clave = [&] { return clave_de(args); };
  if (op == "get") return Json::parse(texto_get(args));
  if (op == "set") {
    auto k = clave();
    const Json& v = arg(args, "value");
    auto texto = std::make_shared<const std::string>(v.dump());
    if (auto it = buscar_clave(a.datos, k); it != a.datos.end())
      it->second = std::move(texto);
    else
      a.datos.emplace_back(k, std::move(texto));
    cambiado(rid, a, k, true, v);
    return nullptr;
  }
  if (op == "has") return buscar_clave(a.datos, clave()) != a.datos.end();
  if (op == "delete") {
    auto k = clave();
    auto it = buscar_clave(a.datos, k);
    bool habia = it != a.datos.end();
    if (habia) a.datos.erase(it);
    if (habia) cambiado(rid, a, k, false, nullptr);
    return habia;
  }
  if (op == "clear" || op == "reset") {
    std::vector<std::string> claves;
    for (auto& [k, _] : a.datos) claves.push_back(k);
    a.datos.clear();
    for (const auto& k : claves) cambiado(rid, a, k, false, nullptr);
    if (claves.empty()) a.sucio = true;
    return nullptr;
  }
  if (op == "keys") {
    Json r = Json::array();
    for (auto& [k, _] : a.datos) r.push_back(k);
    return r;
  }
  if (op == "values") {
    Json r = Json::array();
    for (auto& [_, v] : a.datos) r.push_back(Json::parse(*v));
    return r;
  }
  if (op == "entries") {
    Json r = Json::array();
    for (auto& [k, v] : a.datos) r.push_back(Json::array({k, Json::parse(*v)}));
    return r;
  }
  if (op == "length") return a.datos.size();
  if (op == "reload") {
    leer_de_disco(a);
    a.sucio = false;
    return nullptr;
  }
  if (op == "save") {
    guardar(a);
    return nullptr;
  }
  if (op == "close") {
    if (a.sucio) {
      try {
        guardar(a);
      } catch (const ErrorAlmacen&) {
      }
    }
    almacenes_.erase(rid);
    return nullptr;
  }
  throw ErrorAlmacen("Operación de almacén desconocida: «" + op + "».");
}

void Almacenes::guardar_pendientes() noexcept {
  for (auto& [_, a] : almacenes_) {
    if (!a.sucio) continue;
    try {
      guardar(a);
    } catch (...) {
    }
  }
}

}  // namespace lumo
