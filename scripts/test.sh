#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build and runs every test, then a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs" --timeout 900 "$@"
bash scripts/web.sh test
bash scripts/fuzz.sh 30
