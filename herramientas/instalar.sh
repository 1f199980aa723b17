#!/usr/bin/env bash
# Installs what this project needs on a fresh Debian machine: Debian packages that are
# missing, and each npm package folder from its lock file. Safe to run again.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)

paquetes=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-libav gstreamer1.0-gl ffmpeg
  libcurl4-openssl-dev libboost-dev nlohmann-json3-dev libbrotli-dev brotli
  libsodium-dev libssl-dev libexpat1-dev libsqlite3-dev zlib1g-dev libgtest-dev libgmock-dev nginx-light openssl curl python3
  fonts-noto-color-emoji xdotool
)
faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  echo "Instalando paquetes de Debian: ${faltan[*]}"
  sudo_=""
  [ "$(id -u)" -ne 0 ] && sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi

# Every folder with a package-lock.json gets `npm ci` when its lock changed.
while IFS= read -r lock; do
  dir=$(dirname "$lock")
  sello="$dir/node_modules/.lumo-lock"
  if [ ! -f "$sello" ] || ! cmp -s "$lock" "$sello"; then
    echo "npm ci en ${dir#"$raiz"/}"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$lock" "$sello"
  fi
done < <(find "$raiz" -name package-lock.json -not -path '*/node_modules/*' -not -path '*/build/*' | sort)
