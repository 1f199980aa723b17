#pragma once
// The AllDebrid commands. Each makes one request to the API, reads the reply
// with respuesta.h and answers the page; no state is kept between calls. The API key
// travels only in the Authorization header: it is never logged nor put in a message.

#include <string>

#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace lumo::alldebrid {

// Registers the commands against the API at `origen` ("https://host", no final slash).
void registrar_comandos(TablaComandos& tabla, EstadoHost& estado, std::string origen);

// application/x-www-form-urlencoded form of `texto` (also used for query values).
std::string codificar_formulario(std::string_view texto);

}  // namespace lumo::alldebrid
