# End-to-end stories: the real test build under Xvfb, driven by WebKitWebDriver.
set -euo pipefail
cd "$(dirname "$0")/../../pruebas"
if [ -n "${DISPLAY:-}" ]; then
  npm test
else
  xvfb-run -a -s "-screen 0 1600x1000x24" npm test
fi
