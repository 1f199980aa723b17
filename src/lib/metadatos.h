/*
 * Holds constants and default member values only, so a default-built ConfiguracionVentana is the
 * complete description of the main window.
 */
#pragma once
// Compiled-in application metadata and the main window's configuration.

#include "version.h"  // kVersion, generated from pagina/package.json

namespace lumo {

inline constexpr const char* kNombreProducto = "Lumo Player";
// Names the data and cache folders in inicio.cpp: with another value the application would no
// longer find what it stored before.
inline constexpr const char* kIdentificador = "com.harwick.lumoplayer";
inline constexpr const char* kDescripcion = "Lumo Player - reproductor IPTV multiplataforma";
inline constexpr const char* kAutor = "HARWICK";
inline constexpr const char* kNombrePaquete = "lumo-player";

struct ConfiguracionVentana {
  const char* etiqueta = "main";
  const char* titulo = "Lumo Player";
  int ancho = 1200;
  int alto = 760;
  int ancho_minimo = 860;
  int alto_minimo = 560;
  bool redimensionable = true;
  bool decorada = true;
  bool centrada = false;
  const char* contenido = "index.html";
};

}  // namespace lumo
