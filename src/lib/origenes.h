#pragma once
// Origins of the outside services: AllDebrid, the maker's web site, the hosted backend and
// TMDB (API and images). The build fixes them (ajustes_compilacion.h). The test build also
// lets the stories move all of them, at start-up, to the stand-in world on whatever port it
// got, so that a story never depends on one fixed port being free; the release build has
// no such door.

#include <optional>
#include <string>
#include <string_view>

namespace lumo {

struct OrigenesServicios {
  std::string alldebrid;
  std::string web;      // update manifest, web-panel pages
  std::string backend;  // /rest/v1/rpc/… (called by the page through peticion_post_json)
  std::string tmdb_api;
  std::string tmdb_imagenes;
};

// The build's own origins.
OrigenesServicios origenes_compilados();

#ifdef LUMO_PRUEBA
// Environment variable the test build reads at start-up: "http://127.0.0.1:PORT".
inline constexpr const char* kVariableOrigenMundo = "LUMO_MUNDO_ORIGEN";

// `valor` when it is exactly "http://127.0.0.1:PORT" with PORT in 1–65535 written without
// leading zeros (no path, no trailing slash, no other host); nullopt otherwise. Only
// loopback: the test build must not be pointed at anything outside this machine.
std::optional<std::string> origen_mundo_valido(std::string_view valor);

// Every origin replaced by `origen` (the world plays all the services on one port).
OrigenesServicios origenes_del_mundo(std::string_view origen);

// Script for the top frame, run at document start before the page's own scripts: hands
// the page the origins it reaches itself (web, backend, TMDB API and images) as
// `globalThis.__lumoOrigenes`.
std::string guion_origenes_pagina(const OrigenesServicios& o);
#endif

}  // namespace lumo
