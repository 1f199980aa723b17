#pragma once

#include <memory>

#include "guia/fuentes.h"
#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace lumo {

namespace guia {
// Registers the guide commands over `guias` (kept alive by the table's entries). Progress
// goes to the page as "guia://progreso" events through EstadoHost::emitir.
void registrar_comandos(TablaComandos &tabla, std::shared_ptr<Guias> guias);
} // namespace guia

// guia_registrar, guia_estado, guia_cancelar, guia_canales and guia_programas, with the
// indexes in the "guias" folder of the data folder.
void registrar_comandos_guia(TablaComandos &tabla, EstadoHost &estado);

} // namespace lumo
