#!/usr/bin/env bash
# Memory at rest: PSS of all the app's processes on the demo profile and with a
# 100 000-channel list shown, in one run. Needs the test build and the world's packages.
set -euo pipefail
cd "$(dirname "$0")"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node medir.mjs "$@"
