# The page: type check, lint and unit tests (Vitest).
set -euo pipefail
cd "$(dirname "$0")/../../pagina"
npx tsc -b
npx eslint .
npx vitest run
