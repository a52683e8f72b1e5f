#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for SECONDS (default 30).
# A finding stops the run with a non-zero exit; the crashing input is kept under build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-30}
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
targets=$(ls -d fuzz/*/ | xargs -n1 basename | sed 's/^/fuzz_/')
cmake --build --preset fuzz -j "$(nproc)" --target $targets
mkdir -p build/fuzz/findings
for t in $targets; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=fuzz/${t#fuzz_}/seeds
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $t for ${secs}s"
  ./build/fuzz/fuzz/$t -max_total_time="$secs" -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix=build/fuzz/findings/ "$corpus" 2>build/fuzz/$t.log || { tail -40 build/fuzz/$t.log; exit 1; }
  tail -1 build/fuzz/$t.log
done
echo "fuzz: no findings"
