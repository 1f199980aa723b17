# C++ tests of the host (GoogleTest through CTest).
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --preset prueba -j2
