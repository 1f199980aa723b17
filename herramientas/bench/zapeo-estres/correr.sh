#!/usr/bin/env bash
# Zapping stress on the real test build under Xvfb (see README.md). Needs the test build
# (cmake --build --preset prueba) and the world's packages; the world takes a free port.
set -euo pipefail
cd "$(dirname "$0")"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node estres.mjs "$@"
