/*
 * Finds the per-user folders, runs the start-up construction on a thread with a larger stack, and
 * registers the commands that act on the application itself. Failures in the construction come
 * back as text, not as exceptions. The commands keep a reference to the EstadoHost, which must
 * therefore outlive the table.
 */
#include "lib/inicio.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>

#include "lib/metadatos.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

// An empty or relative variable counts as unset. `por_defecto` must be relative, because joining
// an absolute path would replace the home folder.
fs::path base_xdg(const char* variable, const char* por_defecto) {
  const char* v = std::getenv(variable);
  if (v && *v && fs::path(v).is_absolute()) return v;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / por_defecto;
}

// Lives on the caller's stack and is shared with the new thread without a lock: the caller reads
// `error` only after the join.
struct Trabajo {
  const std::function<void()>* construir;
  std::optional<std::string> error;
};

}  // namespace

fs::path carpeta_datos() { return base_xdg("XDG_DATA_HOME", ".local/share") / kIdentificador; }
fs::path carpeta_cache() { return base_xdg("XDG_CACHE_HOME", ".cache") / kIdentificador; }

std::optional<std::string> en_hilo_de_8_mib(const std::function<void()>& construir) {
  Trabajo t{&construir, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t hilo;
  // A pthread is used because std::thread cannot set a stack size. If setting it fails, no thread
  // is started and there is nothing to join.
  bool ok = pthread_attr_setstacksize(&attr, 8u * 1024 * 1024) == 0 &&
            pthread_create(
                &hilo, &attr,
                [](void* p) -> void* {
                  auto* t = static_cast<Trabajo*>(p);
                  // An exception that left the thread's function would end the process, so it is
                  // turned into text here.
                  try {
                    (*t->construir)();
                  } catch (const std::exception& e) {
                    t->error = std::string("no se ha podido preparar la aplicación: ") + e.what();
                  } catch (...) {
                    t->error = "no se ha podido preparar la aplicación";
                  }
                  return nullptr;
                },
                &t) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return "unable to create thread with 8MiB stack";
  pthread_join(hilo, nullptr);
  return t.error;
}

void registrar_comandos_lib(TablaComandos& tabla, EstadoHost& estado) {
  tabla.registrar({"salir_app", {}, Hilo::Principal, [&estado](const Json&, Respondedor r) {
                     // Answered first, since salir() ends the process.
                     r.exito(nullptr);
                     estado.aplicacion->salir();
                   }});
  // `aplicacion` is read at each call, so it may be set after registration. The argument has to be
  // declared, as Despachador passes on only declared keys.
  tabla.registrar({"ventana_pantalla_completa",
                   {{"activa", TipoArgumento::Booleano}},
                   Hilo::Principal,
                   [&estado](const Json& a, Respondedor r) {
                     if (!estado.aplicacion)
                       return r.error("La ventana no puede cambiar a pantalla completa.");
                     estado.aplicacion->ventana_completa(a["activa"].get<bool>());
                     r.exito(nullptr);
                   }});
}

}  // namespace lumo
