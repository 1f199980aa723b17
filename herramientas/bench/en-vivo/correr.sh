#!/usr/bin/env bash
# Live-screen benchmark: the real test build under Xvfb with 1 000 and 100 000 channels.
# Needs the test build (cmake --build --preset prueba) and the world's packages.
set -euo pipefail
cd "$(dirname "$0")"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node medir.mjs "$@"
