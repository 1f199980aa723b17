#!/usr/bin/env bash
# Builds what the relay benchmarks run: proxy-suelto (prueba preset) and the load
# generator carga.cpp, into build/prueba/. Run from the repository root.
set -euo pipefail
command -v nginx >/dev/null || { echo "falta nginx (paquete nginx-light)"; exit 1; }
cmake --preset prueba >/dev/null
cmake --build --preset prueba -j2 --target proxy-suelto
mkdir -p build/prueba/banco
g++ -std=c++20 -O2 -o build/prueba/banco/carga herramientas/bench/proxy/carga.cpp -pthread
