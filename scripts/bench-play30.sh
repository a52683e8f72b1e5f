#!/usr/bin/env bash
# Wall time of a headless run of levels 1 to 30 with their envelopes (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target paintbot >/dev/null
for i in 1 2 3; do
  d=$(mktemp -d)
  /usr/bin/time -f "run $i: %e s wall, %U s user, %M KB max RSS" \
    ./build/release/app/paintbot/paintbot --headless --script bench/scripts/levels-1-30.txt \
    --data-dir "$d" --dump-state "$d/state.json" 2>&1 >/dev/null | tail -1
  python3 -c "import json,sys; d=json.load(open('$d/state.json')); print('  levelindex', d['record']['levelindex'], 'errors', d['logErrors'])"
  rm -rf "$d"
done
