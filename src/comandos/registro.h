#pragma once
// Request relay commands: the page's door to panels, playlist servers and the backend.

#include <memory>

#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"
#include "red/cliente_http.h"

namespace lumo {

// Settings of the relay client (`EstadoHost::cliente_relevo`): 20 s for the whole
// exchange including the body, redirects followed (10 at most), gzip and deflate.
red::Ajustes ajustes_cliente_relevo();

// Registers `peticion_api_xtream`, `descargar_texto` and `peticion_post_json`. They read
// `estado.cliente_relevo` and `estado.runtime` when called, so both may be set later.
void registrar_comandos_relevos(TablaComandos& tabla, EstadoHost& estado);

}  // namespace lumo
