#pragma once
// Reading AllDebrid's replies: the envelope {status, error.message, data} and the few
// fields each command hands to the page. Pure functions over the reply text.

#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/tabla_comandos.h"

namespace lumo::alldebrid {

// Picks the page's result out of a document whose `status` was "success".
using Extractor = Resultado (*)(const Json& doc);

// Parses the body as JSON whatever the HTTP status was, checks the envelope and hands
// the document to `extraer`.
Resultado interpretar_respuesta(std::string_view cuerpo, Extractor extraer);

Resultado extraer_pin(const Json& doc);              // {pin, check, user_url, expires_in}
Resultado extraer_estado_pin(const Json& doc);       // {activado, apikey}
Resultado extraer_cuenta(const Json& doc);           // {username, es_premium, premium_hasta}
Resultado extraer_magnet_subido(const Json& doc);    // {id}
Resultado extraer_estado_magnet(const Json& doc);    // {listo, fallido, estado}
Resultado extraer_archivos_magnet(const Json& doc);  // [{nombre, enlace}]
Resultado extraer_enlace(const Json& doc);           // {enlace, nombre_archivo, diferido}
Resultado extraer_enlace_diferido(const Json& doc);  // {estado, enlace}

// AllDebrid's compact file tree (`n` name, `l` link of a file, `e` children of a
// folder) flattened depth first into [{nombre, enlace}].
Json aplanar_archivos(const Json& nodos);

}  // namespace lumo::alldebrid
