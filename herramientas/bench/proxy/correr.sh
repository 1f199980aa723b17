#!/usr/bin/env bash
# Relay benchmark, one command: builds proxy-suelto (prueba preset) and the load
# generator, then measures proxy and nginx side by side. `--rapido` for a short run.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$raiz"
command -v nginx >/dev/null || { echo "falta nginx (paquete nginx-light)"; exit 1; }
cmake --preset prueba >/dev/null
cmake --build --preset prueba -j2 --target proxy-suelto
mkdir -p build/prueba/banco
g++ -std=c++20 -O2 -o build/prueba/banco/carga herramientas/bench/proxy/carga.cpp -pthread
python3 herramientas/bench/proxy/banco.py build/prueba/proxy-suelto build/prueba/banco/carga "$@"
