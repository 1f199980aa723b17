#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the player: runs the real binary and records
# its process id and exit code for the tests.
"$LUMO_BINARIO" "$@" &
hijo=$!
echo "$hijo" > "$LUMO_PRUEBA_DIR/pid"
trap 'kill "$hijo" 2>/dev/null' TERM INT
wait "$hijo"
codigo=$?
echo "$codigo" > "$LUMO_PRUEBA_DIR/salida"
exit "$codigo"
