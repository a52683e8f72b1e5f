#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build and runs every test, and fuzzes each target for
# 30 s. The fuzz targets (a separate clang build) build beside the debug build; the browser build
# runs beside the suite; the fuzzing and the browser test after it; the fuzz report comes last.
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
# The browser build (it takes the workbook the debug build made) builds beside the suite too, on
# what CPU the suite leaves: the window tests under Xvfb need their frames on time.
JOBS=$jobs nice -n 19 bash scripts/web.sh all >"$logs/web-build.txt" 2>&1 &
web=$!
ctest --preset debug -j "$jobs" --timeout 900 "$@" || status=$?
# Fuzzing after the suite (the window tests under Xvfb need their frames on time), beside the
# browser test, which mostly waits on chromium.
nice -n 10 bash scripts/fuzz.sh 30 >"$logs/fuzz.txt" 2>&1 &
fuzz=$!
# The browser test in headless chromium (served by the debug time server), once the suite is done.
if wait "$web"; then
  JOBS=$jobs bash scripts/web.sh test || status=$?
else
  cat "$logs/web-build.txt"
  echo "test: the browser build failed" >&2
  status=1
fi
wait "$fuzz" || { [ "$status" -ne 0 ] || status=1; }
cat "$logs/fuzz.txt"
rm -rf "$logs"
exit "$status"
