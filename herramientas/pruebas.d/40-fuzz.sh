# Fuzz targets (libFuzzer, clang): built in build/fuzz and run briefly on the committed
# seeds. New inputs go to build/fuzz/corpus; a crash leaves its input in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
segundos=${LUMO_FUZZ_SEGUNDOS:-25}
cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j2
for objetivo in sobre alldebrid puente; do
  corpus=build/fuzz/corpus/$objetivo
  registro=build/fuzz/$objetivo.log
  mkdir -p "$corpus"
  echo "fuzz_$objetivo durante $segundos s"
  if ! build/fuzz/fuzz_$objetivo "$corpus" "tests/fuzz/semillas/$objetivo" \
    -max_total_time="$segundos" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="build/fuzz/fallo-$objetivo-" -print_final_stats=1 >"$registro" 2>&1; then
    grep -vE "^(INFO|#[0-9]+)" "$registro" | head -60
    echo "fuzz_$objetivo ha fallado (entrada y registro en build/fuzz)"
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units)" "$registro" || true
done
