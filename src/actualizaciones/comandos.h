#pragma once
// The update commands. Every check and download fetches and verifies the manifest
// again. actualizacion_instalar starts only an installer that actualizacion_descargar
// wrote during this run, unchanged since: the page names a path, and a path alone must
// not be enough to make the host start a program.

#include <string>

#include "actualizaciones/sobre_firmado.h"
#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace lumo::actualizaciones {

struct Configuracion {
  std::string origen_web;        // the manifest is origen_web + "/descargas/manifiesto.txt"
  std::string version_programa;  // compared with the manifest's version
  TablaClaves claves;
};

void registrar_comandos(TablaComandos& tabla, EstadoHost& estado, Configuracion configuracion);

}  // namespace lumo::actualizaciones
