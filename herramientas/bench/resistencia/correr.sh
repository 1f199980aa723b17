#!/usr/bin/env bash
# Proxy soak, one command: builds proxy-suelto and the relay benchmark's load generator,
# then runs 50 live streams through the proxy. `--minutos N` shortens it.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$raiz"
herramientas/bench/proxy/compilar.sh
python3 herramientas/bench/resistencia/resistencia.py build/prueba/proxy-suelto build/prueba/banco/carga "$@"
