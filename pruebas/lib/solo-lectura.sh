#!/usr/bin/env bash
# Runs the player with its data folder ($LUMO_SOLO_LECTURA) mounted read-only, in a mount
# namespace of its own (a user namespace too when not root), so nothing leaks outside.
set -e
if [ "$(id -u)" = 0 ]; then ns=(unshare -m); else ns=(unshare -r -m); fi
exec "${ns[@]}" bash -c '
  mount --make-rprivate / &&
  mount --bind "$LUMO_SOLO_LECTURA" "$LUMO_SOLO_LECTURA" &&
  mount -o remount,bind,ro "$LUMO_SOLO_LECTURA" &&
  exec "$LUMO_BINARIO_REAL" "$@"' lumo "$@"
