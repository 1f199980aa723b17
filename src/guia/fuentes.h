#pragma once
// The guide sources of every list: where each guide comes from, its index in the data
// folder (one file per source address), its state, and the work that refreshes it.
//
// A refresh streams the download through the HTTP client into an Indexador on a thread of
// its own (never the window's, never the network thread): chunks wait in a bounded queue,
// and the download pauses while the queue is full, so memory stays flat whatever the
// guide's size. A failed or cancelled refresh keeps the previous index and says why.
//
// Channel matching lives here, in the host, beside the index: the guide's channels (tens
// of thousands) never travel to the page, which asks only for the rows it draws.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "guia/indexador.h"
#include "lib/tabla_comandos.h"

namespace lumo::red {
class ClienteHttp;
}

namespace lumo::guia {

struct Configuracion {
  std::filesystem::path carpeta; // the index files' folder (created on first use)
  Limites limites;
  // An index older than this is refreshed when its list is registered again.
  std::chrono::seconds caducidad{24 * 3600};
  // After a failed attempt, how long a registration waits before trying on its own again.
  std::chrono::seconds reintento{15 * 60};
  std::chrono::seconds tiempo_conexion{20};
  // How often, while the app runs, the registered sources are checked against `caducidad`:
  // a guide is refreshed at least once a day even if its list is never loaded again.
  std::chrono::milliseconds revision{std::chrono::hours(1)};
  // Chunks waiting for the indexer before the download pauses.
  std::size_t max_cola = std::size_t{8} << 20;
};

class Guias {
public:
  // `aviso` gets each progress event's payload (from the worker threads).
  using Aviso = std::function<void(const Json &)>;
  Guias(Configuracion config, Aviso aviso = {});
  ~Guias(); // cancels every refresh and waits for it
  Guias(const Guias &) = delete;
  Guias &operator=(const Guias &) = delete;

  // Sets the list's guide addresses (replacing earlier ones; an empty list forgets them)
  // and starts a refresh of each source without a usable, fresh index, or of all of them
  // when `forzar`. Returns estado(lista), or throws ErrorGuia.
  Json registrar(const std::string &lista, const std::vector<std::string> &urls,
                 const std::string &agente, bool forzar);

  // Per source: {"url", "actualizando", "progreso", "fraccion", "ultima_correcta" (s, or
  // null), "error" (kept while the previous guide stays), "canales", "programas",
  // "descartados": {...}}.
  Json estado(const std::string &lista);

  // Stops the list's refreshes; their previous guides stay. Whether any was running.
  bool cancelar(const std::string &lista);

  // The guide channels of the list's sources, for a manual choice: {"canales": [{"id",
  // "nombre", "icono"}], "mas"}.
  Json canales(const std::string &lista, const std::string &busqueda, int desde, int limite);

  // The programmes of `canales` (each {"clave", "tvg_id"?, "tvg_name"?, "nombre"?,
  // "tvg_shift"?, "guia"?}) that overlap [desde, hasta) in UTC seconds, shifted by the
  // channel's tvg-shift or the list's `tvg_shift`: {clave: {"programas": [...]} or null when
  // no guide of the list has that channel}.
  Json programas(const std::string &lista, const Json &canales, std::int64_t desde,
                 std::int64_t hasta, const std::string &tvg_shift, int limite);

  // Blocks until none of the list's sources is refreshing (tests and the benchmark).
  void esperar(const std::string &lista);

  // The index file of an address, inside the folder (its name never shows the address).
  std::filesystem::path ruta_indice(const std::string &url) const;

private:
  struct Fuente;
  struct Trabajo;
  std::shared_ptr<Fuente> fuente(const std::string &url, const std::string &agente);
  std::vector<std::shared_ptr<Fuente>> de_la_lista(const std::string &lista);
  void lanzar(const std::shared_ptr<Fuente> &f);
  void lanzar_si_hace_falta(const std::shared_ptr<Fuente> &f, bool forzar); // mutex_ held
  void revisar(); // the thread that refreshes what has gone stale
  void ejecutar(std::shared_ptr<Trabajo> t);
  Json estado_de(Fuente &f);

  Configuracion config_;
  Aviso aviso_;
  std::mutex mutex_;
  std::condition_variable cambio_;
  std::map<std::string, std::shared_ptr<Fuente>> fuentes_; // by file key
  std::map<std::string, std::vector<std::string>> listas_; // list id → file keys
  std::shared_ptr<red::ClienteHttp> cliente_;
  int en_marcha_ = 0;
  bool cerrando_ = false;
  std::thread revisor_;
};

struct ErrorGuia : std::runtime_error {
  using std::runtime_error::runtime_error;
};

} // namespace lumo::guia
