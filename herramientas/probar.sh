#!/usr/bin/env bash
# Installs what is missing, builds the test build and runs every test stage in
# herramientas/pruebas.d/ in order. Exit code 0 only when every stage passed.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
herramientas/instalar.sh
cmake --preset prueba >/dev/null
cmake --build --preset prueba
fallos=()
for etapa in herramientas/pruebas.d/*.sh; do
  nombre=$(basename "$etapa" .sh)
  echo "=== $nombre"
  if ! bash "$etapa"; then fallos+=("$nombre"); fi
done
if [ ${#fallos[@]} -gt 0 ]; then
  echo "Etapas con fallos: ${fallos[*]}"
  exit 1
fi
echo "Todas las etapas pasaron."
