#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build and runs every test, and fuzzes each target for
# 30 s. The fuzz targets (a separate clang build) build beside the debug build, and the fuzzing
# runs beside the suite; the fuzz report follows the suite's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
logs=$(mktemp -d)
FUZZ_BUILD_ONLY=1 bash scripts/fuzz.sh >"$logs/fuzz-build.txt" 2>&1 &
fuzz=$!
status=0
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs" || status=$?
wait "$fuzz" || { cat "$logs/fuzz-build.txt"; exit 1; }
if [ "$status" -ne 0 ]; then exit "$status"; fi
bash scripts/fuzz.sh 30 >"$logs/fuzz.txt" 2>&1 &
fuzz=$!
ctest --preset debug -j "$jobs" --timeout 900 "$@" || status=$?
# The browser build and its test in headless chromium (served by the debug time server).
bash scripts/web.sh test || status=$?
wait "$fuzz" || { [ "$status" -ne 0 ] || status=1; }
cat "$logs/fuzz.txt"
rm -rf "$logs"
exit "$status"
