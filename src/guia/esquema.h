#pragma once
// The layout of a guide index file, shared by the writer (indexador) and the reader
// (indice), and the file operations both need.

#include <cstdint>
#include <filesystem>

namespace lumo::guia {

// Raised whenever the layout changes: an index of another format is rebuilt, not read.
inline constexpr std::int64_t kFormatoIndice = 1;

// Times are seconds since the epoch in UTC. `canales.id` is the row id programmes refer to;
// `nombres` holds each display name in normalizar_nombre() form, for matching.
inline constexpr const char *kEsquema =
    "CREATE TABLE meta(clave TEXT PRIMARY KEY, valor);"
    "CREATE TABLE canales(id INTEGER PRIMARY KEY, xmltv_id TEXT NOT NULL,"
    " xmltv_id_min TEXT NOT NULL, nombre TEXT NOT NULL, nombres TEXT NOT NULL, icono TEXT);"
    "CREATE TABLE nombres(normalizado TEXT NOT NULL, canal INTEGER NOT NULL);"
    "CREATE TABLE programas(canal INTEGER NOT NULL, inicio INTEGER NOT NULL, fin INTEGER,"
    " titulo TEXT, subtitulo TEXT, descripcion TEXT, categoria TEXT, episodio TEXT,"
    " clasificacion TEXT, icono TEXT);";

// Removes an index file and the journal files SQLite keeps beside it. Never throws.
void borrar_indice(const std::filesystem::path &ruta);

// Flushes a file, or a folder's entries, to the disk. Never throws.
void sincronizar_archivo(const std::filesystem::path &ruta);

} // namespace lumo::guia
