#pragma once
// The web view shell: one window with one web view, the private origin that serves the
// embedded page (and the store values handed over by path), the command transport, and the
// platform side of the plugins of src/plugins (the store's timer, delivering events, opening
// an address with the system). This header is free of GTK and WebKit types so the rest of
// the host never sees them; src/shell is the only folder that includes them.

#include <filesystem>
#include <functional>
#include <string>

#include "lib/activos.h"
#include "lib/estado_host.h"
#include "lib/metadatos.h"
#include "lib/tabla_comandos.h"

namespace lumo {

struct ContextoAplicacion {
  ConfiguracionVentana ventana;
  TablaActivos activos;
  std::string tmdb_origen;        // admitted in connect-src
  std::filesystem::path datos;    // per-user data folder (stores, web view profile)
  std::filesystem::path cache;    // per-user cache folder
  bool automatizacion = false;    // test builds only: let WebKitWebDriver drive the view
  std::string guion_origenes;     // test builds only: origins moved at run time ("" = none)
  bool herramientas_desarrollo = false;
};

// Runs the shell until the application exits. `gancho_inicio` runs on the event-loop
// thread right after the window is created and before any page command is handled.
// Returns the process exit code.
int ejecutar_shell(const ContextoAplicacion& ctx, TablaComandos& tabla, EstadoHost& estado,
                   const std::function<void()>& gancho_inicio);

}  // namespace lumo
