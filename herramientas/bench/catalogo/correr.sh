#!/usr/bin/env bash
# Films and global-search benchmark: the real test build under Xvfb with the world's big
# panel (150 000 films) beside a panel of 1 000. Needs the test build (cmake --build --preset
# prueba) and the world's packages.
set -euo pipefail
cd "$(dirname "$0")"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node medir.mjs "$@"
