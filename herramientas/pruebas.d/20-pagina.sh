# The page: type check, lint and unit tests (Vitest).
set -euo pipefail
cd "$(dirname "$0")/../../pagina"
npx tsc --noEmit -p .
npx eslint .
npx prettier --check src
npx vitest run
