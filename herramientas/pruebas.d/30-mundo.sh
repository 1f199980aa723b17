# The local stand-in world: type check and its own tests (signed manifest, sliding live
# playlist, fault knobs, panel and service answer shapes).
set -euo pipefail
cd "$(dirname "$0")/../mundo"
npx tsc --noEmit -p .
npm test
