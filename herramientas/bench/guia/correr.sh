#!/usr/bin/env bash
# Benchmark of the guide index: herramientas/bench/guia/correr.sh [canales] [dias] [por_dia]
# (10000 × 7 × 48 by default: ~3.4 M programmes, ~1 GB of XML). Everything it writes goes
# to a temporary folder outside the project, removed at the end. Run niced.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
raiz=$(cd "$aqui/../../.." && pwd)
herramienta="${LUMO_GUIA_INDEXAR:-$raiz/build/prueba/lumo-guia-indexar}"
if [ ! -x "$herramienta" ]; then
  echo "Falta lumo-guia-indexar: cmake --build --preset prueba --target lumo-guia-indexar" >&2
  exit 1
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumo-banco-guia-XXXXXX")
servidor=""
trap '[ -n "$servidor" ] && kill "$servidor" 2>/dev/null; rm -rf "$tmp"' EXIT
carga() { cut -d' ' -f1-3 /proc/loadavg; }

carga_inicio=$(carga)
echo "Carga al empezar: $carga_inicio"
nice -n 10 python3 "$aqui/generar.py" "$tmp/datos" "${1:-10000}" "${2:-7}" "${3:-48}"

# 1. The same plain file, read from disk: the reference parse, then the host's indexer.
ref_plano=$(nice -n 10 python3 "$aqui/referencia.py" "$tmp/datos/guia.xml")
host_plano=$(nice -n 10 "$herramienta" "$tmp/datos/guia.xml" "$tmp/indice-plano")
rm -rf "$tmp/indice-plano"

# 2. The gzip, the host taking it through its real path (HTTP client on loopback, bounded
# queue, indexer thread), against the reference reading the same gzip from disk.
puerto=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$tmp/datos" && exec nice -n 10 python3 -m http.server --bind 127.0.0.1 "$puerto") >/dev/null 2>&1 &
servidor=$!
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $puerto), 1)" 2>/dev/null && break
  sleep 0.2
done
ref_gz=$(nice -n 10 python3 "$aqui/referencia.py" "$tmp/datos/guia.xml.gz")
host_gz=$(nice -n 10 "$herramienta" "http://127.0.0.1:$puerto/guia.xml.gz" "$tmp/indice-gz")
du_indice=$(du -sm "$tmp/indice-gz" | cut -f1)
echo "Carga al acabar: $(carga)"

python3 - "$ref_plano" "$host_plano" "$ref_gz" "$host_gz" "$du_indice" <<'PY'
import json, sys
rp, hp, rg, hg = (json.loads(a) for a in sys.argv[1:5])
print()
print("| Entrada | Referencia (s) | Anfitrión (s) | Anfitrión / referencia | Crecimiento de memoria (MiB) | Programas |")
print("|---|---|---|---|---|---|")
for nombre, r, h in (("XML plano, desde disco", rp, hp), ("gzip, por HTTP en 127.0.0.1", rg, hg)):
    print(f"| {nombre} | {r['segundos']} | {h['segundos']} | **{h['segundos'] / r['segundos']:.2f}** | "
          f"{h['crecimiento_mib']} | {h['programas']} |")
print(f"\nReferencia: {rp['analizador']} ({rp['programas']} programas). Índice en disco: {sys.argv[5]} MiB.")
for h in (hp, hg):
    if h["error"]:
        print("ERROR del anfitrión:", h["error"])
PY
