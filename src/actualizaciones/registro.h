#pragma once

#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace lumo {

// actualizacion_comprobar and actualizacion_descargar (worker pool, through the relay
// client) and actualizacion_instalar (window thread), against the host's web origin
// (EstadoHost::origenes), the build's key table and the program version.
void registrar_comandos_actualizaciones(TablaComandos& tabla, EstadoHost& estado);

}  // namespace lumo
