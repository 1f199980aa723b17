# The host's C++ tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (preset "sanitizado", build/sanitizado; leaks count too): stores and bridge (plugins, lib),
# the HTTP client (red), the commands, AllDebrid and the updater.
# Left out for time: the proxy tests (they wait about four minutes for their own time-outs
# under the sanitizers) and the 1000-kill store harness (forking sanitized writers makes it
# several minutes long; it runs unsanitized in 10-host). The fuzz stage runs the bridge,
# envelope and AllDebrid decoders under the same sanitizers.
# Every C++ test under the sanitizers, proxy included, for a longer run:
#   LUMO_SANITIZADO_TODO=1 bash herramientas/pruebas.d/15-sanitizado.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset sanitizado >/dev/null
if [ -n "${LUMO_SANITIZADO_TODO:-}" ]; then
  objetivos=(prueba_lib prueba_red prueba_proxy prueba_comandos prueba_plugins prueba_alldebrid
    prueba_actualizaciones)
  etiquetas='.'
else
  objetivos=(prueba_plugins prueba_lib prueba_red prueba_comandos prueba_alldebrid
    prueba_actualizaciones)
  etiquetas='^(plugins|lib|red|comandos|alldebrid|actualizaciones)$'
fi
cmake --build --preset sanitizado -j2 --target "${objetivos[@]}"
ctest --preset sanitizado -j2 -L "$etiquetas" -E 'UnSigkillMientrasGuarda'
