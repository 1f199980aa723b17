#!/usr/bin/env bash
# Runs the M3U and lists-state benchmark. It reuses the page's node_modules (rolldown to
# bundle the TypeScript, iptv-playlist-parser to compare with).
set -euo pipefail
cd "$(dirname "$0")"
pagina=../../../pagina
[ -x "$pagina/node_modules/.bin/rolldown" ] || (cd "$pagina" && npm ci)
mkdir -p .salida
"$pagina/node_modules/.bin/rolldown" bench.ts --platform node --format esm \
  --external iptv-playlist-parser --file .salida/bench.mjs --log-level warn >/dev/null
exec node --expose-gc --max-old-space-size=4096 .salida/bench.mjs "$@"
