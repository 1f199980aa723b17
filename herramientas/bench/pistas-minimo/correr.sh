#!/bin/sh
# Track, speed and fit experiments in WebKitGTK under Xvfb; options go to correr.mjs.
cd "$(dirname "$0")" || exit 1
exec xvfb-run -a -s "-screen 0 1280x800x24" node correr.mjs "$@"
