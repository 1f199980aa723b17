#!/usr/bin/env bash
# Relay benchmark, one command: builds proxy-suelto (prueba preset) and the load
# generator, then measures proxy and nginx side by side. `--rapido` for a short run.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$raiz"
herramientas/bench/proxy/compilar.sh
python3 herramientas/bench/proxy/banco.py build/prueba/proxy-suelto build/prueba/banco/carga "$@"
