#!/usr/bin/env bash
# Runs Lumo Player on a fresh machine. Installs what is missing, then:
#  - if your own profile already has lists, builds the release and runs the plain player on it;
#  - otherwise builds the test build, starts the local stand-in world (herramientas/mundo) and
#    runs the player with a separate demo profile under build/demo/ that already holds a list
#    of the local panel, so live channels, films and series are there at once.
# With no display it runs under xvfb-run and saves a screenshot every few seconds.
#
#   herramientas/ejecutar.sh            choose as above
#   herramientas/ejecutar.sh --demo     always the demo (your profile is never touched)
#   herramientas/ejecutar.sh --normal   always the plain player on your own profile
#   herramientas/ejecutar.sh --demo-nueva   the demo with its profile written afresh
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"

modo=auto
nueva=""
for arg in "$@"; do
  case "$arg" in
    --demo) modo=demo ;;
    --normal) modo=normal ;;
    --demo-nueva) modo=demo; nueva=--sobrescribir ;;
    -h|--ayuda) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Opción desconocida: $arg (usa --ayuda)" >&2; exit 2 ;;
  esac
done

# The user's own profile: the player keeps its stores in $XDG_DATA_HOME/com.harwick.lumoplayer.
almacen_usuario="${XDG_DATA_HOME:-$HOME/.local/share}/com.harwick.lumoplayer/lumo-player-store.json"
tiene_listas() {
  [ -f "$almacen_usuario" ] && node -e '
    const e = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).estadoListas;
    process.exit(e && e.listas && Object.keys(e.listas).length > 0 ? 0 : 1);' "$almacen_usuario" 2>/dev/null
}
if [ "$modo" = auto ]; then
  if tiene_listas; then modo=normal; else modo=demo; fi
fi

herramientas/instalar.sh

demo="$raiz/build/demo"
mkdir -p "$demo"
pantalla="$demo/pantalla.png"

# Runs the player; without a display, inside xvfb-run with a screenshot every 5 s.
lanzar() {
  local binario=$1
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$binario"
    return
  fi
  echo "No hay pantalla: el reproductor corre dentro de xvfb-run."
  echo "Cada 5 segundos se guarda una captura en: $pantalla"
  # A background job of a script ignores Ctrl-C: pass it on, so the player ends cleanly.
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" & jugador=$!
    trap "kill \$jugador 2>/dev/null" INT TERM
    while kill -0 "$jugador" 2>/dev/null; do
      sleep 5
      ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$2.tmp.png" \
        && mv "$2.tmp.png" "$2"
    done
    wait "$jugador"' _ "$binario" "$pantalla"
}

if [ "$modo" = normal ]; then
  echo "Tu perfil ya tiene listas: se abre el reproductor normal (build release) con tu perfil."
  cmake --preset release >/dev/null
  cmake --build --preset release
  lanzar "$raiz/build/release/lumo-player"
  exit $?
fi

cmake --preset prueba >/dev/null
cmake --build --preset prueba

# The test build points every outside service at 127.0.0.1:18480: start the world there,
# or use the one already running.
origen=http://127.0.0.1:18480
pid_mundo=""
parar_mundo() {
  if [ -n "$pid_mundo" ]; then kill "$pid_mundo" 2>/dev/null || true; wait "$pid_mundo" 2>/dev/null || true; fi
}
trap parar_mundo EXIT
if curl -fsS "$origen/__mundo/estado" >/dev/null 2>&1; then
  echo "El mundo local ya está en marcha en $origen; se usa ese."
else
  echo "Arrancando el mundo local (la primera vez genera los vídeos con ffmpeg)…"
  (cd herramientas/mundo && exec node --import tsx src/principal.ts --puerto 18480) >"$demo/mundo.log" 2>&1 &
  pid_mundo=$!
  for _ in $(seq 1 600); do
    grep -q "^mundo listo en" "$demo/mundo.log" && break
    if ! kill -0 "$pid_mundo" 2>/dev/null; then
      echo "El mundo local no ha arrancado:" >&2
      tail -n 20 "$demo/mundo.log" >&2
      exit 1
    fi
    sleep 0.5
  done
  grep -q "^mundo listo en" "$demo/mundo.log" || { echo "El mundo local tarda demasiado; mira $demo/mundo.log" >&2; exit 1; }
  echo "Mundo local listo en $origen (registro: $demo/mundo.log)"
fi

# A profile of its own, never the user's.
export XDG_DATA_HOME="$demo/datos" XDG_CONFIG_HOME="$demo/config" XDG_CACHE_HOME="$demo/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
(cd herramientas/mundo && node --import tsx src/perfil-demo.ts --datos "$XDG_DATA_HOME" --origen "$origen" $nueva)

echo "Abriendo Lumo Player con el perfil de demostración ($demo)."
echo "Para tus propias listas: herramientas/ejecutar.sh --normal"
set +e
lanzar "$raiz/build/prueba/lumo-player"
estado=$?
set -e
echo "Lumo Player ha terminado (código $estado)."
exit "$estado"
