# End-to-end stories: the real test build under Xvfb, driven by WebKitWebDriver.
# Each story file runs on its own; a file that fails is run once more, and the stage fails
# when it fails twice. Every first failure stays in the log ("Repetido tras un fallo") so
# that a story that only passes on the second go is seen and looked into.
set -euo pipefail
cd "$(dirname "$0")/../../pruebas"
correr() {
  if [ -n "${DISPLAY:-}" ]; then
    node --test --test-timeout=180000 "$1"
  else
    xvfb-run -a -s "-screen 0 1600x1000x24" node --test --test-timeout=180000 "$1"
  fi
}
fallidos=()
repetidos=()
for archivo in ${LUMO_HISTORIAS:-*.test.mjs}; do
  echo "--- $archivo"
  if correr "$archivo"; then continue; fi
  echo "--- Repetido tras un fallo: $archivo"
  repetidos+=("$archivo")
  if ! correr "$archivo"; then fallidos+=("$archivo"); fi
done
if [ ${#repetidos[@]} -gt 0 ]; then echo "Historias repetidas tras un fallo: ${repetidos[*]}"; fi
if [ ${#fallidos[@]} -gt 0 ]; then
  echo "Historias que fallaron dos veces: ${fallidos[*]}"
  exit 1
fi
