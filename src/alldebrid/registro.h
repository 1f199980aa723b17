#pragma once

#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace lumo {

// alldebrid_pin_obtener, alldebrid_pin_comprobar, alldebrid_cuenta,
// alldebrid_subir_magnet, alldebrid_estado_magnet, alldebrid_archivos_magnet,
// alldebrid_desbloquear_enlace and alldebrid_enlace_diferido (a link AllDebrid is still
// generating), against the host's AllDebrid origin
// (EstadoHost::origenes).
void registrar_comandos_alldebrid(TablaComandos& tabla, EstadoHost& estado);

}  // namespace lumo
