#!/usr/bin/env bash
# Opens the channel wall of a running world (/__mundo/muro) in WebKit's MiniBrowser on a
# virtual display and saves a screenshot: every tile should show moving pictures and a
# rising time; a red line names the one that does not play.
#   herramientas/mundo/muro.sh [ORIGEN] [CAPTURA]
set -euo pipefail
origen=${1:-http://127.0.0.1:18480}
captura=$(realpath -m "${2:-muro.png}")
navegador=$(ls /usr/lib/*/webkit2gtk-4.1/MiniBrowser 2>/dev/null | head -n1)
[ -n "$navegador" ] || { echo "No se encuentra MiniBrowser (paquete libwebkit2gtk-4.1-0)" >&2; exit 1; }
curl -fsS "$origen/__mundo/estado" >/dev/null || { echo "No hay ningún mundo en $origen" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" --geometry=1260x780 "$2/__mundo/muro" >/dev/null 2>&1 & navegador=$!
  sleep 25
  ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$3"
  kill "$navegador"' _ "$navegador" "$origen" "$captura"
echo "Captura del muro: $captura"
