// Process entry of Lumo Player: builds the host-wide objects, registers the commands and
// runs the window until the application exits.
#include <cstring>
#include <iostream>

#include "ajustes_compilacion.h"
#include "lib/activos.h"
#include "lib/inicio.h"
#include "lib/metadatos.h"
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

  EstadoHost estado;
  TablaComandos tabla;
  registrar_comandos_lib(tabla, estado);

  ContextoAplicacion ctx;
  if (auto error = en_hilo_de_8_mib([&] {
        ctx.activos = tabla_activos_pagina();
        if (!buscar_activo(ctx.activos, "/index.html"))
          throw std::runtime_error("falta index.html entre los archivos incrustados");
        ctx.tmdb_origen = ajustes::kTmdbApiOrigen;
        ctx.datos = carpeta_datos();
        ctx.cache = carpeta_cache();
        ctx.automatizacion = automatizacion;
      }))
    fatal(*error);

  int codigo = ejecutar_shell(ctx, tabla, estado, [&] {});
  if (codigo != 0) fatal("lumo-player: no se ha podido ejecutar la ventana");
  return 0;
}
