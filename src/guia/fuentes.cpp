/*
 * Keeps the guide sources of each playlist downloaded, indexed and queryable. `registrar` ties a
 * list to its sources, and stale ones get a detached thread running `ejecutar`: network callbacks
 * fill a bounded queue, that thread feeds it to the indexer, and the finished index is installed
 * over the old one. `mutex_` guards the lists, the sources' status and the count of running jobs,
 * while each job has its own `m`; where both are needed, `mutex_` is taken first. Channel and
 * programme queries copy the source pointers under `mutex_` and read the indexes after releasing
 * it.
 */
#include "guia/fuentes.h"

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <thread>

#include "guia/indice.h"
#include "guia/normalizar.h"
#include "plugins/almacenes.h"
#include "red/cliente_http.h"

namespace lumo::guia {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMaxFuentes = 8;
constexpr std::size_t kMaxUrl = 4096;
constexpr auto kIntervaloAviso = 250ms;
constexpr const char *kAgentePorDefecto = "Mozilla/5.0 (compatible; LumoPlayer/1.0)";

std::int64_t ahora_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// FNV-1a: a stable file name for an address, which never shows the address itself (panel
// addresses carry the user's password).
std::string huella(const std::string &s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminating zero.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool es_http(const std::string &url) {
  auto m = minusculas_ascii(url.substr(0, 8));
  return m.rfind("http://", 0) == 0 || m.rfind("https://", 0) == 0;
}

Json json_recuento(const Recuento &r) {
  return {{"fechas_no_validas", r.fechas_no_validas},
          {"solapados", r.solapados},
          {"canales_desconocidos", r.canales_desconocidos},
          {"bytes_latin1", r.bytes_latin1}};
}

// Whole units of 2^20 bytes, rounded down: 5,767,168 bytes (5.5 units) reads "5 MB".
std::string texto_mb(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

} // namespace

// One guide address, shared by every list that names it. `clave` is the index file name and the
// key in `fuentes_`. `trabajo` is set exactly while an update is under way, which is what
// `actualizando` reports.
struct Guias::Fuente {
  Fuente(std::string c, std::string u, fs::path ruta)
      : clave(std::move(c)), url(std::move(u)), indice(std::move(ruta)) {}
  std::string clave, url, agente;
  Indice indice;
  // Below: under Guias::mutex_.
  std::shared_ptr<Trabajo> trabajo;
  std::string progreso;
  // Negative means the share done is unknown; the page receives null.
  double fraccion = -1;
  // Seconds since the epoch; 0 means it has not happened yet, which also makes a new source count
  // as both expired and due for a try.
  std::int64_t ultima_correcta = 0, ultimo_intento = 0;
  std::string error;
  Recuento recuento;

  fs::path ruta_estado() const { return indice.ruta().string() + ".json"; }
};

// One update in progress, shared by the network callbacks (producer) and the thread in `ejecutar`
// (consumer). `m` guards the fields; `cancelado` is also atomic because the callbacks test it
// before locking.
struct Guias::Trabajo {
  std::shared_ptr<Fuente> fuente;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::string> cola;
  std::size_t en_cola = 0;
  bool fin = false, pausado = false;
  std::optional<std::string> error_red;
  std::atomic<bool> cancelado{false};
  // Points to a local of `ejecutar`, so it is set only while that object lives and is used only
  // under `m`.
  Indexador *indexador = nullptr;
  std::int64_t total = -1;
  std::uint64_t descargados = 0;

  // Callers hold `mutex_`, so code holding `m` must not go on to take `mutex_`. Setting the flag
  // under `m` keeps the consumer from missing the wake-up between testing its condition and going
  // to sleep.
  void cancelar() {
    std::lock_guard l(m);
    cancelado = true;
    if (indexador) indexador->cancelar();
    cv.notify_all();
  }
};

// `revisor_` starts running during construction. Members are initialised in declaration order, so
// everything `revisar` touches has to be declared before it.
Guias::Guias(Configuracion config, Aviso aviso)
    : config_(std::move(config)), aviso_(std::move(aviso)), revisor_([this] { revisar(); }) {}

// `cerrando_` blocks new launches, then running jobs are cancelled and waited for, since the
// detached threads use `this`. The wait releases `mutex_` so they can finish. The join comes after
// the block because `revisar` needs `mutex_` to leave its own wait.
Guias::~Guias() {
  {
    std::unique_lock l(mutex_);
    cerrando_ = true;
    for (auto &[clave, f] : fuentes_)
      if (f->trabajo) f->trabajo->cancelar();
    cambio_.notify_all();
    cambio_.wait(l, [this] { return en_marcha_ == 0; });
  }
  revisor_.join();
}

void Guias::revisar() {
  std::unique_lock l(mutex_);
  // The wait gives false when the period passes, which runs a round of checks, and true once
  // closing, which ends the thread.
  while (!cambio_.wait_for(l, config_.revision, [this] { return cerrando_; })) {
    for (auto &[lista, claves] : listas_)
      for (const auto &c : claves)
        lanzar_si_hace_falta(fuentes_.at(c), false);
  }
}

// Call with `mutex_` held. Unless forced, a launch needs `reintento` seconds since the last
// attempt, as well as a missing index or a last success older than `caducidad`; a failing server
// is therefore not asked again on every round.
void Guias::lanzar_si_hace_falta(const std::shared_ptr<Fuente> &f, bool forzar) {
  auto ahora = ahora_s();
  std::error_code ec;
  bool hay_indice = fs::is_regular_file(f->indice.ruta(), ec);
  bool reintentar = ahora - f->ultimo_intento >= config_.reintento.count();
  bool caducado = ahora - f->ultima_correcta >= config_.caducidad.count();
  if (forzar || (!hay_indice && reintentar) || (caducado && reintentar)) lanzar(f);
}

fs::path Guias::ruta_indice(const std::string &url) const {
  return config_.carpeta / ("guia-" + huella(url) + ".sqlite");
}

// Call with `mutex_` held. Finds the source of an address or creates it, restoring its saved
// history on creation.
std::shared_ptr<Guias::Fuente> Guias::fuente(const std::string &url, const std::string &agente) {
  auto ruta = ruta_indice(url);
  auto clave = ruta.filename().string();
  auto &f = fuentes_[clave];
  if (!f) {
    f = std::make_shared<Fuente>(clave, url, ruta);
    // What the last run knew of this source; a damaged state file is only a lost history.
    std::ifstream in(f->ruta_estado());
    // With exceptions off, a missing or malformed file parses to a discarded value, which is not
    // an object, so the source starts with its zeros.
    Json e = Json::parse(in, nullptr, false);
    if (e.is_object()) {
      f->ultima_correcta = e.value("ultima_correcta", std::int64_t{0});
      f->ultimo_intento = e.value("ultimo_intento", std::int64_t{0});
      f->error = e.value("error", std::string());
      if (auto r = e.find("recuento"); r != e.end() && r->is_object()) {
        f->recuento.fechas_no_validas = r->value("fechas_no_validas", std::int64_t{0});
        f->recuento.solapados = r->value("solapados", std::int64_t{0});
        f->recuento.canales_desconocidos = r->value("canales_desconocidos", std::int64_t{0});
        f->recuento.bytes_latin1 = r->value("bytes_latin1", std::int64_t{0});
      }
    }
  }
  // The agent of the latest registration wins, also for other lists that share the source.
  f->agente = agente.empty() ? kAgentePorDefecto : agente;
  return f;
}

// Call with `mutex_` held. An unknown list gives an empty result. The `shared_ptr` copies let
// callers go on using the sources after unlocking.
std::vector<std::shared_ptr<Guias::Fuente>> Guias::de_la_lista(const std::string &lista) {
  std::vector<std::shared_ptr<Fuente>> r;
  if (auto it = listas_.find(lista); it != listas_.end())
    for (const auto &c : it->second)
      r.push_back(fuentes_.at(c));
  return r;
}

Json Guias::registrar(const std::string &lista, const std::vector<std::string> &urls,
                      const std::string &agente, bool forzar) {
  if (urls.size() > kMaxFuentes)
    throw ErrorGuia("Guía: una lista admite como mucho " + std::to_string(kMaxFuentes) +
                    " direcciones de guía.");
  // All addresses are checked before anything changes, so one bad address leaves the list as it
  // was.
  for (const auto &u : urls)
    if (u.size() > kMaxUrl || !es_http(u))
      throw ErrorGuia("Guía: solo se admiten direcciones http y https.");
  {
    std::lock_guard l(mutex_);
    std::vector<std::string> claves;
    for (const auto &u : urls) {
      auto f = fuente(u, agente);
      // The same address given twice counts once.
      if (std::find(claves.begin(), claves.end(), f->clave) != claves.end()) continue;
      claves.push_back(f->clave);
      lanzar_si_hace_falta(f, forzar);
    }
    // Registering no addresses forgets the list; its sources stay in `fuentes_`.
    if (claves.empty())
      listas_.erase(lista);
    else
      listas_[lista] = std::move(claves);
  }
  // Called after the block because `estado` takes `mutex_` itself.
  return estado(lista);
}

// Call with `mutex_` held. Does nothing if the source already has a job or the object is closing,
// so two downloads of one source are not started side by side.
void Guias::lanzar(const std::shared_ptr<Fuente> &f) {
  if (f->trabajo || cerrando_) return;
  auto t = std::make_shared<Trabajo>();
  t->fuente = f;
  // Job and source now own each other; resetting `trabajo` at the end of the job, or when the
  // thread cannot start, breaks the cycle.
  f->trabajo = t;
  f->progreso = "Guía: conectando…";
  f->fraccion = -1;
  ++en_marcha_;
  try {
    std::thread([this, t] { ejecutar(t); }).detach();
  } catch (const std::system_error &) {
    f->trabajo.reset();
    f->error = "Guía: no se ha podido empezar la actualización.";
    --en_marcha_;
  }
}

// Body of the job thread: download, index, install, then publish the outcome. Failures are
// gathered in `error` rather than thrown out, because the closing steps must run in every case:
// without them the source would stay busy and the destructor would wait forever.
void Guias::ejecutar(std::shared_ptr<Trabajo> t) {
  auto &f = *t->fuente;
  std::optional<std::string> error;
  Recuento recuento;
  // Stores the progress for `estado` and then notifies with `mutex_` released, so the callback
  // does not hold up other callers.
  auto avisar = [&](std::string texto, double fraccion) {
    {
      std::lock_guard l(mutex_);
      f.progreso = texto;
      f.fraccion = fraccion;
    }
    if (aviso_)
      aviso_(Json{{"fuente", f.url},
                  {"actualizando", true},
                  {"progreso", texto},
                  {"fraccion", fraccion < 0 ? Json(nullptr) : Json(fraccion)}});
  };
  try {
    std::error_code ec;
    fs::create_directories(config_.carpeta, ec);
    ::chmod(config_.carpeta.c_str(), 0700);
    Indexador indexador(f.indice.ruta(), config_.limites);
    {
      std::lock_guard l(t->m);
      t->indexador = &indexador;
      // A cancel that came before the pointer was published could not reach the indexer, so it is
      // passed on here.
      if (t->cancelado) indexador.cancelar();
    }
    // Whatever way this scope ends, a cancel from another thread no longer reaches it.
    struct Soltar {
      Trabajo &t;
      ~Soltar() {
        std::lock_guard l(t.m);
        t.indexador = nullptr;
      }
    } soltar{*t};
    {
      std::lock_guard l(mutex_);
      if (!cliente_) cliente_ = std::make_shared<red::ClienteHttp>();
    }
    red::Peticion p{.url = f.url,
                    .agente = f.agente,
                    .seguir_redirecciones = true,
                    .tiempo_total = std::chrono::duration_cast<std::chrono::milliseconds>(
                        config_.limites.max_tiempo),
                    .tiempo_conexion = config_.tiempo_conexion,
                    // Taken as sent: a gzip body is inflated by the indexer, bounded, on
                    // this thread, never on the network thread.
                    .descomprimir = false,
                    .cuerpo_solo_si_exito = true};
    red::Receptor rec;
    // The callbacks hold the job weakly: one that arrives after the job is gone finds nothing and
    // stops.
    std::weak_ptr<Trabajo> debil = t;
    const std::size_t max_cola = config_.max_cola;
    rec.al_recibir_cabecera = [debil](const red::Cabecera &c) {
      auto t = debil.lock();
      if (!t || t->cancelado) return red::Flujo::Terminar;
      if (c.estado < 200 || c.estado > 299) {
        std::lock_guard l(t->m);
        // Set before ending the transfer; `al_terminar` keeps an error already present, so the
        // status is reported rather than the abort it causes.
        t->error_red = "Guía: el servidor respondió con un error (" + std::to_string(c.estado) +
                       " " + std::string(red::frase_de_estado(c.estado)) + ").";
        return red::Flujo::Terminar;
      }
      std::lock_guard l(t->m);
      t->total = c.longitud;
      return red::Flujo::Seguir;
    };
    rec.al_recibir_vista = [debil, max_cola](std::string_view d) {
      auto t = debil.lock();
      if (!t || t->cancelado) return red::Flujo::Terminar;
      std::lock_guard l(t->m);
      // Copies the bytes into the queue. The chunk that reaches the limit is still queued before
      // pausing, so `en_cola` can exceed `max_cola` by part of one chunk.
      t->cola.emplace_back(d);
      t->en_cola += d.size();
      t->descargados += d.size();
      t->cv.notify_one();
      if (t->en_cola < max_cola) return red::Flujo::Seguir;
      t->pausado = true;
      return red::Flujo::Pausar;
    };
    rec.al_terminar = [debil](std::optional<red::Error> e, bool cabecera) {
      auto t = debil.lock();
      if (!t) return;
      std::lock_guard l(t->m);
      if (e && !t->error_red)
        t->error_red =
            (cabecera ? "Guía: se ha cortado la descarga: " : "Guía: no se ha podido descargar: ") +
            e->descripcion + ".";
      t->fin = true;
      t->cv.notify_one();
    };
    auto transferencia = cliente_->abrir(std::move(p), std::move(rec));
    // Set one interval back so that the first pass of the loop can already report.
    auto ultimo_aviso = std::chrono::steady_clock::now() - kIntervaloAviso;
    while (!error) {
      std::string trozo;
      bool acabada = false, reanudar = false;
      std::int64_t total;
      std::uint64_t descargados;
      {
        std::unique_lock l(t->m);
        t->cv.wait_for(l, kIntervaloAviso,
                       [&] { return !t->cola.empty() || t->fin || t->cancelado; });
        if (t->cancelado) {
          error = Indexador::kCancelado;
          break;
        }
        // The queue is looked at before `fin`, so chunks received before the end, or before a
        // network error, are still indexed.
        if (!t->cola.empty()) {
          trozo = std::move(t->cola.front());
          t->cola.pop_front();
          t->en_cola -= trozo.size();
          // Resuming only below half avoids stopping and starting at every chunk. If `max_cola`
          // were 1000, the transfer would pause at 1000 queued bytes and resume once fewer than
          // 500 remain.
          if (t->pausado && t->en_cola < max_cola / 2) {
            t->pausado = false;
            reanudar = true;
          }
        } else if (t->fin) {
          acabada = true;
          if (t->error_red) error = t->error_red;
        }
        total = t->total;
        descargados = t->descargados;
      }
      if (reanudar) transferencia->reanudar();
      if (acabada) break;
      // Also without data: a stalled download still meets the time cap.
      if (auto e = indexador.alimentar(trozo)) error = e;
      auto ahora = std::chrono::steady_clock::now();
      if (!error && ahora - ultimo_aviso >= kIntervaloAviso) {
        ultimo_aviso = ahora;
        // With a known length, 30 MB indexed of 120 MB gives a fraction of 0.25 and "25 %".
        // Otherwise only the amount downloaded is shown.
        if (total > 0) {
          double fr = static_cast<double>(indexador.recibidos()) / static_cast<double>(total);
          avisar("Guía: indexando " + std::to_string(static_cast<int>(fr * 100)) + " %", fr);
        } else {
          avisar("Guía: " + texto_mb(descargados) + " descargados…", -1);
        }
      }
    }
    // Reached on every way out of the loop, so a transfer is also stopped when the indexer refuses
    // the data.
    transferencia->cancelar();
    if (!error) {
      avisar("Guía: completando el índice…", 1);
      error = indexador.terminar();
    }
    if (!error) {
      // The new index is built under another path and installed only once complete; a failed or
      // cancelled update does not get this far. An empty string means success.
      auto m = f.indice.instalar(indexador.ruta_nueva());
      if (!m.empty()) error = m;
    }
    recuento = indexador.recuento();
  } catch (const std::exception &e) {
    // The indexer's own refusals are already Spanish; anything else gets a plain message.
    std::string m = e.what();
    error = m.rfind("Guía", 0) == 0 ? m : std::string("Guía: no se ha podido actualizar.");
  }
  Json final;
  std::string estado_guardado;
  fs::path ruta_estado;
  {
    std::lock_guard l(mutex_);
    f.trabajo.reset();
    f.ultimo_intento = ahora_s();
    f.progreso.clear();
    f.fraccion = -1;
    // A failure keeps the last success and its counts. After a success at 1000 and a failure at
    // 5000, `ultima_correcta` stays 1000 and `ultimo_intento` becomes 5000. A cancel is recorded
    // the same way.
    if (error) {
      f.error = *error;
    } else {
      f.error.clear();
      f.ultima_correcta = f.ultimo_intento;
      f.recuento = recuento;
    }
    estado_guardado = Json{{"ultima_correcta", f.ultima_correcta},
                           {"ultimo_intento", f.ultimo_intento},
                           {"error", f.error},
                           {"recuento", json_recuento(f.recuento)}}
                          .dump();
    ruta_estado = f.ruta_estado();
    final = Json{{"fuente", f.url},
                 {"actualizando", false},
                 {"progreso", ""},
                 {"fraccion", nullptr},
                 {"error", f.error}};
  }
  // Written as the stores are (never a torn file), and outside the lock: state and channel
  // queries do not wait for the disk. A state that cannot be written only means the guide
  // is refreshed sooner.
  try {
    escribir_atomico(ruta_estado, estado_guardado);
  } catch (const std::exception &) {
  }
  if (aviso_) aviso_(final);
  // Must be the last use of `this`: once the count reaches 0 the destructor may go on. Notifying
  // under the lock keeps `cambio_` from being destroyed during the call.
  std::lock_guard l(mutex_);
  --en_marcha_;
  cambio_.notify_all();
}

Json Guias::estado_de(Fuente &f) {
  auto [canales, programas] = f.indice.tamano();
  // Skips the age and retry checks, and comes before `actualizando` is read so that the answer
  // already shows the new job.
  if (f.indice.apartado()) lanzar(fuentes_.at(f.clave));
  return Json{{"url", f.url},
              {"actualizando", f.trabajo != nullptr},
              {"progreso", f.progreso},
              {"fraccion", f.fraccion < 0 ? Json(nullptr) : Json(f.fraccion)},
              {"ultima_correcta", f.ultima_correcta ? Json(f.ultima_correcta) : Json(nullptr)},
              {"error", f.error},
              {"canales", canales},
              {"programas", programas},
              {"descartados", json_recuento(f.recuento)}};
}

Json Guias::estado(const std::string &lista) {
  std::lock_guard l(mutex_);
  Json r = Json::array();
  for (auto &f : de_la_lista(lista))
    r.push_back(estado_de(*f));
  return r;
}

// Only signals the jobs and returns at once; each one winds up on its own thread. A source shared
// with another list is cancelled for that list too. False means nothing was running.
bool Guias::cancelar(const std::string &lista) {
  std::lock_guard l(mutex_);
  bool alguno = false;
  for (auto &f : de_la_lista(lista))
    if (f->trabajo) {
      f->trabajo->cancelar();
      alguno = true;
    }
  return alguno;
}

// Blocks until no source of the list has a job; an unknown list returns immediately.
void Guias::esperar(const std::string &lista) {
  std::unique_lock l(mutex_);
  cambio_.wait(l, [&] {
    for (auto &f : de_la_lista(lista))
      if (f->trabajo) return false;
    return true;
  });
}

Json Guias::canales(const std::string &lista, const std::string &busqueda, int desde, int limite) {
  std::vector<std::shared_ptr<Fuente>> fuentes;
  {
    std::lock_guard l(mutex_);
    fuentes = de_la_lista(lista);
  }
  Json r = Json::array();
  std::vector<std::string> vistos;
  bool mas = false;
  int saltar = desde;
  for (auto &f : fuentes) {
    bool mas_aqui = false;
    // Each source is read from its first row, because repeats across sources show up only when
    // merging. With `desde` 2 and `limite` 2, sources holding a, b, c and b, d, e are asked for 4
    // rows each: a and b are skipped, c and d returned, the second b ignored, and e sets `mas`.
    for (auto &c : f->indice.canales(busqueda, 0, desde + limite, mas_aqui)) {
      if (std::find(vistos.begin(), vistos.end(), c.id) != vistos.end()) continue;
      vistos.push_back(c.id);
      if (saltar > 0) {
        --saltar;
        continue;
      }
      if (static_cast<int>(r.size()) == limite) {
        mas = true;
        break;
      }
      r.push_back({{"id", c.id}, {"nombre", c.nombre}, {"icono", c.icono}});
    }
    mas = mas || mas_aqui;
  }
  {
    std::lock_guard l(mutex_);
    for (auto &f : fuentes)
      if (f->indice.apartado()) lanzar(f);
  }
  return Json{{"canales", std::move(r)}, {"mas", mas}};
}

// Answers with one entry per `clave`: null when no source knows the channel, or its programmes,
// possibly an empty list. The first source that matches wins; later ones are not consulted even if
// it has nothing in the interval.
Json Guias::programas(const std::string &lista, const Json &canales, std::int64_t desde,
                      std::int64_t hasta, const std::string &tvg_shift, int limite) {
  std::vector<std::shared_ptr<Fuente>> fuentes;
  {
    std::lock_guard l(mutex_);
    fuentes = de_la_lista(lista);
  }
  auto general = leer_desplazamiento(tvg_shift).value_or(0);
  auto texto = [](const Json &o, const char *k) {
    auto it = o.find(k);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  Json r = Json::object();
  for (const auto &c : canales) {
    auto clave = texto(c, "clave");
    PistaCanal pista{texto(c, "guia"), texto(c, "tvg_id"), {}};
    for (const char *k : {"tvg_name", "nombre"})
      if (auto n = texto(c, k); !n.empty()) pista.nombres.push_back(n);
    auto propio = texto(c, "tvg_shift");
    // A channel's own shift replaces the general one instead of adding to it; an unreadable one
    // falls back to the general.
    auto desplazamiento = propio.empty() ? general : leer_desplazamiento(propio).value_or(general);
    Json valor = nullptr;
    for (auto &f : fuentes) {
      auto fila = f->indice.emparejar(pista);
      if (!fila) continue;
      Json lista_p = Json::array();
      // The interval moves back by the shift and the results move forward. With a shift of 3600, a
      // request for 7200 to 10800 reads 3600 to 7200, and a programme stored at 3600 is returned
      // at 7200.
      for (auto &p :
           f->indice.programas(*fila, desde - desplazamiento, hasta - desplazamiento, limite)) {
        Json o{{"inicio", p.inicio + desplazamiento},
               {"fin", p.fin + desplazamiento},
               {"titulo", p.titulo}};
        auto poner = [&o](const char *k, const std::string &v) {
          if (!v.empty()) o[k] = v;
        };
        poner("subtitulo", p.subtitulo);
        poner("descripcion", p.descripcion);
        poner("categoria", p.categoria);
        poner("episodio", p.episodio);
        poner("clasificacion", p.clasificacion);
        poner("icono", p.icono);
        lista_p.push_back(std::move(o));
      }
      valor = Json{{"programas", std::move(lista_p)}};
      break;
    }
    r[clave] = std::move(valor);
  }
  // Taken again only now, since `lanzar` requires it and the index reads above should not hold up
  // other callers.
  std::lock_guard l(mutex_);
  for (auto &f : fuentes)
    if (f->indice.apartado()) lanzar(f);
  return r;
}

} // namespace lumo::guia
