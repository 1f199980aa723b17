# Builds the page with Vite and embeds its files, Brotli-compressed, into a generated
# C++ source (LUMO_ACTIVOS_CPP) that the executable links.
set(LUMO_PAGINA_DIR ${CMAKE_SOURCE_DIR}/pagina)
set(LUMO_PAGINA_DIST ${CMAKE_BINARY_DIR}/pagina-dist)
set(LUMO_ACTIVOS_CPP ${CMAKE_BINARY_DIR}/generado/activos_pagina.cpp)
set(LUMO_PAGINA_SELLO ${LUMO_PAGINA_DIR}/node_modules/.lumo-lock)

file(GLOB_RECURSE LUMO_PAGINA_FUENTES CONFIGURE_DEPENDS
     ${LUMO_PAGINA_DIR}/src/*.ts ${LUMO_PAGINA_DIR}/src/*.tsx ${LUMO_PAGINA_DIR}/src/*.css
     ${LUMO_PAGINA_DIR}/src/*.png ${LUMO_PAGINA_DIR}/src/*.svg)
list(FILTER LUMO_PAGINA_FUENTES EXCLUDE REGEX "\\.test\\.tsx?$")

add_custom_command(
  OUTPUT ${LUMO_PAGINA_SELLO}
  COMMAND ${CMAKE_COMMAND} -DNPM=${NPM} -DDIR=${LUMO_PAGINA_DIR}
          -P ${CMAKE_SOURCE_DIR}/herramientas/embeber/npm_ci.cmake
  DEPENDS ${LUMO_PAGINA_DIR}/package-lock.json ${CMAKE_SOURCE_DIR}/herramientas/embeber/npm_ci.cmake
  WORKING_DIRECTORY ${LUMO_PAGINA_DIR}
  COMMENT "npm ci (pagina), si sus paquetes no son ya los del archivo de bloqueo")

# The test build's page offers automation a way to show the player on its own.
if(LUMO_PRUEBA)
  set(LUMO_PAGINA_PRUEBA 1)
else()
  set(LUMO_PAGINA_PRUEBA 0)
endif()

add_custom_command(
  OUTPUT ${LUMO_PAGINA_DIST}/index.html
  COMMAND ${CMAKE_COMMAND} -E env
          VITE_LUMO_BACKEND_ORIGEN=${LUMO_BACKEND_ORIGEN}
          VITE_LUMO_BACKEND_CLAVE=${LUMO_BACKEND_CLAVE}
          VITE_LUMO_WEB_ORIGEN=${LUMO_WEB_ORIGEN}
          VITE_LUMO_TMDB_API_ORIGEN=${LUMO_TMDB_API_ORIGEN}
          VITE_LUMO_TMDB_IMAGENES_ORIGEN=${LUMO_TMDB_IMAGENES_ORIGEN}
          VITE_LUMO_TMDB_CLAVE=${LUMO_TMDB_CLAVE}
          VITE_LUMO_PRUEBA=${LUMO_PAGINA_PRUEBA}
          ${LUMO_PAGINA_DIR}/node_modules/.bin/vite build --logLevel warn
          --outDir ${LUMO_PAGINA_DIST} --emptyOutDir
  DEPENDS ${LUMO_PAGINA_FUENTES} ${LUMO_PAGINA_DIR}/index.html ${LUMO_PAGINA_DIR}/vite.config.ts
          ${LUMO_PAGINA_SELLO}
  WORKING_DIRECTORY ${LUMO_PAGINA_DIR}
  COMMENT "Construyendo la página (Vite)")

add_custom_command(
  OUTPUT ${LUMO_ACTIVOS_CPP}
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/herramientas/embeber/embeber.mjs ${LUMO_PAGINA_DIST} ${LUMO_ACTIVOS_CPP}
  DEPENDS ${LUMO_PAGINA_DIST}/index.html ${CMAKE_SOURCE_DIR}/herramientas/embeber/embeber.mjs
  COMMENT "Incrustando la página comprimida con Brotli")
