#!/usr/bin/env bash
# Rapid channel switching: 1000 switches HLS ↔ TS in the real test build against the world
# (`--cambios N` for fewer). Needs the test build and the world's packages.
set -euo pipefail
cd "$(dirname "$0")"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node medir.mjs "$@"
