// Process entry of Lumo Player: builds the host-wide objects, registers the commands and
// runs the window until the application exits.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "actualizaciones/registro.h"
#include "alldebrid/registro.h"
#include "comandos/registro.h"
#include "guia/registro.h"
#include "lib/activos.h"
#include "lib/inicio.h"
#include "lib/metadatos.h"
#include "lib/origenes.h"
#include "proxy/proxy.h"
#include "red/cliente_http.h"
#include "shell/shell.h"

namespace {

[[noreturn]] void fatal(const std::string& mensaje) {
  std::cerr << mensaje << std::endl;
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumo;
  bool automatizacion = false;
#ifdef LUMO_PRUEBA
  // Only the test build takes an argument: WebKitWebDriver starts it with --automation.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) automatizacion = true;
#else
  (void)argc;
  (void)argv;
#endif

  // The relay client: one pooled HTTP client, 20 s for a whole exchange, redirects
  // followed up to 10 in a row. It lives until the process ends.
  std::unique_ptr<red::ClienteHttp> cliente_relevo;
  try {
    cliente_relevo = std::make_unique<red::ClienteHttp>(ajustes_cliente_relevo());
  } catch (const std::exception&) {
    fatal("no se ha podido construir el cliente HTTP");
  }

  EstadoHost estado;
  estado.cliente_relevo = cliente_relevo.get();
  std::string guion_origenes;
#ifdef LUMO_PRUEBA
  // The stories start the stand-in world on a free port and name it here; without the
  // variable the build's own origins stay. A malformed value is a broken test set-up:
  // stop rather than quietly talk to whatever holds the compiled port.
  if (const char* v = std::getenv(kVariableOrigenMundo); v && *v) {
    auto origen = origen_mundo_valido(v);
    if (!origen) fatal(std::string(kVariableOrigenMundo) + " no es un origen http://127.0.0.1:PUERTO");
    estado.origenes = origenes_del_mundo(*origen);
    guion_origenes = guion_origenes_pagina(estado.origenes);
  }
#endif
  TablaComandos tabla;
  registrar_comandos_lib(tabla, estado);
  registrar_comandos_proxy(tabla, estado);
  registrar_comandos_relevos(tabla, estado);
  registrar_comandos_alldebrid(tabla, estado);
  registrar_comandos_actualizaciones(tabla, estado);
  registrar_comandos_guia(tabla, estado);

  ContextoAplicacion ctx;
  if (auto error = en_hilo_de_8_mib([&] {
        ctx.activos = tabla_activos_pagina();
        if (!buscar_activo(ctx.activos, "/index.html"))
          throw std::runtime_error("falta index.html entre los archivos incrustados");
        ctx.tmdb_origen = estado.origenes.tmdb_api;
        ctx.guion_origenes = guion_origenes;
        ctx.datos = carpeta_datos();
        ctx.cache = carpeta_cache();
        ctx.automatizacion = automatizacion;
      }))
    fatal(*error);

  // The start-up hook runs on the event-loop thread before the page's first command:
  // the proxy's address is registered by then.
  int codigo = ejecutar_shell(ctx, tabla, estado,
                              [&] { estado.proxy = iniciar_proxy(); });
  if (codigo != 0) fatal("lumo-player: no se ha podido ejecutar la ventana");
  return 0;
}
