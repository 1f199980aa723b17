#pragma once
// Pieces of the host's start-up that need no window: the per-user folders, the
// application context built on its own thread, and the host's own commands.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace lumo {

// $XDG_DATA_HOME (or ~/.local/share) and $XDG_CACHE_HOME (or ~/.cache), each joined with
// the application identifier.
std::filesystem::path carpeta_datos();
std::filesystem::path carpeta_cache();

// Runs `construir` on a new thread with an 8 MiB stack and waits for it. Returns an error
// text when the thread cannot be started ("unable to create thread with 8MiB stack") or
// when `construir` throws.
std::optional<std::string> en_hilo_de_8_mib(const std::function<void()>& construir);

// `salir_app`: ends the application with exit code 0. `ventana_pantalla_completa`
// (`activa`, a boolean): puts the window itself in full screen, or back, when the page's
// element could not go full screen (no recent user gesture); an error while the shell
// has not registered its EstadoHost::aplicacion.
void registrar_comandos_lib(TablaComandos& tabla, EstadoHost& estado);

}  // namespace lumo
