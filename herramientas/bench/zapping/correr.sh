#!/usr/bin/env bash
# Zapping benchmark: the real test build under Xvfb against the stand-in world, the live
# HLS and TS channels through the proxy (the app's player) beside the same libraries
# reading the streams directly, in one run. Needs the test build (cmake --build --preset
# prueba) and the world's packages. Options: --zaps N (20), --memoria N (200).
set -euo pipefail
cd "$(dirname "$0")"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node medir.mjs "$@"
